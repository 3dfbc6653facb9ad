#pragma once
// Textures and materials, shared between renderers through shared_ptr.
// A texture keeps its pixels on the CPU so it can be uploaded again into a new GL context.
// Units: colours linear 0..1, sizes in pixels. Threading: main thread only (GL upload on first draw).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace qorm {

class Texture {
 public:
  // rgba: width * height * 4 bytes, top row first, sRGB-encoded colours.
  Texture(std::string name, int width, int height, std::vector<uint8_t> rgba, bool repeat = true);
  Texture(const Texture&) = delete;
  ~Texture();

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool repeat() const { return repeat_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  // Renderer internals.
  struct Gpu {
    uint32_t id = 0, generation = 0;
  };
  Gpu& gpu() const { return gpu_; }

 private:
  std::string name_;
  int width_, height_;
  bool repeat_;
  std::vector<uint8_t> pixels_;
  mutable Gpu gpu_;
};

enum class BlendMode : int32_t {
  Opaque = 0,
  Transparent = 1,  // alpha blended, drawn after opaque geometry, far to near (glass)
  Additive = 2,     // glows (fire cores, lightning)
};

class Material {
 public:
  std::string name;
  glm::vec4 color{1.0f};  // multiplies the albedo texture; alpha is the opacity when blended
  std::shared_ptr<Texture> albedo;
  glm::vec3 emissive{0.0f};  // added light; multiplied by emissiveMap when it is set
  std::shared_ptr<Texture> emissiveMap;
  float specular = 0.15f;   // strength of the sun highlight
  float shininess = 24.0f;  // highlight exponent
  float rim = 0.0f;         // sky reflection at grazing angles (glass, polished metal)
  BlendMode blend = BlendMode::Opaque;
  bool doubleSided = false;
  bool receiveShadows = true;
  // > 0: ignore mesh uvs and map the texture in object space at this many tiles per unit
  // (fractured pieces and scaled blocks then keep a steady texel size).
  float triplanarScale = 0.0f;
  glm::vec2 uvScale{1.0f};
  glm::vec2 uvOffset{0.0f};

  bool transparent() const { return blend != BlendMode::Opaque; }

  static std::shared_ptr<Material> Create(std::string name, const glm::vec4& color = glm::vec4(1.0f),
                                          std::shared_ptr<Texture> albedo = nullptr);
};

}  // namespace qorm
