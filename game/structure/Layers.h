#pragma once
// The collision layers the game's scene data uses. Blocks and pieces live on layer 0.
namespace qorm::Layers {

constexpr int kBlock = 0;
constexpr int kIgnore = 2;   // collides with the ground only (dissolving remains)
constexpr int kGround = 4;
constexpr int kAimSkip = 8;  // placed weapons and the player's body: aiming and body-placement rays pass through

constexpr unsigned Mask(int layer) { return 1u << layer; }

}  // namespace qorm::Layers
