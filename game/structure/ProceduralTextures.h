#pragma once
// The blocks' looks, made in code and deterministic: no art files. Names: "glass", "stone",
// "metal", "wood", and the fire's "burning", "burning_glow" and "burnt" (see FireSettings).
// Main thread only (textures upload to GL on first draw).
#include <memory>
#include <string>

#include "engine/render/Material.h"

namespace qorm {

// The albedo texture of a look (cached: one texture per name); nullptr and a log line for an
// unknown name. "burning_glow" is the ember mask used as the burning look's emissive map.
std::shared_ptr<Texture> ProceduralTexture(const std::string& name);
// A fresh material set up for a look (colour, texture, specular, transparency, emissive).
std::shared_ptr<Material> ProceduralMaterial(const std::string& name);

}  // namespace qorm
