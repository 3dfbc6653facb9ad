/*
 * Keeps a texture's bytes on the CPU and builds materials that share textures, with GL names
 * released only in the context generation they came from.
 */
#include "engine/render/Material.h"

#include <epoxy/gl.h>

#include "engine/platform/gl/GlContext.h"

namespace qorm {

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> rgba, bool repeat)
    : name_(std::move(name)), width_(width), height_(height), repeat_(repeat), pixels_(std::move(rgba)) {
  if (pixels_.size() != static_cast<size_t>(width_) * height_ * 4) {
    // A wrong-sized buffer becomes a white texel rather than a read past the end.
    width_ = height_ = 1;
    pixels_.assign(4, 255);
  }
}

Texture::~Texture() {
  // Generation 0 means nothing was uploaded; after a context change the same id could name someone
  // else's texture, so it is left alone.
  if (gpu_.generation != 0 && gpu_.generation == gl::Generation()) glDeleteTextures(1, &gpu_.id);
}

std::shared_ptr<Material> Material::Create(std::string name, const glm::vec4& color, std::shared_ptr<Texture> albedo) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = color;
  m->albedo = std::move(albedo);
  return m;
}

}  // namespace qorm
