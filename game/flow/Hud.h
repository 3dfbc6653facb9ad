#pragma once
// The play screen's labels: registry counts, destroyed share, time speed.
namespace qorm {

class Scene;
class DebriManager;
class GameManager;
class GameObject;

// Builds the HUD canvas and hands its labels to the managers. Returns the canvas object.
GameObject* BuildHud(Scene& scene, DebriManager* debris, GameManager* game, bool touch = false);

}  // namespace qorm
