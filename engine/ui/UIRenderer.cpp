/*
 * Draws a finished UIDrawList with one shader program, one vertex array and one index pattern
 * shared by all quads. Init builds the program and buffers and must succeed before Draw does
 * anything. Each Draw first brings the glyph pages up to date, then streams the vertices, then
 * walks the batches, binding a glyph page on unit 0 and an image on unit 1 for each. CPU-side
 * version numbers on pages and textures decide what is sent to the GPU again.
 */
#include <epoxy/gl.h>

#include <cstddef>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/gl/GlProgram.h"
#include "engine/ui/UIDraw.h"

namespace qorm {

namespace {

// Attribute locations must match the pointers set in Init. Pixels map to clip space by aPos /
// uScreen * 2 - 1, so x = 640 on a 1280-wide screen becomes 0. The #version line is missing here
// because Init prepends it.
const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aClip;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec2 aMode;
uniform vec2 uScreen;
out vec2 vUV;
out vec2 vLocal;
out vec4 vShape;
out vec4 vClip;
out vec4 vColor;
out vec2 vMode;
void main() {
  vUV = aUV;
  vLocal = aLocal;
  vShape = aShape;
  vClip = aClip;
  vColor = aColor;
  vMode = aMode;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The mode numbers must match UIQuadMode. Shapes use a signed distance d, negative inside: with
// soft at its 0.5 minimum, coverage is 0.5 - d, a one-pixel ramp centred on the edge. A ring of
// border 3 keeps d = -1 (0.5 + 2 clamps to 1) and drops d = -10 (clamps to 0). Radial modes
// discard fragments whose turn from the top exceeds the fill.
const char* kFragment = R"(
in vec2 vUV;
in vec2 vLocal;
in vec4 vShape;
in vec4 vClip;
in vec4 vColor;
in vec2 vMode;
uniform sampler2D uAtlas;
uniform sampler2D uImage;
uniform vec2 uAtlasTexel;
out vec4 fragColor;

float roundBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
  vec2 frag = gl_FragCoord.xy;
  if (frag.x < vClip.x || frag.y < vClip.y || frag.x > vClip.z || frag.y > vClip.w) discard;
  int mode = int(vMode.x + 0.5);
  vec4 c = vColor;
  if (mode == 2) {
    c.a *= texture(uAtlas, vUV).r;
  } else if (mode == 3) {
    // Outline: the glyph's coverage dilated by the radius.
    float r = vMode.y;
    float a = texture(uAtlas, vUV).r;
    for (int i = 0; i < 16; ++i) {
      float ang = float(i) * 0.39269908;
      vec2 d = vec2(cos(ang), sin(ang)) * uAtlasTexel;
      a = max(a, texture(uAtlas, vUV + d * r).r);
      a = max(a, texture(uAtlas, vUV + d * r * 0.5).r);
    }
    c.a *= clamp(a * 1.5, 0.0, 1.0);
  } else {
    float d = roundBox(vLocal, vShape.xy, vShape.z);
    float soft = max(vShape.w, 0.5);
    float a = clamp(0.5 - d / (2.0 * soft), 0.0, 1.0);
    if (vShape.w > 0.5) a = a * a * (3.0 - 2.0 * a);
    if (mode == 0 && vMode.y > 0.0) a *= clamp(0.5 + (d + vMode.y), 0.0, 1.0);
    c.a *= a;
    if (mode == 1 || mode == 5) c *= texture(uImage, vUV);
    if (mode >= 4) {
      float fill = abs(vMode.y);
      float ang = atan(vLocal.x, vLocal.y);  // 0 at the top, clockwise positive
      if (vMode.y < 0.0) ang = -ang;
      float t = fract(ang / 6.2831853 + 1.0);
      if (t > fill) discard;
    }
  }
  if (c.a <= 0.002) discard;
  fragColor = c;
}
)";

}  // namespace

// GL objects go with their context; the context may already be gone when this runs.
UIRenderer::~UIRenderer() = default;

bool UIRenderer::Init(bool gles) {
  // Repeated calls return the first outcome; after a failed build the shader is not compiled
  // again.
  if (program_ || failed_) return program_ != 0;
  // GLSL wants #version before anything else, and ES fragment shaders have no default float
  // precision.
  std::string header = gles ? "#version 300 es\nprecision mediump float;\nprecision mediump int;\n" : "#version 330 core\n";
  std::string log;
  const GLuint prog = gl::BuildProgram(header + kVertex, header + kFragment, &log);
  if (!prog) {
    Log::Error("UI shader failed: ", log);
    failed_ = true;
    return false;
  }
  program_ = prog;
  uAtlas_ = glGetUniformLocation(prog, "uAtlas");
  uImage_ = glGetUniformLocation(prog, "uImage");
  uScreen_ = glGetUniformLocation(prog, "uScreen");
  uAtlasTexel_ = glGetUniformLocation(prog, "uAtlasTexel");

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  // The vertex array must be bound first: it records the index buffer binding and, through each
  // pointer call, the vertex buffer.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const GLsizei stride = sizeof(UIVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, lx)));
  glEnableVertexAttribArray(3);
  // Reads hw, hh, radius and soft as one vec4, so these UIVertex fields must stay adjacent and in
  // order. The other multi-float attributes depend on the same thing.
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, hw)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, clip)));
  glEnableVertexAttribArray(5);
  // Normalised bytes: 255 arrives in the shader as 1.0.
  glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UIVertex, color)));
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, mode)));
  glBindVertexArray(0);

  // A white pixel stands in for an absent texture.
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const uint8_t px[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return true;
}

// Brings each page's texture up to date by comparing the version last sent with the page's own.
// UINT32_MAX marks a texture whose contents must be sent whole.
void UIRenderer::UploadAtlas() {
  GlyphAtlas& atlas = GlyphAtlas::Get();
  if (atlas.generation() != atlasGeneration_) {
    // Cleared atlas: every page starts again from nothing.
    atlasGeneration_ = atlas.generation();
    pageVersions_.assign(pageVersions_.size(), UINT32_MAX);
  }
  auto& pages = atlas.pages();
  // Glyph rows are single bytes with no padding, so GL must not assume four-byte row alignment.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i >= pageTextures_.size()) {
      GLuint t = 0;
      glGenTextures(1, &t);
      glBindTexture(GL_TEXTURE_2D, t);
      // Allocates storage without contents; the UINT32_MAX version pushed below forces a full
      // upload in this same pass.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, AtlasPage::kSize, AtlasPage::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      pageTextures_.push_back(t);
      pageVersions_.push_back(UINT32_MAX);
    }
    AtlasPage& p = pages[i];
    if (pageVersions_[i] == p.version) continue;
    int y0 = p.dirtyMin, y1 = p.dirtyMax;
    if (pageVersions_[i] == UINT32_MAX) {  // fresh texture: send the whole page
      y0 = 0;
      y1 = AtlasPage::kSize;
    }
    // Whole rows go up: dirty rows 10 to 14 send 4 rows, starting at byte 10 * kSize.
    if (y1 > y0) {
      glBindTexture(GL_TEXTURE_2D, pageTextures_[i]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, AtlasPage::kSize, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                      &p.pixels[static_cast<size_t>(y0) * AtlasPage::kSize]);
    }
    // An inverted range means nothing is dirty, which the y1 > y0 test above relies on.
    p.dirtyMin = AtlasPage::kSize;
    p.dirtyMax = 0;
    pageVersions_[i] = p.version;
  }
}

int UIRenderer::Draw(const UIDrawList& list, int fbw, int fbh) {
  if (!program_ || list.quadCount() == 0) return 0;
  // Must run before the batches are drawn, as they index pageTextures_.
  UploadAtlas();
  const size_t quads = list.quadCount();
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Growing to twice the need leaves room, so a slowly growing interface seldom changes the buffer
  // size.
  if (quads > vboQuads_) vboQuads_ = quads * 2;
  // Orphan last frame's storage so the driver never waits for the previous draw.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboQuads_ * 4 * sizeof(UIVertex)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quads * 4 * sizeof(UIVertex)), list.vertices().data());
  // Indices depend only on the quad number, so they are rebuilt only on growth. Quad 1 yields 4,
  // 5, 6 and 4, 6, 7.
  if (quads > iboQuads_) {
    iboQuads_ = vboQuads_;
    std::vector<uint32_t> idx(iboQuads_ * 6);
    for (size_t q = 0; q < iboQuads_; ++q) {
      uint32_t b = static_cast<uint32_t>(q * 4);
      uint32_t* o = &idx[q * 6];
      o[0] = b; o[1] = b + 1; o[2] = b + 2; o[3] = b; o[4] = b + 2; o[5] = b + 3;
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
  }

  glViewport(0, 0, fbw, fbh);
  glDisable(GL_DEPTH_TEST);
  // Corners run clockwise, which GL's default winding would cull as back faces.
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha gets its own factors so an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1,
  // where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(uScreen_, static_cast<float>(list.screenWidth()), static_cast<float>(list.screenHeight()));
  glUniform2f(uAtlasTexel_, 1.0f / AtlasPage::kSize, 1.0f / AtlasPage::kSize);
  glUniform1i(uAtlas_, 0);
  glUniform1i(uImage_, 1);

  int calls = 0;
  for (const auto& b : list.batches()) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, b.atlasPage >= 0 && b.atlasPage < static_cast<int>(pageTextures_.size())
                                     ? pageTextures_[b.atlasPage]
                                     : white_);
    glActiveTexture(GL_TEXTURE1);
    GLuint tex = white_;
    if (UITexture* t = b.texture) {
      if (!t->glId) glGenTextures(1, &t->glId);
      glBindTexture(GL_TEXTURE_2D, t->glId);
      // Pixels are sent only when the version changed and the buffer really holds them; a 64 by 32
      // image needs 8192 bytes.
      if (t->uploadedVersion != t->version && t->width > 0 &&
          t->rgba.size() >= static_cast<size_t>(t->width) * t->height * 4) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        t->uploadedVersion = t->version;
      }
      tex = t->glId;
    }
    glBindTexture(GL_TEXTURE_2D, tex);
    // The last argument is a byte offset into the index buffer: firstQuad 10 starts at 10 * 6 * 4
    // = 240.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
    ++calls;
  }
  // Blending and depth writes are put back, but depth test, culling and scissor stay disabled for
  // whatever draws next.
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  return calls;
}

}  // namespace qorm
