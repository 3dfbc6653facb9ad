/*
 * Holds the GLSL text of five programs and builds a GL program from an entry. Both stages get the
 * version preamble; the fragment stage also gets the shared block, which is why fragment bodies
 * use skyColor, applyFog, outputColor and uCameraPos without declaring them. Surface, particle and
 * line colours are decoded with a 2.2 power, worked on in linear space and encoded again by
 * outputColor in the same shader, so blending sees encoded values.
 */
#include "engine/render/detail/Shaders.h"

#include <epoxy/gl.h>

#include "engine/platform/gl/GlProgram.h"

namespace qorm::detail {

namespace {

// Lighting shared by lit surfaces, the sky and fog so distant geometry melts into the sky.
const char* kCommon = R"(
uniform vec3 uSunDir;        // towards the sun
uniform vec3 uSunColor;      // linear, times intensity
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec4 uFog;           // density, start, exposure, unused

vec3 skyColor(vec3 dir, float disc) {
  float h = dir.y;
  float up = pow(clamp(h, 0.0, 1.0), 0.42);
  vec3 c = mix(uSkyHorizon, uSkyTop, up);
  // Below the horizon fade towards a hazy ground tone.
  c = mix(c, mix(uSkyHorizon, uGroundAmbient, 0.35), clamp(-h * 4.0, 0.0, 1.0));
  float s = max(dot(dir, uSunDir), 0.0);
  c += uSunColor * (pow(s, 8.0) * 0.12 + pow(s, 64.0) * 0.25);
  c += uSunColor * disc * smoothstep(0.9994, 0.9997, s) * 6.0;
  return c;
}

vec3 applyFog(vec3 color, vec3 worldPos) {
  vec3 d = worldPos - uCameraPos;
  float dist = length(d);
  float f = 1.0 - exp(-max(dist - uFog.y, 0.0) * uFog.x);
  vec3 dir = d / max(dist, 0.0001);
  return mix(color, skyColor(dir, 0.0), clamp(f, 0.0, 1.0));
}

// Soft filmic shoulder keeps highlights and embers from clipping; then gamma.
vec3 outputColor(vec3 c) {
  c *= uFog.z;
  vec3 x = max(c, vec3(0.0));
  vec3 mapped = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
  mapped = mix(x, mapped, smoothstep(0.35, 1.2, x));
  return pow(clamp(mapped, 0.0, 1.0), vec3(1.0 / 2.2));
}
)";

// The model matrix arrives as four per-instance columns. Dividing the normal by the squared column
// lengths before multiplying by the matrix leaves a net inverse scale: with x scaled by 2, the
// normal's x is divided by 4 and multiplied by 2, giving one half. This holds only without shear,
// and the 1e-8 floor guards against a zero scale. vObjPos carries the scale but not the rotation,
// so triplanar tiles keep their size on stretched objects and turn with them. The shadow lookup is
// shifted along the normal to keep a surface from shadowing itself.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;

uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform float uNormalBias;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPos;
out vec3 vObjPos;
out vec3 vObjNormal;

void main() {
  mat4 m = mat4(aModel0, aModel1, aModel2, aModel3);
  vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
  vec4 wp = m * vec4(aPos, 1.0);
  // Inverse-transpose of a rotation-scale matrix without inverting it.
  vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
  vWorldPos = wp.xyz;
  vNormal = n;
  vUv = aUv;
  vColor = aColor;
  vObjPos = aPos * sqrt(s2);
  vObjNormal = aNormal;
  vShadowPos = uShadowMatrix * vec4(wp.xyz + n * uNormalBias, 1.0);
  gl_Position = uViewProj * wp;
}
)";

// uColor is multiplied in before the 2.2 decode, so it is gamma encoded, while uEmissive is added
// as linear light. A positive uSurface.w replaces the mesh UVs with three projections weighted by
// the object normal. Points outside the shadow map's sides or past its far end count as lit, and
// shadows fade out over the 15% beyond the fade distance: 70 gives 70 to 80.5. Strength sets the
// sunlight removed, so 0.78 leaves 0.22 in full shadow. Back faces flip the normal before
// lighting, and the rim term also raises alpha, making glancing edges more opaque.
const char* kLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
in vec3 vObjPos;
in vec3 vObjNormal;

uniform sampler2D uAlbedo;
uniform sampler2D uEmissiveMap;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform vec4 uSurface;     // specular, shininess, rim, triplanar tiles per unit
uniform vec4 uUvTransform; // scale xy, offset zw
uniform vec4 uShadowParams; // enabled, strength, texel size, fade distance
uniform float uAmbient;
uniform float uReceiveShadows;

layout(location = 0) out vec4 fragColor;

vec4 sampleAlbedo(sampler2D tex) {
  if (uSurface.w > 0.0) {
    vec3 w = pow(abs(normalize(vObjNormal)), vec3(4.0));
    w /= (w.x + w.y + w.z);
    vec3 p = vObjPos * uSurface.w;
    return texture(tex, p.zy) * w.x + texture(tex, p.xz) * w.y + texture(tex, p.xy) * w.z;
  }
  return texture(tex, vUv * uUvTransform.xy + uUvTransform.zw);
}

const vec2 kPoisson[12] = vec2[](
  vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
  vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
  vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

float shadowFactor() {
  if (uShadowParams.x < 0.5 || uReceiveShadows < 0.5) return 1.0;
  vec3 p = vShadowPos.xyz / vShadowPos.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Rotate the disc per pixel so the few taps read as a smooth penumbra.
  float a = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;
  mat2 r = mat2(cos(a), sin(a), -sin(a), cos(a));
  float radius = uShadowParams.z * 1.8;
  float lit = 0.0;
  for (int i = 0; i < 12; ++i) lit += texture(uShadowMap, vec3(p.xy + r * kPoisson[i] * radius, p.z));
  lit /= 12.0;
  float fade = clamp((length(vWorldPos - uCameraPos) - uShadowParams.w) / (uShadowParams.w * 0.15), 0.0, 1.0);
  return mix(lit, 1.0, fade);
}

void main() {
  vec4 tex = sampleAlbedo(uAlbedo);
  vec4 base = tex * uColor * vColor;
  vec3 albedo = pow(base.rgb, vec3(2.2));
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 v = normalize(uCameraPos - vWorldPos);
  float ndl = dot(n, uSunDir);
  float diffuse = clamp(ndl * 0.9 + 0.1, 0.0, 1.0) * step(0.0, ndl + 0.1);
  float shadow = shadowFactor();
  float sunVis = mix(1.0, shadow, uShadowParams.y);
  vec3 hemi = mix(uGroundAmbient, mix(uSkyHorizon, uSkyTop, 0.5), n.y * 0.5 + 0.5);
  vec3 light = hemi * uAmbient + uSunColor * diffuse * sunVis;
  vec3 h = normalize(uSunDir + v);
  float highlight = pow(max(dot(n, h), 0.0), uSurface.y) * uSurface.x * step(0.0, ndl) * sunVis;
  vec3 color = albedo * light + uSunColor * highlight;
  float fres = pow(1.0 - max(dot(n, v), 0.0), 4.0);
  color += skyColor(reflect(-v, n), 0.0) * fres * uSurface.z;
  vec3 emissive = uEmissive;
  if (dot(uEmissive, uEmissive) > 0.0) emissive *= pow(sampleAlbedo(uEmissiveMap).rgb, vec3(2.2));
  color += emissive;
  color = applyFog(color, vWorldPos);
  float alpha = clamp(base.a + fres * uSurface.z * 0.5, 0.0, 1.0);
  fragColor = vec4(outputColor(color), alpha);
}
)";

// Attribute locations match the lit shader's position and instance columns, so the same buffers
// can feed both. Keep the two in step when either layout changes.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
void main() {
  mat4 m = mat4(aModel0, aModel1, aModel2, aModel3);
  gl_Position = uViewProj * (m * vec4(aPos, 1.0));
}
)";

// The constant colour carries no information; depth comes from rasterising. The shared block is
// prepended here too, but none of its uniforms are used.
const char* kDepthFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Needs no vertex attributes, just a draw of three vertices: ids 0, 1 and 2 become (-1,-1), (3,-1)
// and (-1,3), which covers the whole clip square. The depth stays just short of the far plane, so
// the sky is not clipped and can pass a less-than test against a depth buffer cleared to 1.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  // One triangle covering the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 0.999999, 1.0);
}
)";

// Unprojects the pixel to the far plane and subtracts the camera position to get the view ray. The
// disc argument of 1 draws the sun itself, which fog and rim reflections leave out by passing 0.
const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  fragColor = vec4(outputColor(skyColor(dir, 1.0)), 1.0);
}
)";

// Corners are expected in -1 to 1, since the fragment stage treats their length as a radius. The
// half factor makes w the full width: size 2 moves corner (1,1) by one unit right and one up.
const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorldPos;
void main() {
  vec3 p = aCenterSize.xyz + (uCamRight * aCorner.x + uCamUp * aCorner.y) * (aCenterSize.w * 0.5);
  vCorner = aCorner;
  vColor = aColor;
  vWorldPos = p;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Softness is held at 0.02 or more because smoothstep is undefined when its edges meet. At
// softness 0.5 the sprite is solid to radius 0.5, has alpha 0.25 at 0.75 after squaring, and is
// gone at 1, which hides the quad's corners. The additive branch multiplies alpha into the colour
// and fades to black, as mixing in fog colour would add the sky a second time.
const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorldPos;
uniform vec2 uParticleMode;  // additive (1) or alpha (0), softness
layout(location = 0) out vec4 fragColor;
void main() {
  float r = length(vCorner);
  float edge = 1.0 - clamp(uParticleMode.y, 0.02, 1.0);
  float a = 1.0 - smoothstep(edge, 1.0, r);
  a *= a;
  vec3 c = pow(max(vColor.rgb, vec3(0.0)), vec3(2.2));
  float alpha = vColor.a * a;
  if (uParticleMode.x > 0.5) {
    // Glows fade with distance instead of being tinted by fog.
    float dist = length(vWorldPos - uCameraPos);
    float f = exp(-max(dist - uFog.y, 0.0) * uFog.x);
    fragColor = vec4(outputColor(c) * alpha * f, 1.0);
  } else {
    fragColor = vec4(outputColor(applyFog(c, vWorldPos)), alpha);
  }
}
)";

// Positions are already in world space and the ribbon's width is already in them; there is no
// model matrix or widening here.
const char* kLineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aAcross;
uniform mat4 uViewProj;
out vec4 vColor;
out float vAcross;
out vec3 vWorldPos;
void main() {
  vColor = aColor;
  vAcross = aAcross;
  vWorldPos = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Across runs from 0 at the centre line to 1 in size at the edges, where the glow reaches zero.
// The whitened core appears only in the additive branch; the alpha branch uses the plain colour
// with fog.
const char* kLineFragment = R"(
in vec4 vColor;
in float vAcross;
in vec3 vWorldPos;
uniform float uAdditive;
layout(location = 0) out vec4 fragColor;
void main() {
  // Bright core with a soft glow to the ribbon's edges.
  float d = abs(vAcross);
  float core = 1.0 - smoothstep(0.0, 0.35, d);
  float glow = 1.0 - smoothstep(0.2, 1.0, d);
  vec3 c = pow(max(vColor.rgb, vec3(0.0)), vec3(2.2));
  vec3 col = c * glow + vec3(core) * 0.8 * vColor.a;
  float alpha = vColor.a * max(glow, core);
  if (uAdditive > 0.5) fragColor = vec4(outputColor(col) * alpha, 1.0);
  else fragColor = vec4(outputColor(applyFog(c, vWorldPos)), alpha);
}
)";

// An entry's position is its id, so the order must match the ids callers pass to GetShaderSource.
const ShaderSource kSources[kShaderCount] = {
    {"lit", kLitVertex, kLitFragment},
    {"depth", kDepthVertex, kDepthFragment},
    {"sky", kSkyVertex, kSkyFragment},
    {"particle", kParticleVertex, kParticleFragment},
    {"line", kLineVertex, kLineFragment},
};

}  // namespace

// The id is not range checked: it must lie from 0 to kShaderCount - 1. The reference stays valid
// for the whole run.
const ShaderSource& GetShaderSource(int id) { return kSources[id]; }

// The version directive must come before any other code, so this text goes first in each stage.
// GLSL ES gives fragment shaders no default precision for float or sampler2DShadow, hence the
// explicit statements.
std::string ShaderPreamble(bool gles) {
  if (gles)
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
  return "#version 330 core\n";
}

// Returns 0 on failure. The log may be null, and it is written only on failure, so a caller's
// string keeps its old content after success.
uint32_t BuildProgram(const ShaderSource& source, bool gles, std::string* log) {
  const std::string pre = ShaderPreamble(gles);
  // Only fragment stages use the shared lighting code.
  std::string stageLog;
  const uint32_t prog = gl::BuildProgram(pre + source.vertex, pre + kCommon + source.fragment, &stageLog);
  // The name prefix tells which program failed, as in "lit: " followed by the stage log.
  if (!prog && log) *log = std::string(source.name) + ": " + stageLog;
  return prog;
}

}  // namespace qorm::detail
