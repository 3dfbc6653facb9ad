/*
 * Turns UI shapes, images and glyphs into vertex data: each accepted quad appends four vertices,
 * every one carrying the full shape description and the current clip. The Add functions pick a
 * mode and padding, then hand over to Quad, which culls, chooses a batch and writes corners. Clear
 * comes first for each new list, since it sets the base clip that PushClip narrows and PopClip
 * restores.
 */
#include "engine/ui/UIDraw.h"

#include <algorithm>
#include <cmath>

namespace qorm {

// Red lands in the lowest byte, so little-endian memory reads R, G, B, A. Adding 0.5 rounds: (1,
// 0.5, 0, 1) gives bytes 255, 128, 0, 255, or 0xFF0080FF.
uint32_t PackColor(glm::vec4 c) {
  c = glm::clamp(c, glm::vec4(0), glm::vec4(1));
  auto b = [](float f) { return static_cast<uint32_t>(f * 255.f + 0.5f); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

void UIDrawList::Clear(int w, int h) {
  vertices_.clear();
  batches_.clear();
  clipStack_.clear();
  w_ = w;
  h_ = h;
  clip_ = {0, 0, static_cast<float>(w), static_cast<float>(h)};
}

// Saves the old clip before narrowing, so nested clips can only shrink and a pop restores the
// exact outer one.
void UIDrawList::PushClip(const UIRect& r) {
  clipStack_.push_back(clip_);
  clip_ = clip_.Intersect(r);
}

void UIDrawList::PopClip() {
  if (clipStack_.empty()) return;
  clip_ = clipStack_.back();
  clipStack_.pop_back();
}

void UIDrawList::Quad(const UIRect& r, glm::vec4 uv, glm::vec4 color, UIQuadMode mode, float radius, float soft,
                      float param, int page, UITexture* tex, float expand) {
  // Rejected quads return before any batch is touched.
  if (color.a <= 0.001f) return;
  UIRect q{r.xMin - expand, r.yMin - expand, r.xMax + expand, r.yMax + expand};
  if (q.xMax < clip_.xMin || q.xMin > clip_.xMax || q.yMax < clip_.yMin || q.yMin > clip_.yMax) return;
  if (clip_.width() <= 0 || clip_.height() <= 0) return;
  // Join the last batch when its page and texture agree (or are still free).
  Batch* b = batches_.empty() ? nullptr : &batches_.back();
  // A page and a texture can share a batch because they use separate texture units. Shape, glyph
  // on page 0, then glyph on page 1 gives two batches.
  bool fits = b && (page < 0 || b->atlasPage < 0 || b->atlasPage == page) && (!tex || !b->texture || b->texture == tex);
  if (!fits) {
    batches_.push_back({static_cast<uint32_t>(vertices_.size() / 4), 0, -1, nullptr});
    b = &batches_.back();
  }
  if (page >= 0) b->atlasPage = page;
  if (tex) b->texture = tex;
  ++b->quadCount;
  // Half size comes from the unexpanded rect; padding only gives the shader room for soft edges.
  const float hw = r.width() * 0.5f, hh = r.height() * 0.5f;
  const glm::vec2 c = r.center();
  const uint32_t col = PackColor(color);
  // uv: u0, v0 (top-left), u1, v1 (bottom-right); expanded quads stretch uv to match.
  const float du = r.width() > 0 ? (uv.z - uv.x) / r.width() * expand : 0;
  const float dv = r.height() > 0 ? (uv.w - uv.y) / r.height() * expand : 0;
  // For a 10-pixel rect spanning u 0.2 to 0.3 with expand 2, du is 0.02 and the quad samples 0.18
  // to 0.32.
  const float u0 = uv.x - du, u1 = uv.z + du, v0 = uv.y - dv, v1 = uv.w + dv;
  const float xs[4] = {q.xMin, q.xMax, q.xMax, q.xMin};
  const float ys[4] = {q.yMax, q.yMax, q.yMin, q.yMin};  // top-left, top-right, bottom-right, bottom-left
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) {
    UIVertex v;
    v.x = xs[i];
    v.y = ys[i];
    v.u = us[i];
    v.v = vs[i];
    v.lx = xs[i] - c.x;
    v.ly = ys[i] - c.y;
    v.hw = hw;
    v.hh = hh;
    v.radius = radius;
    v.soft = soft;
    // Storing the clip per vertex lets it change without starting a new batch.
    v.clip[0] = clip_.xMin;
    v.clip[1] = clip_.yMin;
    v.clip[2] = clip_.xMax;
    v.clip[3] = clip_.yMax;
    v.color = col;
    v.mode = static_cast<float>(mode);
    v.param = param;
    vertices_.push_back(v);
  }
}

void UIDrawList::AddShape(const UIRect& r, glm::vec4 color, float radius, float soft, float border) {
  // A 100 by 40 rect allows a radius of at most 20.
  radius = std::clamp(radius, 0.0f, std::min(r.width(), r.height()) * 0.5f);
  Quad(r, {0, 0, 1, 1}, color, UIQuadMode::Shape, radius, soft, border, -1, nullptr, soft + 1);
}

void UIDrawList::AddImage(const UIRect& r, glm::vec4 color, UITexture* tex, glm::vec4 uv, float radius) {
  radius = std::clamp(radius, 0.0f, std::min(r.width(), r.height()) * 0.5f);
  Quad(r, uv, color, tex ? UIQuadMode::Image : UIQuadMode::Shape, radius, 0, 0, -1, tex, 1);
}

void UIDrawList::AddRadial(const UIRect& r, glm::vec4 color, UITexture* tex, float radius, float fill) {
  radius = std::clamp(radius, 0.0f, std::min(r.width(), r.height()) * 0.5f);
  Quad(r, {0, 0, 1, 1}, color, tex ? UIQuadMode::RadialImage : UIQuadMode::RadialShape, radius, 0, fill, -1, tex, 1);
}

void UIDrawList::AddGlyph(const UIRect& r, glm::vec4 uv, int page, glm::vec4 color, float outline) {
  Quad(r, uv, color, outline > 0 ? UIQuadMode::GlyphOutline : UIQuadMode::Glyph, 0, 0, outline, page, nullptr,
       outline > 0 ? std::ceil(outline) : 0);
}

UIRect UIRect::Intersect(const UIRect& o) const {
  UIRect r{std::max(xMin, o.xMin), std::max(yMin, o.yMin), std::min(xMax, o.xMax), std::min(yMax, o.yMax)};
  // Disjoint rects collapse to zero size, which Quad rejects.
  if (r.xMax < r.xMin) r.xMax = r.xMin;
  if (r.yMax < r.yMin) r.yMax = r.yMin;
  return r;
}

}  // namespace qorm
