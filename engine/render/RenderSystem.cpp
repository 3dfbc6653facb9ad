/*
 * Draws a scene into a window with OpenGL and keeps the finished picture readable for screenshots.
 * Render resets the stats and runs Frame, which checks the GPU objects and targets and then, per
 * camera, places the sun's shadow volume, gathers visible instances into batches, uploads them
 * together and draws the shadow, opaque and transparent passes offscreen. That picture is scaled
 * into a present target, overlays draw over it, and the result is copied to the window. GPU
 * objects belong to one context generation and are rebuilt when it changes. The Renderer functions
 * act on the newest living system.
 */
#include "engine/render/RenderSystem.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/platform/Window.h"
#include "engine/platform/gl/GlContext.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/detail/Shaders.h"

namespace qorm {

namespace {
// 0 or 1, clamped by SetQualityLevel. Frame reads it each time: 1 asks for 4 samples and allows
// shadows, 0 turns both off and halves the particle quality scale.
int g_quality = 1;
float g_scale = 1.0f;
// The settings in force while no system exists. Install copies them into the new system, so edits
// made before Install carry over, and later edits to the system's copy do not come back here.
RenderSettings& DefaultSettings() {
  static RenderSettings s;
  return s;
}
// Living systems in install order, the newest last. The pointers are not owned: Install appends
// and the destructor erases, so an entry cannot outlive its system.
std::vector<RenderSystem*>& AliveSystems() {
  static std::vector<RenderSystem*> v;
  return v;
}
}  // namespace

namespace detail {

// Indexes both kUniformNames and the columns of loc, so the two lists must keep the same order.
// kUniformCount stays last because it sizes both arrays.
enum Uniform {
  uViewProj, uShadowMatrix, uNormalBias, uSunDir, uSunColor, uSkyTop, uSkyHorizon, uGroundAmbient, uCameraPos, uFog,
  uAlbedo, uEmissiveMap, uShadowMap, uColor, uEmissive, uSurface, uUvTransform, uShadowParams, uAmbient,
  uReceiveShadows, uInvViewProj, uCamRight, uCamUp, uParticleMode, uAdditive, kUniformCount
};
const char* const kUniformNames[kUniformCount] = {
    "uViewProj", "uShadowMatrix", "uNormalBias", "uSunDir", "uSunColor", "uSkyTop", "uSkyHorizon", "uGroundAmbient",
    "uCameraPos", "uFog", "uAlbedo", "uEmissiveMap", "uShadowMap", "uColor", "uEmissive", "uSurface",
    "uUvTransform", "uShadowParams", "uAmbient", "uReceiveShadows", "uInvViewProj", "uCamRight", "uCamUp",
    "uParticleMode", "uAdditive"};

// Instances can share one draw call only when mesh, material and submesh all match. The key holds
// bare addresses and keeps neither object alive.
struct BatchKey {
  const Mesh* mesh;
  const Material* material;
  uint32_t submesh;
  bool operator==(const BatchKey&) const = default;
};
struct BatchKeyHash {
  size_t operator()(const BatchKey& k) const {
    // The multiply spreads the pointer's bits, since aligned addresses have zeros at the bottom.
    // Mixing in the shifted hash makes swapped mesh and material addresses hash differently.
    size_t h = reinterpret_cast<uintptr_t>(k.mesh) * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<uintptr_t>(k.material) + 0x7F4A7C15 + (h << 6) + (h >> 2);
    return h ^ k.submesh;
  }
};

// One instanced draw. The shadow lists use it too, with material left null and submesh 0, because
// a caster is drawn as a whole mesh.
struct Batch {
  Mesh* mesh = nullptr;
  Material* material = nullptr;
  uint32_t submesh = 0;
  std::vector<glm::mat4> instances;
  std::vector<float> distances;  // transparent batches only
  // Permutation of instances from far to near, rebuilt by Gather for transparent batches.
  std::vector<uint32_t> order;
  uint32_t offset = 0;  // first instance in the instance buffer
  // Largest squared camera distance among the instances; TransparentPass sorts batches by it.
  float farthest = 0;
  // True while the batch's index is in usedBatches or usedShadow. The first use in a camera pass
  // sets it and empties the old contents; ResetLists clears it.
  bool used = false;
};

struct Plane {
  glm::vec3 n;
  float d;
};

// Reads the six clip planes straight out of a view-projection matrix, using the GL rule that a
// visible point has -w <= x, y, z <= w. Normals point inward: for the identity matrix the first
// plane is (1,0,0) with d = 1, which means x >= -1.
void ExtractPlanes(const glm::mat4& m, Plane out[6]) {
  glm::vec4 rows[4];
  // glm stores columns, so m[column][row] has to be gathered across to form a row.
  for (int i = 0; i < 4; ++i) rows[i] = glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
  glm::vec4 p[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                    rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
  for (int i = 0; i < 6; ++i) {
    // Dividing by the normal's length turns the plane value into a true world distance, which
    // SphereVisible needs to compare it with a radius.
    float l = glm::length(glm::vec3(p[i]));
    out[i] = {glm::vec3(p[i]) / l, p[i].w / l};
  }
}

// Rejects a sphere only when it lies wholly behind one plane. With radius 2, a centre 1.5 behind a
// plane is kept and one 2.5 behind is dropped. A sphere near a corner may pass though it is out of
// view, which costs a draw but loses nothing.
inline bool SphereVisible(const Plane planes[6], const glm::vec3& c, float r) {
  for (int i = 0; i < 6; ++i)
    if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
  return true;
}

// Approximates the sRGB curve with a 2.2 power. Negative input is clamped to zero first, because
// pow of a negative base gives NaN.
glm::vec3 ToLinear(const glm::vec3& c) { return glm::pow(glm::max(c, glm::vec3(0)), glm::vec3(2.2f)); }

class RendererImpl {
 public:
  Scene* scene = nullptr;
  Window* window = nullptr;
  RenderSettings settings;
  RenderStats stats;
  std::vector<std::pair<int, std::function<void(int, int)>>> overlays;
  int nextOverlayId = 1;

  // False once a shader fails to build in this context. Frame then skips the cameras but still
  // clears, presents and runs the overlays.
  bool healthy = true;
  bool targetsOk = true;
  // 0 means nothing has been created yet. When it differs from gl::Generation(), the ids below
  // name objects of a context that is gone and must not be used or deleted.
  uint32_t generation = 0;  // context the GPU objects below belong to
  GLuint programs[kShaderCount] = {};
  // Looked up once per context. GL gives -1 for a name the program does not use and ignores writes
  // to it, so the shared setters need not know which shader has which uniform.
  GLint loc[kShaderCount][kUniformCount] = {};
  GLuint instanceVbo = 0, emptyVao = 0, quadVbo = 0, particleVao = 0, particleVbo = 0, lineVao = 0, lineVbo = 0;
  // Allocated buffer sizes in elements, not bytes: mat4 for instances, vec4 for particles (two per
  // particle) and LineVertex for lines.
  size_t instanceCapacity = 0, particleCapacity = 0, lineCapacity = 0;
  GLuint whiteTex = 0;
  // Targets.
  int presentW = 0, presentH = 0, sceneW = 0, sceneH = 0, samples = 0;
  GLuint presentFbo = 0, presentColor = 0, presentDepth = 0;
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  GLuint resolveFbo = 0, resolveColor = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowRes = 0;
  int maxSamples = 1;
  bool hasFrame = false;
  bool loggedNoFrame = false, loggedBadMesh = false;

  // Per-frame work lists (kept between frames so steady state allocates nothing).
  std::vector<Batch> batches;
  // Maps a key to an index into batches, not a pointer, because the vector may move when it grows.
  std::unordered_map<BatchKey, uint32_t, BatchKeyHash> batchIndex;
  std::vector<uint32_t> usedBatches, opaqueList, transparentList;
  std::vector<Batch> shadowBatches;
  std::unordered_map<const Mesh*, uint32_t> shadowIndex;
  std::vector<uint32_t> usedShadow;
  // CPU copy of the instance buffer. It never shrinks, so only the first part, as long as the
  // current camera's total, is meaningful.
  std::vector<glm::mat4> staging;
  // Two entries per particle: centre with size in w, then colour.
  std::vector<glm::vec4> particleStaging;
  struct LineVertex {
    glm::vec3 pos;
    glm::vec4 color;
    // +1 on one edge of the ribbon and -1 on the other, interpolated across its width.
    float across;
  };
  std::vector<LineVertex> lineStaging;
  std::vector<Camera*> cameras;
  struct ParticleDraw {
    ParticleSystem* ps;
    // Counted in particles, so the byte offset of a run is first * 32.
    uint32_t first, count;
    float dist;
  };
  std::vector<ParticleDraw> particleDraws;
  struct LineDraw {
    LineRenderer* lr;
    uint32_t first, count;
  };
  std::vector<LineDraw> lineDraws;

  ~RendererImpl() { ReleaseGpu(); }

  // Deletes the GPU objects only while their own context is current. After a context change the
  // same ids could name someone else's objects, so they are just forgotten. GL ignores id 0 in the
  // delete calls, so objects that were never made need no check.
  void ReleaseGpu() {
    if (generation == 0 || generation != gl::Generation()) {
      generation = 0;
      return;
    }
    for (GLuint& p : programs)
      if (p) glDeleteProgram(p), p = 0;
    GLuint buffers[] = {instanceVbo, quadVbo, particleVbo, lineVbo};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {emptyVao, particleVao, lineVao};
    glDeleteVertexArrays(3, vaos);
    glDeleteTextures(1, &whiteTex);
    DeleteTargets();
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    shadowTex = shadowFbo = 0;
    generation = 0;
  }

  // Zeroing the sizes as well as the ids makes the next EnsureTargets see a mismatch and build
  // again.
  void DeleteTargets() {
    GLuint fbos[] = {presentFbo, sceneFbo, resolveFbo};
    glDeleteFramebuffers(3, fbos);
    GLuint rbs[] = {presentColor, presentDepth, sceneColor, sceneDepth, resolveColor};
    glDeleteRenderbuffers(5, rbs);
    presentFbo = sceneFbo = resolveFbo = presentColor = presentDepth = sceneColor = sceneDepth = resolveColor = 0;
    presentW = presentH = sceneW = sceneH = 0;
  }

  // Cheap when the context is unchanged: it just returns the stored health. For a new context it
  // zeroes the old ids without deleting them, then builds programs, buffers, vertex layouts and
  // the white texture. Must run before any other Ensure call in a frame, since those compare
  // against generation.
  bool EnsureGpu() {
    if (generation != 0 && generation == gl::Generation()) return healthy;
    // A new context: everything from the old one is gone.
    std::fill(std::begin(programs), std::end(programs), 0u);
    instanceVbo = emptyVao = quadVbo = particleVao = particleVbo = lineVao = lineVbo = whiteTex = 0;
    presentFbo = sceneFbo = resolveFbo = presentColor = presentDepth = sceneColor = sceneDepth = resolveColor = 0;
    presentW = presentH = sceneW = sceneH = 0;
    shadowFbo = shadowTex = 0;
    shadowRes = 0;
    instanceCapacity = particleCapacity = lineCapacity = 0;
    hasFrame = false;
    generation = gl::Generation();
    healthy = true;
    const bool es = gl::IsGles();
    for (int i = 0; i < kShaderCount; ++i) {
      std::string log;
      programs[i] = BuildProgram(GetShaderSource(i), es, &log);
      if (!programs[i]) {
        Log::Error("Render: shader ", log);
        healthy = false;
        // Goes on to the next shader, so one run logs every shader that fails.
        continue;
      }
      for (int u = 0; u < kUniformCount; ++u) loc[i][u] = glGetUniformLocation(programs[i], kUniformNames[u]);
      glUseProgram(programs[i]);
      // Sampler units are program state and stay set: 0 albedo, 1 emissive, 2 shadow map.
      // DrawBatch and OpaquePass must bind to the same units.
      glUniform1i(loc[i][uAlbedo], 0);
      glUniform1i(loc[i][uEmissiveMap], 1);
      glUniform1i(loc[i][uShadowMap], 2);
    }
    if (!healthy) Log::Error("Render: the 3D scene is skipped until the shaders build");
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &emptyVao);
    // Particles: one quad, per-instance centre+size and colour.
    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glGenBuffers(1, &quadVbo);
    // Corner order suits a four-vertex triangle strip: bottom left, bottom right, top left, top
    // right.
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glGenBuffers(1, &particleVbo);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Attributes 1 and 2 advance once per particle rather than per corner. Their pointers are set
    // in DrawParticles, as the offset differs for each system.
    glVertexAttribDivisor(1, 1);
    glVertexAttribDivisor(2, 1);
    // Lines.
    glGenVertexArrays(1, &lineVao);
    glBindVertexArray(lineVao);
    glGenBuffers(1, &lineVbo);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    // Only enabled here. DrawLines sets the pointers after it has filled the buffer.
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glBindVertexArray(0);
    // 1x1 white stands in for missing textures.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex);
    glBindTexture(GL_TEXTURE_2D, whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return healthy;
  }

  // Creates or resizes the square depth texture that ShadowPass renders into and the lit shader
  // samples. It leaves shadowFbo bound when it builds, so each pass binds its own target
  // afterwards.
  bool EnsureShadowMap(int res) {
    if (shadowTex && shadowRes == res) return true;
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With compare mode on, a lookup returns the result of a depth test instead of the depth.
    // LEQUAL yields 1 where the point is no farther from the sun than the stored caster, and
    // linear filtering blends neighbouring results into softer edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // There is no colour attachment, so colour drawing and reading are switched off for this
    // framebuffer.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) Log::Error("Render: shadow map target incomplete; shadows off");
    shadowRes = res;
    return ok;
  }

  static GLuint MakeRenderbuffer(GLenum format, int w, int h, int samples) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 1)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    return rb;
  }

  // Keeps two sets of targets: present at window size, and scene at window size times scale. For
  // 1920x1080 and scale 0.75 the scene is 1440x810. Nothing is rebuilt while sizes and sample
  // count stay the same, so a failed build is remembered and not retried until one of them
  // changes.
  bool EnsureTargets(int w, int h, float scale, int wantSamples) {
    // At least one pixel each way, because a minimised window or a small scale could round to 0.
    int sw = std::max(1, int(std::lround(w * scale))), sh = std::max(1, int(std::lround(h * scale)));
    // Clamped before the comparison. Otherwise a driver with fewer samples than asked for would
    // never match and the targets would be rebuilt every frame.
    wantSamples = std::min(wantSamples, std::max(1, maxSamples));
    if (w == presentW && h == presentH && sw == sceneW && sh == sceneH && wantSamples == samples) return targetsOk;
    DeleteTargets();
    presentW = w, presentH = h, sceneW = sw, sceneH = sh, samples = wantSamples;
    targetsOk = true;
    auto build = [&](GLuint& fbo, GLuint color, GLuint depth) {
      glGenFramebuffers(1, &fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
      if (depth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) targetsOk = false;
    };
    presentColor = MakeRenderbuffer(GL_RGBA8, w, h, 1);
    presentDepth = MakeRenderbuffer(GL_DEPTH24_STENCIL8, w, h, 1);
    build(presentFbo, presentColor, presentDepth);
    sceneColor = MakeRenderbuffer(GL_RGBA8, sw, sh, samples);
    sceneDepth = MakeRenderbuffer(GL_DEPTH24_STENCIL8, sw, sh, samples);
    build(sceneFbo, sceneColor, sceneDepth);
    // GL cannot resolve samples and change size in a single blit, so a single-sample copy at scene
    // size is needed in between. Without scaling, or without multisampling, resolveFbo stays 0 and
    // Frame blits directly.
    if (samples > 1 && (sw != w || sh != h)) {
      resolveColor = MakeRenderbuffer(GL_RGBA8, sw, sh, 1);
      build(resolveFbo, resolveColor, 0);
    }
    if (!targetsOk) Log::Error("Render: offscreen targets incomplete (", w, "x", h, ", ", samples, " samples)");
    return targetsOk;
  }

  // ---- GPU resources of meshes and textures ----

  bool EnsureMesh(Mesh* m) {
    Mesh::Gpu& g = m->gpu();
    // A matching version with vao 0 marks a mesh that was already rejected; it is not checked
    // again until its version changes.
    if (g.generation == generation && g.version == m->version()) return g.vao != 0;
    // Old ids are deleted only when they came from this context; ids from an earlier one are
    // simply overwritten below.
    if (g.generation == generation && g.vao) {
      glDeleteVertexArrays(1, &g.vao);
      glDeleteBuffers(1, &g.vbo);
      glDeleteBuffers(1, &g.ibo);
    }
    g = {};
    g.generation = generation;
    g.version = m->version();
    const size_t n = m->positions.size();
    bool valid = n > 0 && !m->indices.empty();
    // An index beyond the vertices would make the GPU read outside the buffer, so a single bad one
    // rejects the whole mesh.
    for (uint32_t i : m->indices) valid = valid && i < n;
    if (!valid) {
      if (!loggedBadMesh) Log::Error("Render: mesh '", m->name, "' has no triangles or an index out of range; skipped");
      loggedBadMesh = true;
      return false;
    }
    if (m->normals.size() != n) m->RecalculateNormals();
    // Interleaved layout of 36 bytes: position 12, normal 12, uv 8, colour 4. The attribute
    // pointers below use its offsets, and the memcpy calls rely on three tightly packed floats.
    struct V {
      float p[3], n[3], uv[2];
      uint8_t c[4];
    };
    std::vector<V> verts(n);
    for (size_t i = 0; i < n; ++i) {
      V& v = verts[i];
      std::memcpy(v.p, &m->positions[i], 12);
      std::memcpy(v.n, &m->normals[i], 12);
      // Short uv or colour arrays are allowed: missing uvs become 0 and missing colours white,
      // which leaves the material colour unchanged when multiplied.
      glm::vec2 uv = i < m->uvs.size() ? m->uvs[i] : glm::vec2(0);
      v.uv[0] = uv.x, v.uv[1] = uv.y;
      glm::vec4 c = i < m->colors.size() ? glm::clamp(m->colors[i], 0.0f, 1.0f) : glm::vec4(1);
      // Rounds to the nearest byte, so 0.5 becomes 128. The clamp above keeps the result within 0
      // to 255.
      for (int k = 0; k < 4; ++k) v.c[k] = uint8_t(std::lround(c[k] * 255));
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(V), verts.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    // The index buffer binding is stored in the vertex array, so this must happen while g.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, m->indices.size() * 4, m->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(offsetof(V, c)));
    // A mat4 attribute takes four slots, one per column: 4 to 7. Divisor 1 steps them once per
    // instance; SetInstancePointers fills in the addresses before each draw.
    for (int c = 0; c < 4; ++c) {
      glEnableVertexAttribArray(4 + c);
      glVertexAttribDivisor(4 + c, 1);
    }
    glBindVertexArray(0);
    return true;
  }

  // Returns a usable texture id, with white for a null texture. The upload happens once per
  // context and binds to whichever unit is active, so callers select the unit first.
  GLuint EnsureTexture(const Texture* t) {
    if (!t) return whiteTex;
    Texture::Gpu& g = t->gpu();
    if (g.generation == generation) return g.id ? g.id : whiteTex;
    g = {};
    g.generation = generation;
    glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    // Rows are read as tightly packed, whatever alignment other code has set.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    GLint wrap = t->repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8.0f);
    return g.id;
  }

  // ---- The frame ----

  void SetInstancePointers(size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int c = 0; c < 4; ++c)
      glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                            reinterpret_cast<void*>(firstInstance * sizeof(glm::mat4) + c * sizeof(glm::vec4)));
  }

  // Makes the program current and sets the sun, sky, camera and fog values. Callers set their own
  // uniforms after it, because glUniform writes to the current program.
  void SetCommonUniforms(int prog, const glm::vec3& camPos, const glm::vec3& toSun, const glm::vec3& sunColor) {
    const GLint* l = loc[prog];
    glUseProgram(programs[prog]);
    glUniform3fv(l[uSunDir], 1, glm::value_ptr(toSun));
    glUniform3fv(l[uSunColor], 1, glm::value_ptr(sunColor));
    glm::vec3 top = ToLinear(settings.skyTop), hor = ToLinear(settings.skyHorizon), gr = ToLinear(settings.groundAmbient);
    glUniform3fv(l[uSkyTop], 1, glm::value_ptr(top));
    glUniform3fv(l[uSkyHorizon], 1, glm::value_ptr(hor));
    glUniform3fv(l[uGroundAmbient], 1, glm::value_ptr(gr));
    glUniform3fv(l[uCameraPos], 1, glm::value_ptr(camPos));
    glUniform4f(l[uFog], settings.fogDensity, settings.fogStart, settings.exposure, 0.0f);
  }

  // Finds or creates the batch for a key and empties it on first use in this camera pass. The
  // vectors keep their capacity, so repeated frames reuse the memory. Use the returned reference
  // at once: the next call may grow batches and move it.
  Batch& BatchFor(Mesh* mesh, Material* mat, uint32_t sub) {
    BatchKey key{mesh, mat, sub};
    auto it = batchIndex.find(key);
    uint32_t idx;
    if (it == batchIndex.end()) {
      idx = static_cast<uint32_t>(batches.size());
      batches.emplace_back();
      batchIndex.emplace(key, idx);
    } else {
      idx = it->second;
    }
    Batch& b = batches[idx];
    if (!b.used) {
      b.used = true;
      b.mesh = mesh;
      b.material = mat;
      b.submesh = sub;
      b.instances.clear();
      b.distances.clear();
      b.farthest = 0;
      usedBatches.push_back(idx);
    }
    return b;
  }

  Batch& ShadowBatchFor(Mesh* mesh) {
    auto it = shadowIndex.find(mesh);
    uint32_t idx;
    if (it == shadowIndex.end()) {
      idx = static_cast<uint32_t>(shadowBatches.size());
      shadowBatches.emplace_back();
      shadowIndex.emplace(mesh, idx);
    } else {
      idx = it->second;
    }
    Batch& b = shadowBatches[idx];
    if (!b.used) {
      b.used = true;
      b.mesh = mesh;
      b.instances.clear();
      usedShadow.push_back(idx);
    }
    return b;
  }

  // Clears flags through the used lists, so the cost follows what was drawn and not how many
  // batches are stored. The lists are emptied before the batches may be dropped, so no index is
  // left pointing at a missing one.
  void ResetLists() {
    for (uint32_t i : usedBatches) batches[i].used = false;
    for (uint32_t i : usedShadow) shadowBatches[i].used = false;
    usedBatches.clear();
    usedShadow.clear();
    // Meshes and materials come and go; drop stale keys now and then.
    if (batches.size() > 4096) {
      batches.clear();
      batchIndex.clear();
    }
    if (shadowBatches.size() > 2048) {
      shadowBatches.clear();
      shadowIndex.clear();
    }
  }

  // What one camera's passes share: its view, and the sun's shadow volume around it.
  struct CameraView {
    Camera* cam = nullptr;
    bool shadowsOn = false;
    glm::vec3 toSun{0}, sunColor{0}, camPos{0}, camFwd{0};
    glm::mat4 vp{1}, lightVP{1}, shadowMatrix{1};
    // World-space planes of the camera view and of the shadow box. lightPlanes is filled only when
    // shadowsOn is true.
    Plane frustum[6], lightPlanes[6];
    // texelWorld is the width of one shadow map texel in metres.
    float texelWorld = 0.0f, shadowDist = 0.0f;
    std::chrono::steady_clock::time_point prepareStart;
  };

  // Runs the passes in their required order. The shadow volume must exist before Gather can cull
  // casters against it, Gather must upload before anything draws, and TransparentPass relies on
  // the depth, program and state left by OpaquePass.
  void DrawCamera(Camera* cam, bool shadowsOn, const glm::vec3& toSun, const glm::vec3& sunColor) {
    CameraView v;
    v.prepareStart = std::chrono::steady_clock::now();
    v.cam = cam;
    v.shadowsOn = shadowsOn;
    v.toSun = toSun;
    v.sunColor = sunColor;
    const Transform& ct = cam->transform();
    v.camPos = ct.position();
    v.camFwd = ct.forward();
    v.vp = cam->projectionMatrix() * cam->viewMatrix();
    ExtractPlanes(v.vp, v.frustum);
    PlaceShadowVolume(v);
    Gather(v);
    ShadowPass(v);
    OpaquePass(v);
    TransparentPass(v);
  }

  void PlaceShadowVolume(CameraView& v) {
    // A sphere around the near part of the view, snapped to texels so it does not shimmer.
    Camera* cam = v.cam;
    v.shadowDist = std::min(settings.shadowDistance, cam->farClipPlane);
    if (v.shadowsOn) {
      // Half-extents of the view at distance 1; multiplied by shadowDist they give the far
      // corner's offsets.
      float tanY = std::tan(glm::radians(cam->fieldOfView) * 0.5f), tanX = tanY * cam->aspect();
      float half = v.shadowDist * 0.5f;
      // Distance from the midpoint of the shadowed range to a far corner, so the sphere holds the
      // whole range. With 50 m, a 60 degree field of view and 16:9: sqrt(25² + 28.9² + 51.3²) is
      // about 63.97, rounded up to 64. A sphere keeps its size as the camera turns.
      float radius = std::sqrt(half * half + (tanY * v.shadowDist) * (tanY * v.shadowDist) + (tanX * v.shadowDist) * (tanX * v.shadowDist));
      radius = std::ceil(radius);
      // lookAt breaks down when up is parallel to the view direction, so a nearly vertical sun
      // uses the x axis instead.
      glm::vec3 up = std::abs(v.toSun.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
      glm::mat4 rot = glm::lookAtLH(glm::vec3(0), -v.toSun, up);
      glm::vec3 center = v.camPos + v.camFwd * half;
      glm::vec4 ls = rot * glm::vec4(center, 1.0f);
      // A radius of 64 on a 2048 map gives 128 / 2048 = 0.0625 m per texel.
      v.texelWorld = 2.0f * radius / shadowRes;
      // Snapping happens in the light's own axes, where texels line up with x and y. The centre
      // then moves in whole texels, and a still object covers the same ones from frame to frame.
      ls.x = std::floor(ls.x / v.texelWorld) * v.texelWorld;
      ls.y = std::floor(ls.y / v.texelWorld) * v.texelWorld;
      center = glm::vec3(glm::inverse(rot) * ls);
      const float back = 200.0f;  // casters up-sun of the volume still cast
      glm::mat4 lightView = glm::lookAtLH(center + v.toSun * (radius + back), center, up);
      // The eye sits radius + back from the centre, so the sphere spans depths back to back + 2 *
      // radius. For radius 64 the far plane is 328.
      glm::mat4 lightProj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.5f, 2.0f * radius + back);
      v.lightVP = lightProj * lightView;
      ExtractPlanes(v.lightVP, v.lightPlanes);
      // Maps clip range -1..1 to 0..1 for texture lookup and depth comparison: scale by half, then
      // shift by half.
      glm::mat4 bias = glm::translate(glm::mat4(1), glm::vec3(0.5f)) * glm::scale(glm::mat4(1), glm::vec3(0.5f));
      v.shadowMatrix = bias * v.lightVP;
    }
  }

  // Visible instances into batches (and shadow casters into theirs), then one upload of all.
  void Gather(CameraView& v) {
    ResetLists();
    for (MeshRenderer* r : MeshRenderer::all()) {
      GameObject* go = r->gameObject();
      if (!go || go->scene() != scene) continue;
      Mesh* mesh = r->mesh.get();
      if (!mesh || r->materials.empty()) continue;
      const glm::mat4& m = r->transform().localToWorldMatrix();
      const Bounds& b = mesh->bounds();
      glm::vec3 c = glm::vec3(m * glm::vec4(b.center, 1.0f));
      // Squared length of the longest matrix column, which is the largest axis scale. Using it for
      // the whole radius stays conservative under uneven scale: scale (1, 2, 1) doubles the
      // radius.
      float s2 = std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                           glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))});
      float radius = glm::length(b.extents) * std::sqrt(s2);
      const size_t nMat = r->materials.size();
      if (SphereVisible(v.frustum, c, radius)) {
        const size_t subs = mesh->submeshCount();
        for (size_t s = 0; s < subs; ++s) {
          // Submeshes beyond the material list reuse the last one: with two materials, submesh 2
          // gets material 1.
          Material* mat = r->materials[std::min(s, nMat - 1)].get();
          if (!mat || mesh->submesh(s).indexCount == 0) continue;
          Batch& batch = BatchFor(mesh, mat, static_cast<uint32_t>(s));
          batch.instances.push_back(m);
          if (mat->transparent()) {
            // Squared distance is enough for sorting and saves the square root. It must be pushed
            // together with the instance, since order indexes both arrays.
            float d = glm::dot(c - v.camPos, c - v.camPos);
            batch.distances.push_back(d);
            batch.farthest = std::max(batch.farthest, d);
          }
        }
        ++stats.instances;
      }
      // The first material decides for the whole mesh, because ShadowPass draws all of its indices
      // in one go.
      if (v.shadowsOn && r->castShadows && r->materials[0] && !r->materials[0]->transparent() &&
          SphereVisible(v.lightPlanes, c, radius)) {
        ShadowBatchFor(mesh).instances.push_back(m);
        ++stats.shadowCasters;
      }
    }

    // One upload of every instance this camera draws.
    opaqueList.clear();
    transparentList.clear();
    size_t total = 0;
    for (uint32_t i : usedBatches) {
      total += batches[i].instances.size();
      (batches[i].material->transparent() ? transparentList : opaqueList).push_back(i);
    }
    for (uint32_t i : usedShadow) total += shadowBatches[i].instances.size();
    // Grows by half again so that a slowly rising count does not resize every frame.
    if (staging.size() < total) staging.resize(total + total / 2);
    size_t at = 0;
    for (uint32_t i : opaqueList) {
      Batch& b = batches[i];
      b.offset = static_cast<uint32_t>(at);
      std::copy(b.instances.begin(), b.instances.end(), staging.begin() + at);
      at += b.instances.size();
    }
    for (uint32_t i : transparentList) {
      Batch& b = batches[i];
      b.offset = static_cast<uint32_t>(at);
      b.order.resize(b.instances.size());
      std::iota(b.order.begin(), b.order.end(), 0u);
      // Sorts indices rather than matrices, then copies the 64-byte matrices once in final order,
      // farthest first, so nearer surfaces blend over farther ones.
      std::sort(b.order.begin(), b.order.end(), [&](uint32_t x, uint32_t y) { return b.distances[x] > b.distances[y]; });
      for (uint32_t k : b.order) staging[at++] = b.instances[k];
    }
    for (uint32_t i : usedShadow) {
      Batch& b = shadowBatches[i];
      b.offset = static_cast<uint32_t>(at);
      std::copy(b.instances.begin(), b.instances.end(), staging.begin() + at);
      at += b.instances.size();
    }
    // Added up over all cameras of the frame, and stopped before the upload, so it measures
    // culling and sorting alone.
    stats.prepareMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - v.prepareStart).count();
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    if (instanceCapacity < total || instanceCapacity == 0) instanceCapacity = std::max<size_t>(total + total / 2, 256);
    // New storage each time lets the driver keep the previous contents for draws still in flight.
    // Without it, a second camera's upload could wait for the first camera's draws.
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity * sizeof(glm::mat4), nullptr, GL_STREAM_DRAW);  // orphan
    if (total) glBufferSubData(GL_ARRAY_BUFFER, 0, total * sizeof(glm::mat4), staging.data());

  }

  // Renders the casters' depth from the sun. It changes the cull face and polygon offset and
  // restores both at the end, as later passes expect back-face culling and no offset.
  void ShadowPass(const CameraView& v) {
    if (!v.shadowsOn) return;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowRes, shadowRes);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);  // back faces into the map: no acne on lit faces
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depth slightly away from the sun, more so on steep slopes, to keep surfaces
    // from shadowing themselves.
    glPolygonOffset(1.0f, 2.0f);
    glUseProgram(programs[kShaderDepth]);
    glUniformMatrix4fv(loc[kShaderDepth][uViewProj], 1, GL_FALSE, glm::value_ptr(v.lightVP));
    for (uint32_t i : usedShadow) {
      Batch& b = shadowBatches[i];
      if (!EnsureMesh(b.mesh)) continue;
      glBindVertexArray(b.mesh->gpu().vao);
      SetInstancePointers(b.offset);
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.mesh->indices.size()), GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(b.instances.size()));
      ++stats.drawCalls;
      stats.triangles += static_cast<int>(b.mesh->indices.size() / 3 * b.instances.size());
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
  }

  // Clear, sky, then the opaque batches.
  void OpaquePass(const CameraView& v) {
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, sceneW, sceneH);
    // glClear obeys the write masks, so they must be open before the clears below.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (v.cam->clearFlags) {
      case CameraClear::SolidColor:
        glClearColor(v.cam->backgroundColor.r, v.cam->backgroundColor.g, v.cam->backgroundColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
      case CameraClear::Sky:
      // Sky leaves the colour alone here because the full-screen draw below covers it. DepthOnly
      // keeps the previous camera's picture and draws over it.
      case CameraClear::DepthOnly:
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
      case CameraClear::Nothing:
        break;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);  // the picture stays opaque
    SetCommonUniforms(kShaderSky, v.camPos, v.toSun, v.sunColor);
    if (v.cam->clearFlags == CameraClear::Sky) {
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_BLEND);
      glm::mat4 inv = glm::inverse(v.vp);
      glUniformMatrix4fv(loc[kShaderSky][uInvViewProj], 1, GL_FALSE, glm::value_ptr(inv));
      // The sky triangle has no vertex inputs, but core GL still needs some vertex array bound to
      // draw.
      glBindVertexArray(emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats.drawCalls;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles wound clockwise on screen count as front faces.
    glFrontFace(GL_CW);
    SetCommonUniforms(kShaderLit, v.camPos, v.toSun, v.sunColor);
    const GLint* l = loc[kShaderLit];
    glUniformMatrix4fv(l[uViewProj], 1, GL_FALSE, glm::value_ptr(v.vp));
    glUniformMatrix4fv(l[uShadowMatrix], 1, GL_FALSE, glm::value_ptr(v.shadowMatrix));
    // Offset of one and a half texels, so it follows the map's resolution: 0.0625 m texels give
    // about 0.094 m.
    glUniform1f(l[uNormalBias], v.shadowsOn ? v.texelWorld * 1.5f : 0.0f);
    glUniform4f(l[uShadowParams], v.shadowsOn ? 1.0f : 0.0f, settings.shadowStrength, 1.0f / std::max(shadowRes, 1),
                v.shadowDist * 0.85f);
    glUniform1f(l[uAmbient], settings.ambientIntensity);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glDisable(GL_BLEND);
    for (uint32_t i : opaqueList) DrawBatch(batches[i]);
  }

  // Draws one batch with the lit shader, for both the opaque and the transparent pass. OpaquePass
  // must already have made the program current and set the camera and shadow uniforms; only
  // material values are set here.
  void DrawBatch(Batch& b) {
    const GLint* l = loc[kShaderLit];
    if (!EnsureMesh(b.mesh)) return;
    const Material& mat = *b.material;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, EnsureTexture(mat.albedo.get()));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, EnsureTexture(mat.emissiveMap.get()));
    glUniform4fv(l[uColor], 1, glm::value_ptr(mat.color));
    glUniform3fv(l[uEmissive], 1, glm::value_ptr(mat.emissive));
    // Shininess is held at 1 or more whatever the material says.
    glUniform4f(l[uSurface], mat.specular, std::max(mat.shininess, 1.0f), mat.rim, mat.triplanarScale);
    glUniform4f(l[uUvTransform], mat.uvScale.x, mat.uvScale.y, mat.uvOffset.x, mat.uvOffset.y);
    glUniform1f(l[uReceiveShadows], mat.receiveShadows ? 1.0f : 0.0f);
    // Culling is turned back on after the draw, so a double-sided material does not affect the
    // next batch.
    if (mat.doubleSided) glDisable(GL_CULL_FACE);
    Mesh::SubMesh sm = b.mesh->submesh(b.submesh);
    glBindVertexArray(b.mesh->gpu().vao);
    SetInstancePointers(b.offset);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(size_t(sm.firstIndex) * 4), static_cast<GLsizei>(b.instances.size()));
    if (mat.doubleSided) glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
    ++stats.batches;
    stats.triangles += static_cast<int>(sm.indexCount / 3 * b.instances.size());
  }

  // Order between batches goes by each one's farthest instance, so instances of different batches
  // are not interleaved by depth. Particles and lines follow because they switch programs, and
  // DrawBatch needs the lit one current.
  void TransparentPass(const CameraView& v) {
    // Transparent surfaces, farthest batch first; each batch's instances are already far to near.
    std::sort(transparentList.begin(), transparentList.end(),
              [&](uint32_t a, uint32_t b) { return batches[a].farthest > batches[b].farthest; });
    glEnable(GL_BLEND);
    // Depth testing stays on, so opaque surfaces still hide these, but they write no depth and
    // cannot hide one another.
    glDepthMask(GL_FALSE);
    for (uint32_t i : transparentList) {
      Batch& b = batches[i];
      if (b.material->blend == BlendMode::Additive)
        glBlendFunc(GL_ONE, GL_ONE);
      else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      DrawBatch(b);
    }

    DrawParticles(v.camPos, v.cam->transform(), v.vp, v.toSun, v.sunColor);
    DrawLines(v.camPos, v.vp, v.toSun, v.sunColor);
    // Restores the write masks, since the clears for the next camera and the present target would
    // otherwise skip depth or alpha.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }

  // Packs the particles of all systems into one buffer, then draws each system as instanced quads.
  // Systems are sorted far to near by their own position; particles inside a system keep their
  // stored order.
  void DrawParticles(const glm::vec3& camPos, const Transform& ct, const glm::mat4& vp, const glm::vec3& toSun,
                     const glm::vec3& sunColor) {
    particleDraws.clear();
    size_t total = 0;
    for (ParticleSystem* ps : ParticleSystem::all()) {
      if (!ps->gameObject() || ps->gameObject()->scene() != scene || ps->particleCount() == 0) continue;
      particleDraws.push_back({ps, 0, 0, glm::distance(ps->transform().position(), camPos)});
      total += ps->particleCount();
    }
    if (particleDraws.empty()) return;
    std::sort(particleDraws.begin(), particleDraws.end(), [](const ParticleDraw& a, const ParticleDraw& b) { return a.dist > b.dist; });
    // Needs two entries per particle and reserves three: 1000 particles need 2000 and get 3000.
    if (particleStaging.size() < total * 2) particleStaging.resize(total * 3);
    size_t at = 0;
    for (ParticleDraw& d : particleDraws) {
      const ParticleSystem& ps = *d.ps;
      d.first = static_cast<uint32_t>(at / 2);
      d.count = static_cast<uint32_t>(ps.particleCount());
      const glm::mat4& m = ps.transform().localToWorldMatrix();
      const bool local = !ps.worldSpace;
      const auto* p = ps.particles();
      for (int i = 0; i < ps.particleCount(); ++i) {
        // Fraction of life used up, which drives both curves below.
        float t = p[i].age / p[i].lifetime;
        float size = p[i].size;
        if (ps.sizeOverLifetimeEnabled) size *= ps.sizeOverLifetime.Evaluate(t) * ps.sizeOverLifetimeMultiplier;
        glm::vec4 color = p[i].color;
        if (ps.colorOverLifetimeEnabled) color *= ps.colorOverLifetime.Evaluate(t);
        // Local particles follow the system's transform, while world-space ones stay where they
        // are. Size is not scaled by the transform in either case.
        glm::vec3 pos = local ? glm::vec3(m * glm::vec4(p[i].position, 1.0f)) : p[i].position;
        particleStaging[at++] = glm::vec4(pos, size);
        particleStaging[at++] = color;
      }
      stats.particles += ps.particleCount();
    }
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    if (particleCapacity < at) particleCapacity = at + at / 2;
    glBufferData(GL_ARRAY_BUFFER, particleCapacity * sizeof(glm::vec4), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, at * sizeof(glm::vec4), particleStaging.data());
    SetCommonUniforms(kShaderParticle, camPos, toSun, sunColor);
    const GLint* l = loc[kShaderParticle];
    glUniformMatrix4fv(l[uViewProj], 1, GL_FALSE, glm::value_ptr(vp));
    // The camera's own axes are passed so the quads can be turned to face it.
    glm::vec3 right = ct.right(), up = ct.up();
    glUniform3fv(l[uCamRight], 1, glm::value_ptr(right));
    glUniform3fv(l[uCamUp], 1, glm::value_ptr(up));
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (const ParticleDraw& d : particleDraws) {
      const bool additive = d.ps->blend == BlendMode::Additive;
      if (additive)
        glBlendFunc(GL_ONE, GL_ONE);
      else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glUniform2f(l[uParticleMode], additive ? 1.0f : 0.0f, d.ps->softness);
      size_t byteOffset = size_t(d.first) * 2 * sizeof(glm::vec4);
      // Stride 32 covers both vec4 entries, with colour 16 bytes after the centre. A system
      // starting at particle 100 begins at byte 3200.
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(byteOffset));
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(byteOffset + 16));
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(d.count));
      ++stats.drawCalls;
    }
    glEnable(GL_CULL_FACE);
  }

  // Turns each line into a ribbon facing the camera: two vertices per point, pushed sideways,
  // drawn as one triangle strip. Five points give ten vertices. Lines with fewer than two points
  // are skipped, which also keeps n - 1 above zero. Depth writes are already off, set by
  // TransparentPass.
  void DrawLines(const glm::vec3& camPos, const glm::mat4& vp, const glm::vec3& toSun, const glm::vec3& sunColor) {
    lineDraws.clear();
    lineStaging.clear();
    for (LineRenderer* lr : LineRenderer::all()) {
      if (!lr->gameObject() || lr->gameObject()->scene() != scene || lr->positions.size() < 2) continue;
      const size_t n = lr->positions.size();
      const glm::mat4& m = lr->transform().localToWorldMatrix();
      auto world = [&](size_t i) {
        return lr->useWorldSpace ? lr->positions[i] : glm::vec3(m * glm::vec4(lr->positions[i], 1.0f));
      };
      LineDraw d{lr, static_cast<uint32_t>(lineStaging.size()), static_cast<uint32_t>(n * 2)};
      for (size_t i = 0; i < n; ++i) {
        glm::vec3 p = world(i);
        // Runs from the previous point to the next, which smooths the bends; the end points use
        // their single neighbour.
        glm::vec3 tangent = world(std::min(i + 1, n - 1)) - world(i > 0 ? i - 1 : 0);
        glm::vec3 side = glm::cross(tangent, camPos - p);
        float len = glm::length(side);
        // The cross product vanishes when the line points straight at the camera or points
        // coincide. A fixed direction avoids dividing by zero.
        side = len > 1e-6f ? side / len : glm::vec3(0, 1, 0);
        float t = float(i) / float(n - 1);
        // Half width, as it is applied to both sides. Midway between widths 0.2 and 0.4 the offset
        // is 0.15.
        float w = glm::mix(lr->startWidth, lr->endWidth, t) * 0.5f;
        glm::vec4 c = glm::mix(lr->startColor, lr->endColor, t);
        c = glm::vec4(glm::vec3(c) * lr->intensity, c.a);
        lineStaging.push_back({p + side * w, c, 1.0f});
        lineStaging.push_back({p - side * w, c, -1.0f});
      }
      lineDraws.push_back(d);
    }
    if (lineDraws.empty()) return;
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    if (lineCapacity < lineStaging.size()) lineCapacity = lineStaging.size() * 2;
    glBufferData(GL_ARRAY_BUFFER, lineCapacity * sizeof(LineVertex), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, lineStaging.size() * sizeof(LineVertex), lineStaging.data());
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(offsetof(LineVertex, pos)));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(offsetof(LineVertex, color)));
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(offsetof(LineVertex, across)));
    SetCommonUniforms(kShaderLine, camPos, toSun, sunColor);
    glUniformMatrix4fv(loc[kShaderLine][uViewProj], 1, GL_FALSE, glm::value_ptr(vp));
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    for (const LineDraw& d : lineDraws) {
      const bool additive = d.lr->blend == BlendMode::Additive;
      if (additive)
        glBlendFunc(GL_ONE, GL_ONE);
      else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glUniform1f(loc[kShaderLine][uAdditive], additive ? 1.0f : 0.0f);
      glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(d.first), static_cast<GLsizei>(d.count));
      ++stats.drawCalls;
    }
    glEnable(GL_CULL_FACE);
  }

  // Draws one whole frame. If the shaders failed, the window still gets the horizon colour and the
  // overlays; if the targets failed, nothing is drawn and the previous frame's state stays.
  void Frame() {
    const auto frameStart = std::chrono::steady_clock::now();
    const int w = window->width(), h = window->height();
    Camera::SetScreenSize(w, h);
    const int quality = g_quality;
    ParticleSystem::SetQualityScale(quality == 0 ? 0.5f : 1.0f);
    EnsureGpu();
    if (!EnsureTargets(w, h, g_scale, quality >= 1 ? 4 : 1)) return;

    // Whatever the overlays left behind must not leak into the 3D pass.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glm::vec3 horizon = settings.skyHorizon;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, sceneW, sceneH);
    // The base colour under all cameras. It shows when no camera is in the scene or the first one
    // does not clear colour.
    glClearColor(horizon.r, horizon.g, horizon.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    if (healthy) {
      glm::vec3 sunDir = settings.sunDirection;
      glm::vec3 sunColor = settings.sunColor * settings.sunIntensity;
      bool sunShadows = true;
      // A sun light in this scene replaces the direction and colour from the settings, while
      // settings.sunIntensity still scales its brightness.
      if (Light* sun = Light::sun(); sun && sun->gameObject() && sun->gameObject()->scene() == scene) {
        sunDir = sun->transform().forward();
        sunColor = sun->color * sun->intensity * settings.sunIntensity;
        sunShadows = sun->shadows;
      }
      // The direction is the way the light travels, so it is negated to point at the sun. A zero
      // vector cannot be normalised, so it falls back to straight down, a sun overhead.
      glm::vec3 toSun = -glm::normalize(glm::length(sunDir) > 1e-6f ? sunDir : glm::vec3(0, -1, 0));
      sunColor = ToLinear(sunColor);
      // EnsureShadowMap comes last so the map is built at full size only when shadows are wanted.
      // It must run before the cameras, as PlaceShadowVolume divides by shadowRes.
      const bool shadowsOn = quality >= 1 && sunShadows && settings.shadowStrength > 0 &&
                             EnsureShadowMap(std::clamp(settings.shadowResolution, 256, 4096));
      if (!shadowsOn) EnsureShadowMap(shadowRes ? shadowRes : 256);  // the sampler still needs a depth texture

      cameras.clear();
      for (Camera* c : Camera::allCameras())
        if (c->gameObject() && c->gameObject()->scene() == scene) cameras.push_back(c);
      // Lower depth draws first and later cameras draw over it. The stable sort keeps cameras of
      // equal depth in a fixed order, so they do not swap between frames.
      std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
      stats.cameras = static_cast<int>(cameras.size());
      for (Camera* c : cameras) DrawCamera(c, shadowsOn, toSun, sunColor);
    }

    // CPU time up to here, without the blits and overlays below; cpuMs covers those as well.
    stats.submitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
    // Scale the picture to the window.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    if (resolveFbo) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
      glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, sceneW, sceneH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, presentFbo);
    const bool same = sceneW == w && sceneH == h;
    // Equal sizes copy pixel for pixel. With multisampling and no scaling, this blit also resolves
    // the samples.
    glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, w, h, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);

    glBindFramebuffer(GL_FRAMEBUFFER, presentFbo);
    glViewport(0, 0, w, h);
    // Overlays start with empty depth and stencil at full window resolution, whatever the render
    // scale.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
    // Called in the order they were added, so later ones end up on top. A callback must not add or
    // remove overlays, because this loop walks the list itself.
    for (auto& [id, draw] : overlays)
      if (draw) draw(w, h);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    hasFrame = true;
  }

  // Copies the last presented picture, overlays included, as RGBA with the top row first. Returns
  // false and leaves the outputs untouched before the first frame or after the context has
  // changed.
  bool Read(std::vector<unsigned char>& rgba, int& w, int& h) {
    if (!hasFrame || !window || generation != gl::Generation() || !presentFbo) return false;
    w = presentW;
    h = presentH;
    rgba.resize(size_t(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL returns the bottom row first, while images are stored from the top.
    gl::FlipRows(rgba.data(), w, h);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
  }
};

}  // namespace detail

// ---- RenderSystem ----

std::unique_ptr<RenderSystem> RenderSystem::Install(Scene& scene, Window* window) {
  std::unique_ptr<RenderSystem> rs(new RenderSystem());
  rs->impl_ = std::make_unique<detail::RendererImpl>();
  rs->impl_->scene = &scene;
  rs->impl_->window = window;
  rs->impl_->settings = DefaultSettings();
  if (window) Camera::SetScreenSize(window->width(), window->height());
  scene.AddSystem(rs.get(), 100);
  AliveSystems().push_back(rs.get());
  return rs;
}

RenderSystem* RenderSystem::Current() { return AliveSystems().empty() ? nullptr : AliveSystems().back(); }

// Unregisters first; impl_ is destroyed after this body and releases the GPU objects then.
RenderSystem::~RenderSystem() {
  auto& v = AliveSystems();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (impl_) impl_->scene->RemoveSystem(this);
}

RenderSettings& RenderSystem::settings() { return impl_->settings; }
const RenderStats& RenderSystem::stats() const { return impl_->stats; }
Window* RenderSystem::window() const { return impl_->window; }
bool RenderSystem::healthy() const { return impl_->healthy && impl_->targetsOk; }

// Ids start at 1 and are not reused, so an old id cannot remove a newer overlay.
int RenderSystem::AddOverlay(std::function<void(int, int)> draw) {
  int id = impl_->nextOverlayId++;
  impl_->overlays.emplace_back(id, std::move(draw));
  return id;
}

void RenderSystem::RemoveOverlay(int id) {
  auto& o = impl_->overlays;
  o.erase(std::remove_if(o.begin(), o.end(), [id](const auto& e) { return e.first == id; }), o.end());
}

void RenderSystem::Render() {
  auto t0 = std::chrono::steady_clock::now();
  // Reset even when nothing is drawn, so a skipped frame reports zeros and not the previous
  // counts.
  impl_->stats = {};
  if (impl_->window && gl::Alive()) impl_->Frame();
  impl_->stats.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

bool RenderSystem::ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height) {
  return impl_->Read(rgba, width, height);
}

bool RenderSystem::Screenshot(const std::string& path) {
  std::vector<unsigned char> px;
  int w = 0, h = 0;
  if (!impl_->Read(px, w, h)) {
    Log::Warning("Screenshot: no frame has been drawn; ", path, " not written");
    return false;
  }
  return WritePng(path, w, h, px.data());
}

// ---- Renderer ----

bool Renderer::Screenshot(const std::string& path) {
  RenderSystem* rs = RenderSystem::Current();
  if (!rs) {
    Log::Warning("Screenshot: no renderer; ", path, " not written");
    return false;
  }
  return rs->Screenshot(path);
}
void Renderer::SetQualityLevel(int level) { g_quality = std::clamp(level, 0, 1); }
int Renderer::qualityLevel() { return g_quality; }
// Takes effect in the next Frame, where EnsureTargets sees the new size and rebuilds. The upper
// limit of 1 means the scene is never drawn larger than the window.
void Renderer::SetRenderScale(float scale) { g_scale = std::clamp(scale, 0.25f, 1.0f); }
float Renderer::renderScale() { return g_scale; }
RenderStats Renderer::stats() {
  RenderSystem* rs = RenderSystem::Current();
  return rs ? rs->stats() : RenderStats{};
}
// Returns the live settings of the newest system, or the shared defaults. Do not hold on to the
// reference: after an Install or a destruction it may no longer be the one in use.
RenderSettings& Renderer::settings() {
  RenderSystem* rs = RenderSystem::Current();
  return rs ? rs->settings() : DefaultSettings();
}

}  // namespace qorm
