#pragma once
// CPU side of UI drawing: quads in window pixels (origin bottom-left, like GL), merged into
// batches that change only when a quad needs a different glyph page or image texture.
// Solid shapes join any batch, so a typical screen is one draw call.
// Units: pixels. Threading: main thread only (the GL thread).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/UI.h"

namespace qorm {

enum class UIQuadMode : uint8_t { Shape = 0, Image = 1, Glyph = 2, GlyphOutline = 3, RadialShape = 4, RadialImage = 5 };

struct UIVertex {
  float x, y;          // pixels
  float u, v;          // texture coordinates
  float lx, ly;        // position from the shape's centre, pixels
  float hw, hh, radius, soft;  // shape half size, corner radius, edge softness (pixels)
  float clip[4];       // xMin, yMin, xMax, yMax in pixels
  uint32_t color;      // RGBA8
  float mode, param;   // UIQuadMode; border width / outline radius / signed radial fill
};

class UIDrawList {
 public:
  struct Batch {
    uint32_t firstQuad = 0, quadCount = 0;
    int atlasPage = -1;          // -1: none needed yet
    UITexture* texture = nullptr;  // null: none needed yet
  };

  void Clear(int screenW, int screenH);
  void PushClip(const UIRect& pixels);
  void PopClip();
  const UIRect& clip() const { return clip_; }

  // A rounded rectangle (pixels). soft > 0 blurs the edge (shadows); border > 0 draws a ring.
  void AddShape(const UIRect& r, glm::vec4 color, float radius, float soft = 0, float border = 0);
  void AddImage(const UIRect& r, glm::vec4 color, UITexture* tex, glm::vec4 uv, float radius);
  // Radial fill from the top, clockwise unless fill < 0.
  void AddRadial(const UIRect& r, glm::vec4 color, UITexture* tex, float radius, float fill);
  void AddGlyph(const UIRect& r, glm::vec4 uv, int page, glm::vec4 color, float outline = 0);

  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<Batch>& batches() const { return batches_; }
  size_t quadCount() const { return vertices_.size() / 4; }
  int screenWidth() const { return w_; }
  int screenHeight() const { return h_; }

  // Pixels per canvas unit without container scale animations: text is rasterised at this.
  float rasterScale = 1;

 private:
  void Quad(const UIRect& r, glm::vec4 uv, glm::vec4 color, UIQuadMode mode, float radius, float soft,
            float param, int page, UITexture* tex, float expand);
  std::vector<UIVertex> vertices_;
  std::vector<Batch> batches_;
  std::vector<UIRect> clipStack_;
  UIRect clip_;
  int w_ = 0, h_ = 0;
};

uint32_t PackColor(glm::vec4 c);

// GL drawing of a list (engine/ui/UIRenderer.cpp). Needs a current GL 3.3 core or ES 3.0 context.
class UIRenderer {
 public:
  UIRenderer() = default;
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  bool Init(bool gles);
  // Uploads dirty atlas rows and new textures, then draws; returns the number of draw calls.
  int Draw(const UIDrawList& list, int fbWidth, int fbHeight);
  bool ready() const { return program_ != 0; }

 private:
  void UploadAtlas();
  uint32_t program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
  int uAtlas_ = -1, uImage_ = -1, uScreen_ = -1, uAtlasTexel_ = -1;
  std::vector<uint32_t> pageTextures_;
  std::vector<uint32_t> pageVersions_;
  uint32_t atlasGeneration_ = 0;
  size_t vboQuads_ = 0, iboQuads_ = 0;
  bool failed_ = false;
};

}  // namespace qorm
