#pragma once
// One selectable terrain as authored in content/terrains: its names, the ground's look, the
// backdrop around the play area and the sky. The terrain set-up (game/flow/Terrains.cpp) turns it
// into the preset's background template and sky.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace qorm {


struct TerrainPresetData {
  std::string file;  // where it was read, for messages
  std::string Name, NameRU, NameCN;

  std::string groundTexture = "ground";  // a procedural look name
  glm::vec4 groundColor{1, 1, 1, 1};

  // A ring of simple shapes around the play area, placed from `seed` (same look every start).
  struct Backdrop {
    std::string kind;  // "hills", "mountains", "mesas", "trees", "skyline"
    glm::vec3 color{0.5f};
    int count = 12;
    float radius = 160;       // distance from the map's centre
    float spread = 40;        // radial jitter
    glm::vec2 height{10, 30}; // min, max
    glm::vec2 width{10, 30};
    uint32_t seed = 1;
  };
  std::vector<Backdrop> background;

  glm::vec3 skyTop{0.30f, 0.55f, 0.92f};
  glm::vec3 skyHorizon{0.78f, 0.88f, 0.97f};
  glm::vec3 groundAmbient{0.58f, 0.54f, 0.48f};
  glm::vec3 sunDirection{-0.45f, -0.78f, 0.42f};
  glm::vec3 sunColor{1.0f, 0.95f, 0.86f};
  float sunIntensity = 1.2f;
  float ambientIntensity = 0.55f;
  float fogDensity = 0.006f;
  float fogStart = 25.0f;
};

}  // namespace qorm
