#pragma once
// Turns the authored terrain presets into what the terrain switcher swaps: a background template
// (the ground's look and a ring of shapes around the play area) and a sky.
#include <vector>

namespace qorm {

class GameManager;
class GameObject;
class Scene;
struct TerrainPresetData;

// Fills gm.terrainPreset from `presets` (templates kept under `templates`) and puts preset 0 in
// the scene. The ground's own look is left to the presets when there is at least one.
void SetUpTerrains(Scene& scene, GameManager& gm, const std::vector<TerrainPresetData>& presets, GameObject* templates,
                   GameObject* ground);

}  // namespace qorm
