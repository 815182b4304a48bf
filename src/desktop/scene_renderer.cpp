#ifdef ZV_HAVE_DESKTOP
#include "desktop/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "desktop/model/mesh_builder.h"
#include "desktop/model/pattern_texture.h"
#include "desktop/model/view_math.h"

namespace zv::desktop {

namespace {

// Lighting and haze are worked out per vertex: the shapes are flat-faced boxes, strips and cylinders,
// so the picture is the same as per pixel, and a software renderer shades far fewer fragments' worth.
constexpr const char* kWorldVs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_colour;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
uniform mat4 u_viewProj;
uniform vec4 u_color;
uniform vec3 u_eye;
uniform vec3 u_toSun;
uniform vec3 u_sunColor;
uniform vec3 u_skyAmbient;
uniform vec3 u_groundAmbient;
uniform vec3 u_fogColor;
uniform float u_fogDensity;
uniform float u_lit;
#ifdef DETAIL
uniform vec3 u_uvMap;  // x: metres a tile covers, y: 1 to map by the mesh's own uv (ribbons), 0 by world x/z
out vec3 v_lit;
out float v_fog;
out vec2 v_uv;
#else
out vec4 v_color;
#endif
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec3 n = normalize(u_normalMatrix * a_normal);
  vec3 toEye = u_eye - world.xyz;
  // Flat shapes are seen from both sides: light the side that faces the eye.
  if (dot(n, toEye) < 0.0) n = -n;
  // Wrapped: faces turned from the sun still show their shape instead of going flat.
  float diffuse = clamp(dot(n, u_toSun) * 0.65 + 0.35, 0.0, 1.0);
  vec3 ambient = mix(u_groundAmbient, u_skyAmbient, n.y * 0.5 + 0.5);
  // A soft fill from the eye keeps the faces the player looks at (the back of the car ahead) readable.
  float fill = max(dot(n, normalize(toEye)), 0.0) * 0.22;
  vec3 light = mix(vec3(1.0), ambient + u_sunColor * diffuse + vec3(fill), u_lit);
  vec3 c = u_color.rgb * a_colour * light;
  float d = length(toEye) * u_fogDensity;
  float fog = clamp(1.0 - exp(-d * d), 0.0, 1.0);
#ifdef DETAIL
  v_lit = c;
  v_fog = fog;
  v_uv = mix(world.xz, a_uv, u_uvMap.y) / u_uvMap.x;
#else
  v_color = vec4(mix(c, u_fogColor, fog), u_color.a);
#endif
  gl_Position = u_viewProj * world;
}
)";

constexpr const char* kWorldFs = R"(
#ifdef DETAIL
in vec3 v_lit;
in float v_fog;
in vec2 v_uv;
uniform sampler2D u_pattern;
uniform vec3 u_fogColor;
uniform float u_alpha;
#else
in vec4 v_color;
#endif
layout(location = 0) out vec4 o_color;
void main() {
#ifdef DETAIL
  // The pattern multiplies the lit colour (stored at half scale); the haze goes over both.
  o_color = vec4(mix(v_lit * texture(u_pattern, v_uv).rgb * 2.0, u_fogColor, v_fog), u_alpha);
#else
  o_color = v_color;
#endif
}
)";

// The sky is a grid over the screen, coloured per vertex by the direction through it (the gradient and
// the broad glow around the sun are smooth enough for that); the sun's small bright disc is its own
// small quad, shaded per pixel. A software renderer thus shades the whole screen's sky for the cost
// of a flat colour.
constexpr const char* kSkyVs = R"(
layout(location = 0) in vec2 a_ndc;
uniform mat4 u_invViewProj;
uniform float u_bottom;  // the lowest row of sky on screen (NDC): below it the world covers the window
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_below;
uniform vec3 u_toSun;
uniform vec3 u_sunColor;
uniform float u_cloudCover;  // 0: overcast .. 1: clear
uniform vec2 u_cloudShift;
out vec3 v_color;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float cloudNoise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x),
             u.y);
}
void main() {
  vec2 ndc = vec2(a_ndc.x, mix(u_bottom, 1.0, a_ndc.y * 0.5 + 0.5));
  vec4 a = u_invViewProj * vec4(ndc, -1.0, 1.0);
  vec4 b = u_invViewProj * vec4(ndc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c;
  if (dir.y >= 0.0) c = mix(u_horizon, u_zenith, pow(dir.y, 0.55));
  else c = mix(u_horizon, u_below, clamp(pow(-dir.y, 0.35), 0.0, 1.0));
  float s = max(dot(dir, u_toSun), 0.0);
  c += u_sunColor * (pow(s, 12.0) * 0.18);
  // Clouds, per vertex: soft drifts on a layer over the eye, thinning towards the horizon, lit on the
  // sun's side.
  if (dir.y > 0.0) {
    vec2 p = dir.xz / (dir.y + 0.12) * 1.6 + u_cloudShift;
    float n = cloudNoise(p) * 0.65 + cloudNoise(p * 2.3 + 7.1) * 0.35;
    float cover = smoothstep(u_cloudCover, u_cloudCover + 0.28, n) * smoothstep(0.0, 0.18, dir.y);
    vec3 cloud = mix(vec3(0.80, 0.83, 0.88), vec3(1.0, 0.98, 0.94), 0.5 + 0.5 * s);
    c = mix(c, cloud, cover * 0.85);
  }
  v_color = c;
  gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

constexpr const char* kSkyFs = R"(
in vec3 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

// The sun's disc, added over the sky inside a quad around it.
constexpr const char* kSunVs = R"(
layout(location = 0) in vec2 a_ndc;
uniform vec4 u_rect;  // centre and half size in NDC
out vec2 v_ndc;
void main() {
  v_ndc = u_rect.xy + a_ndc * u_rect.zw;
  gl_Position = vec4(v_ndc, 0.0, 1.0);
}
)";

constexpr const char* kSunFs = R"(
in vec2 v_ndc;
uniform mat4 u_invViewProj;
uniform vec3 u_toSun;
uniform vec3 u_sunColor;
layout(location = 0) out vec4 o_color;
void main() {
  vec4 a = u_invViewProj * vec4(v_ndc, -1.0, 1.0);
  vec4 b = u_invViewProj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float s = max(dot(dir, u_toSun), 0.0);
  o_color = vec4(u_sunColor * (pow(s, 600.0) * 1.2), 1.0);
}
)";

// A picture (the world drawn at a lower resolution, a part of the cached map) laid over a rectangle of
// the window: two triangles, and a shader that only samples.
constexpr const char* kPictureVs = R"(
uniform vec4 u_rect;  // x0, y0, x1, y1 in NDC
uniform vec4 u_uv;    // the part of the picture: u0, v0, u1, v1
out vec2 v_uv;
void main() {
  int i = gl_VertexID;
  vec2 c = vec2(i == 1 || i == 2 || i == 4 ? 1.0 : 0.0, i == 2 || i == 4 || i == 5 ? 1.0 : 0.0);
  v_uv = mix(u_uv.xy, u_uv.zw, c);
  gl_Position = vec4(mix(u_rect.xy, u_rect.zw, c), 0.0, 1.0);
}
)";

constexpr const char* kPictureFs = R"(
in vec2 v_uv;
uniform sampler2D u_picture;
layout(location = 0) out vec4 o_color;
void main() { o_color = texture(u_picture, v_uv); }
)";

constexpr int kSkyColumns = 24, kSkyRows = 18;  // rows: the gradient runs mostly up the screen

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The six planes of a view's frustum (inside: dot(plane.xyz, p) + plane.w >= 0), normalised.
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
      r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  std::array<glm::vec4, 6> p{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (glm::vec4& q : p) q /= std::max(glm::length(glm::vec3(q)), 1e-6f);
  return p;
}

// The largest stretch of a model matrix's axes: a bounding sphere's radius grows by it.
float LargestScale(const glm::mat4& model) {
  return std::max(
      {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
}

bool SphereInView(const std::array<glm::vec4, 6>& planes, const glm::vec3& c, float r) {
  for (const glm::vec4& q : planes)
    if (glm::dot(glm::vec3(q), c) + q.w < -r) return false;
  return true;
}

// Whether `o` is one of `roots` or inside one of them.
bool Under(const SceneObject& o, const std::vector<const SceneObject*>& roots) {
  if (roots.empty()) return false;
  for (const SceneObject* p = &o; p; p = p->parent())
    if (std::find(roots.begin(), roots.end(), p) != roots.end()) return true;
  return false;
}

void Mix(std::uint64_t& h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

void Mix(std::uint64_t& h, const float* f, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f[i], sizeof bits);
    Mix(h, bits);
  }
}

// The lowest screen row (NDC y) the sky shows in: a little under the horizon, found where the level
// line through the eye meets the left and right edges of the view. The ground, the road and the haze's
// clear colour cover the window below it, so the sky's pixels are not shaded there first.
float SkyBottom(const glm::mat4& viewProj, const glm::vec3& eye, float far) {
  const glm::mat4 inv = glm::inverse(viewProj);
  float bottom = 1.0f;
  for (float x : {-1.0f, 1.0f}) {
    const glm::vec4 a = inv * glm::vec4(x, 0.0f, -1.0f, 1.0f), b = inv * glm::vec4(x, 0.0f, 1.0f, 1.0f);
    glm::vec3 dir = glm::vec3(b) / b.w - glm::vec3(a) / a.w;
    dir.y = 0.0f;
    if (glm::length(dir) < 1e-6f) return -1.0f;
    const glm::vec4 h = viewProj * glm::vec4(eye + glm::normalize(dir) * (0.9f * far), 1.0f);
    if (h.w <= 0.0f) return -1.0f;
    bottom = std::min(bottom, h.y / h.w);
  }
  return std::clamp(bottom - 0.12f, -1.0f, 1.0f);
}

}  // namespace

const char* TierName(GraphicsTier t) { return t == GraphicsTier::Low ? "low" : "high"; }

Camera* FindViewCamera(Engine& engine) {
  Camera* best = nullptr;
  for (Camera* c : engine.FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled() && (!best || c->priority > best->priority)) best = c;
  return best;
}

SceneRenderer::~SceneRenderer() {
  world3d_.Free();
  mapCache_.target.Free();
  for (auto& [k, g] : cache_) Free(g);
  for (PatternTexture& t : patterns_)
    if (t.texture) glDeleteTextures(1, &t.texture);
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  if (skyVbo_) glDeleteBuffers(1, &skyVbo_);
  if (skyIbo_) glDeleteBuffers(1, &skyIbo_);
}

bool SceneRenderer::Init(std::string& error) {
  if (!world_.Build("world", kWorldVs, kWorldFs, error)) return false;
  const std::string detail = "#define DETAIL 1\n";
  if (!detail_.Build("world detail", detail + kWorldVs, detail + kWorldFs, error)) return false;
  // The surface patterns, made here: one small tiling picture each.
  for (std::size_t i = 1; i < patterns_.size(); ++i) {
    const PatternImage img = MakePattern(static_cast<MeshRenderer::Pattern>(i));
    PatternTexture& t = patterns_[i];
    t.metres = img.metres;
    t.alongRibbon = img.alongRibbon;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.size, img.size, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!skyProgram_.Build("sky", kSkyVs, kSkyFs, error)) return false;
  if (!sunProgram_.Build("sun", kSunVs, kSunFs, error)) return false;
  if (!pictureProgram_.Build("picture", kPictureVs, kPictureFs, error)) return false;
  glGenVertexArrays(1, &emptyVao_);
  // The sky grid over the screen (NDC), and a unit quad for the sun.
  std::vector<glm::vec2> points;
  std::vector<std::uint16_t> indices;
  for (int j = 0; j <= kSkyRows; ++j)
    for (int i = 0; i <= kSkyColumns; ++i)
      points.emplace_back(-1.0f + 2.0f * static_cast<float>(i) / kSkyColumns,
                          -1.0f + 2.0f * static_cast<float>(j) / kSkyRows);
  for (int j = 0; j < kSkyRows; ++j)
    for (int i = 0; i < kSkyColumns; ++i) {
      const auto a = static_cast<std::uint16_t>(j * (kSkyColumns + 1) + i);
      const auto b = static_cast<std::uint16_t>(a + kSkyColumns + 1);
      for (std::uint16_t k : {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(b + 1), a,
                              static_cast<std::uint16_t>(b + 1), b})
        indices.push_back(k);
    }
  skyCount_ = static_cast<GLsizei>(indices.size());
  const std::size_t quadAt = points.size();
  for (glm::vec2 q : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) points.push_back(q);
  for (std::size_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(static_cast<std::uint16_t>(quadAt + k));
  glGenVertexArrays(1, &skyVao_);
  glGenBuffers(1, &skyVbo_);
  glGenBuffers(1, &skyIbo_);
  glBindVertexArray(skyVao_);
  glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(glm::vec2)), points.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
               indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
  glBindVertexArray(0);
  return true;
}

void SceneRenderer::Free(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  g = GpuMesh{};
}

SceneRenderer::GpuMesh* SceneRenderer::MeshFor(const MeshRenderer& m) {
  auto it = cache_.find(&m);
  // The world and the map both ask in one frame; a mesh's geometry does not change between them.
  if (it != cache_.end() && it->second.lastUsed == frame_) return &it->second;
  const std::uint64_t hash = GeometryHash(m);
  if (it != cache_.end() && it->second.hash == hash) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (it != cache_.end()) Free(it->second);
  GpuMesh& g = cache_[&m];
  const MeshData data = BuildMesh(m);
  ++builds_;
  g.hash = hash;
  g.lastUsed = frame_;
  g.count = static_cast<GLsizei>(data.indices.size());
  if (g.count == 0) return &g;
  // A bounding sphere in the mesh's own frame, for skipping what the view cannot see.
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const MeshVertex& v : data.vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  g.centre = (lo + hi) * 0.5f;
  g.radius = glm::length(hi - lo) * 0.5f;
  // A long mesh (a road or a wall along the whole track, built segment after segment) is cut into runs
  // of triangles with bounding spheres of their own, so that the parts out of view are not drawn.
  g.chunks.clear();
  auto sphere = [&](std::size_t first, std::size_t end) {
    glm::vec3 clo(std::numeric_limits<float>::max()), chi(-std::numeric_limits<float>::max());
    for (std::size_t i = first; i < end; ++i) {
      clo = glm::min(clo, data.vertices[data.indices[i]].position);
      chi = glm::max(chi, data.vertices[data.indices[i]].position);
    }
    return std::pair((clo + chi) * 0.5f, glm::length(chi - clo) * 0.5f);
  };
  if (!data.chunks.empty()) {
    // The builder's own pieces (ground blocks with their coarse stand-ins).
    for (const MeshChunk& c : data.chunks) {
      const auto [centre, radius] = sphere(c.first, c.first + c.count);
      g.chunks.push_back({static_cast<GLsizei>(c.first), static_cast<GLsizei>(c.count),
                          static_cast<GLsizei>(c.coarseFirst), static_cast<GLsizei>(c.coarseCount), centre, radius});
    }
  } else if (data.indices.size() > 2 * kChunkIndices) {
    for (std::size_t first = 0; first < data.indices.size(); first += kChunkIndices) {
      const std::size_t end = std::min(first + kChunkIndices, data.indices.size());
      const auto [centre, radius] = sphere(first, end);
      g.chunks.push_back({static_cast<GLsizei>(first), static_cast<GLsizei>(end - first), 0, 0, centre, radius});
    }
  }
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, colour)));
  glBindVertexArray(0);
  return &g;
}

void SceneRenderer::DrawMeshes(Engine& engine, const Pass& pass) {
  CollectDraws(engine, pass);
  // Two programs: lit colour, and lit colour with a surface pattern (the high tier's ground, road and
  // kerbs). Their shared uniforms are set once a pass.
  const BoundProgram plain = PrepareProgram(world_, pass);
  const BoundProgram detail = pass.patterns ? PrepareProgram(detail_, pass) : plain;
  IssueDraws(pass, plain, detail);
}

void SceneRenderer::CollectDraws(Engine& engine, const Pass& pass) {
  draws_.clear();
  ranges_.clear();
  const std::array<glm::vec4, 6> planes = FrustumPlanes(pass.viewProj);
  for (MeshRenderer* m : engine.FindObjectsOfType<MeshRenderer>()) {
    if (!m->enabled() || m->color.a <= 0.0f) continue;
    if (pass.skipPlanes && m->shape == MeshRenderer::Shape::Plane) continue;
    if (m->detail && !pass.patterns) continue;  // the low tier and the map leave fine detail out
    if (pass.leaveOut && Under(m->gameObject(), *pass.leaveOut)) continue;
    GpuMesh* g = MeshFor(*m);
    if (!g || g->count == 0) continue;
    const glm::mat4 model = WorldMatrix(m->gameObject());
    const auto firstRange = static_cast<std::uint32_t>(ranges_.size());
    if (!AddRanges(*g, model, planes, pass)) continue;
    draws_.push_back({m, g, model, glm::length(glm::vec3(model[3]) - pass.eye), firstRange,
                      static_cast<std::uint32_t>(ranges_.size()) - firstRange});
  }
  // Opaque first, from the top layer down and near to far: the depth offset below keeps higher layers
  // on top whatever the order, and this order lets the depth test turn away the pixels of the ground
  // and the verge hidden under the asphalt before they are shaded. Then the see-through ones from far
  // to near.
  std::stable_sort(draws_.begin(), draws_.end(), [](const Draw& a, const Draw& b) {
    const bool ta = a.mesh->color.a < 1.0f, tb = b.mesh->color.a < 1.0f;
    if (ta != tb) return !ta;
    if (ta) return a.distance > b.distance;
    if (a.mesh->layer != b.mesh->layer) return a.mesh->layer > b.mesh->layer;
    return a.distance < b.distance;
  });
}

bool SceneRenderer::AddRanges(const GpuMesh& g, const glm::mat4& model, const std::array<glm::vec4, 6>& planes,
                              const Pass& pass) {
  // Outside the view: not drawn (a software renderer pays for every triangle it sets up).
  const float scale = LargestScale(model);
  if (!SphereInView(planes, glm::vec3(model * glm::vec4(g.centre, 1.0f)), g.radius * scale)) return false;
  if (g.chunks.empty()) {
    ranges_.push_back({0, g.count});
    return true;
  }
  const std::size_t before = ranges_.size();
  for (const Chunk& c : g.chunks) {
    const glm::vec3 centre(model * glm::vec4(c.centre, 1.0f));
    if (!SphereInView(planes, centre, c.radius * scale)) continue;
    // Far enough away, a piece with a stand-in draws that: its fine triangles would be a pixel or
    // two each, and a software renderer pays for every one it sets up.
    const bool coarse = c.coarseCount > 0 && glm::length(centre - pass.eye) - c.radius * scale > pass.coarseBeyond;
    const GLsizei first = coarse ? c.coarseFirst : c.first, count = coarse ? c.coarseCount : c.count;
    if (ranges_.size() > before && ranges_.back().first + ranges_.back().count == first)
      ranges_.back().count += count;  // runs next to each other go in one draw
    else
      ranges_.push_back({first, count});
  }
  return ranges_.size() > before;
}

SceneRenderer::BoundProgram SceneRenderer::PrepareProgram(const Program& p, const Pass& pass) {
  p.Use();
  SetUniform(p.Uniform("u_viewProj"), pass.viewProj);
  SetUniform(p.Uniform("u_eye"), pass.eye);
  SetUniform(p.Uniform("u_toSun"), sky_.toSun);
  SetUniform(p.Uniform("u_sunColor"), sky_.sunColor * 0.7f);
  SetUniform(p.Uniform("u_skyAmbient"), glm::vec3(0.45f, 0.50f, 0.58f));
  SetUniform(p.Uniform("u_groundAmbient"), glm::vec3(0.30f, 0.28f, 0.26f));
  SetUniform(p.Uniform("u_fogColor"), sky_.horizon);
  SetUniform(p.Uniform("u_fogDensity"), pass.fogDensity);
  SetUniform(p.Uniform("u_lit"), pass.lit);
  SetUniform(p.Uniform("u_pattern"), 0);
  return BoundProgram{&p, p.Uniform("u_model"), p.Uniform("u_normalMatrix"), p.Uniform("u_color"),
                      p.Uniform("u_uvMap"), p.Uniform("u_alpha")};
}

void SceneRenderer::IssueDraws(const Pass& pass, const BoundProgram& plain, const BoundProgram& detail) {
  const BoundProgram* bound = nullptr;
  GLuint boundTexture = 0;
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  bool blending = false;
  int offsetLayer = 0;
  for (const Draw& d : draws_) {
    const bool transparent = d.mesh->color.a < 1.0f;
    if (transparent != blending) {
      blending = transparent;
      if (blending) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        glDisable(GL_BLEND);
      }
      glDepthMask(blending ? GL_FALSE : GL_TRUE);
    }
    if (d.mesh->layer != offsetLayer) {
      // The road's layers are done: a software renderer's threads start on their pixels while the
      // rest of the world is set up.
      if (d.mesh->layer == 0) glFlush();
      offsetLayer = d.mesh->layer;
      if (offsetLayer == 0) glDisable(GL_POLYGON_OFFSET_FILL);
      else glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f * static_cast<float>(offsetLayer), -4.0f * static_cast<float>(offsetLayer));
    }
    const auto pi = static_cast<std::size_t>(d.mesh->pattern);
    const bool patterned = pass.patterns && pi > 0 && pi < patterns_.size() && patterns_[pi].texture;
    const BoundProgram& want = patterned ? detail : plain;
    if (bound != &want) (bound = &want)->program->Use();
    if (patterned) {
      const PatternTexture& t = patterns_[pi];
      if (boundTexture != t.texture) glBindTexture(GL_TEXTURE_2D, boundTexture = t.texture);
      SetUniform(want.uvMap, glm::vec3(t.metres, t.alongRibbon ? 1.0f : 0.0f, 0.0f));
      SetUniform(want.alpha, d.mesh->color.a);
    }
    SetUniform(want.model, d.model);
    SetUniform(want.normal, glm::transpose(glm::inverse(glm::mat3(d.model))));
    SetUniform(want.color, glm::vec4(Rgb(d.mesh->color), d.mesh->color.a));
    glBindVertexArray(d.gpu->vao);
    for (std::uint32_t i = d.firstRange; i < d.firstRange + d.rangeCount; ++i) {
      const Range& r = ranges_[i];
      glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::size_t>(r.first) * sizeof(std::uint32_t)));
      ++drawCalls_;
      indicesDrawn_ += r.count;
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}

void SceneRenderer::Target::Free() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (color) glDeleteTextures(1, &color);
  if (depth) glDeleteRenderbuffers(1, &depth);
  fbo = color = depth = 0;
  size = {0, 0};
}

void SceneRenderer::Target::Bind(glm::ivec2 want, GLint filter) {
  want = glm::max(want, glm::ivec2(1));
  if (want != size) {
    Free();
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, want.x, want.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, want.x, want.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    size = want;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void SceneRenderer::DrawPicture(GLuint texture, glm::ivec2 fb, int x, int y, int w, int h, bool blend,
                                glm::vec4 uv) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, fb.x, fb.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  if (blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the picture's colours carry their alpha already
  } else {
    glDisable(GL_BLEND);
  }
  pictureProgram_.Use();
  SetUniform(pictureProgram_.Uniform("u_picture"), 0);
  const glm::vec2 size(fb);
  SetUniform(pictureProgram_.Uniform("u_rect"),
             glm::vec4(2.0f * static_cast<float>(x) / size.x - 1.0f, 2.0f * static_cast<float>(y) / size.y - 1.0f,
                       2.0f * static_cast<float>(x + w) / size.x - 1.0f,
                       2.0f * static_cast<float>(y + h) / size.y - 1.0f));
  SetUniform(pictureProgram_.Uniform("u_uv"), uv);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_BLEND);
}

// The world at `renderScale_` of the window's pixels, then stretched over the window once (the UI is
// painted at full size afterwards). A software renderer's cost is mostly pixels shaded. A window
// without a depth buffer has the world drawn offscreen at any scale.
bool SceneRenderer::DrawWorld(Engine& engine, glm::ivec2 fb) {
  const bool scaled = renderScale_ < 0.999f && fb.x > 0 && fb.y > 0;
  if (!scaled && windowDepth_) return DrawWorldInto(engine, fb);
  world3d_.Bind(scaled ? glm::ivec2(glm::vec2(fb) * renderScale_) : fb, GL_LINEAR);
  const bool drawn = DrawWorldInto(engine, world3d_.size);
  DrawPicture(world3d_.color, fb, 0, 0, fb.x, fb.y, false);
  return drawn;
}

bool SceneRenderer::DrawWorldInto(Engine& engine, glm::ivec2 fb) {
  // The sky of the scene's weather (a track's look), else a clear day.
  sky_ = SkyLook{};
  for (const Atmosphere* a : engine.FindObjectsOfType<Atmosphere>()) {
    if (!a->isActiveAndEnabled()) continue;
    sky_.zenith = Rgb(a->zenith);
    sky_.horizon = Rgb(a->horizon);
    sky_.below = glm::mix(sky_.horizon, glm::vec3(0.40f, 0.45f, 0.42f), 0.5f);
    sky_.cloudCover = a->clouds;
    break;
  }
  glViewport(0, 0, fb.x, fb.y);
  glDisable(GL_SCISSOR_TEST);
  Camera* cam = FindViewCamera(engine);
  // Before a scene has a camera (the first frames, a loading screen) the window is a dark neutral,
  // not a flash of sky.
  if (cam) glClearColor(sky_.horizon.x, sky_.horizon.y, sky_.horizon.z, 1.0f);
  else glClearColor(0.06f, 0.065f, 0.08f, 1.0f);
  glDepthMask(GL_TRUE);
  // The clear leaves the haze's colour where neither the sky nor the world draws (far below the
  // horizon, past the ground's edge); a software renderer clears a whole tile for next to nothing.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (passMark) passMark(0);
  if (!cam || fb.x <= 0 || fb.y <= 0) return false;

  const SceneObject& o = cam->gameObject();
  const float aspect = static_cast<float>(fb.x) / static_cast<float>(fb.y);
  const glm::mat4 view = ViewMatrix(o.position(), o.rotation());
  const glm::mat4 proj = Projection(cam->fieldOfView, aspect, cam->nearClip, cam->farClip);
  const glm::mat4 viewProj = proj * view;

  // The sky behind everything, only down to a little under the horizon: below it the ground and the
  // haze's clear colour cover the window, so a software renderer does not shade those pixels twice.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  const glm::mat4 invViewProj = glm::inverse(viewProj);
  const float far = std::max(cam->farClip, 1.0f);
  skyProgram_.Use();
  SetUniform(skyProgram_.Uniform("u_invViewProj"), invViewProj);
  SetUniform(skyProgram_.Uniform("u_bottom"), SkyBottom(viewProj, o.position(), far));
  SetUniform(skyProgram_.Uniform("u_cloudCover"), sky_.cloudCover);
  SetUniform(skyProgram_.Uniform("u_cloudShift"), sky_.cloudShift);
  SetUniform(skyProgram_.Uniform("u_zenith"), sky_.zenith);
  SetUniform(skyProgram_.Uniform("u_horizon"), sky_.horizon);
  SetUniform(skyProgram_.Uniform("u_below"), sky_.below);
  SetUniform(skyProgram_.Uniform("u_toSun"), sky_.toSun);
  SetUniform(skyProgram_.Uniform("u_sunColor"), sky_.sunColor);
  glBindVertexArray(skyVao_);
  glDrawElements(GL_TRIANGLES, skyCount_, GL_UNSIGNED_SHORT, nullptr);
  // The sun's disc where it is in view: a quad of about 9 degrees around its direction.
  const glm::vec4 sunClip = viewProj * glm::vec4(o.position() + sky_.toSun * (0.5f * std::max(cam->farClip, 1.0f)), 1.0f);
  if (sunClip.w > 0.0f) {
    const glm::vec2 centre = glm::vec2(sunClip) / sunClip.w;
    const float tanHalf = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    const glm::vec2 half(0.16f / (tanHalf * aspect), 0.16f / tanHalf);
    if (std::abs(centre.x) < 1.0f + half.x && std::abs(centre.y) < 1.0f + half.y) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      sunProgram_.Use();
      SetUniform(sunProgram_.Uniform("u_rect"), glm::vec4(centre, half));
      SetUniform(sunProgram_.Uniform("u_invViewProj"), invViewProj);
      SetUniform(sunProgram_.Uniform("u_toSun"), sky_.toSun);
      SetUniform(sunProgram_.Uniform("u_sunColor"), sky_.sunColor);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(static_cast<std::size_t>(skyCount_) * sizeof(std::uint16_t)));
      glDisable(GL_BLEND);
    }
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  if (passMark) passMark(1);

  // Haze: half the colour is gone at about 55% of the far clip distance.
  const float density = std::sqrt(std::log(2.0f)) / (0.55f * far);
  Pass pass{viewProj, o.position(), density, 1.0f, false};
  pass.patterns = tier_ == GraphicsTier::High;
  pass.coarseBeyond = tier_ == GraphicsTier::High ? 250.0f : 90.0f;
  DrawMeshes(engine, pass);
  if (passMark) passMark(2);
  return true;
}

std::uint64_t SceneRenderer::MapSignature(Engine& engine, const glm::mat4& viewProj,
                                          const std::vector<const SceneObject*>& leaveOut) {
  const std::array<glm::vec4, 6> planes = FrustumPlanes(viewProj);
  std::uint64_t h = 0;
  for (MeshRenderer* m : engine.FindObjectsOfType<MeshRenderer>()) {
    if (!m->enabled() || m->color.a <= 0.0f || Under(m->gameObject(), leaveOut)) continue;
    GpuMesh* g = MeshFor(*m);
    if (!g || g->count == 0) continue;
    const glm::mat4 model = WorldMatrix(m->gameObject());
    if (!SphereInView(planes, glm::vec3(model * glm::vec4(g->centre, 1.0f)), g->radius * LargestScale(model))) continue;
    Mix(h, reinterpret_cast<std::uintptr_t>(m));
    Mix(h, g->hash);
    Mix(h, static_cast<std::uint64_t>(m->layer));
    Mix(h, &model[0][0], 16);
    Mix(h, &m->color.r, 1);
    Mix(h, &m->color.g, 1);
    Mix(h, &m->color.b, 1);
    Mix(h, &m->color.a, 1);
  }
  return h;
}

void SceneRenderer::DrawTopDown(Engine& engine, Vec3 centre, float radius, const ScreenRect& rect, glm::ivec2 fb,
                                const std::vector<const SceneObject*>& leaveOut, glm::vec4 background) {
  const int x = static_cast<int>(std::floor(rect.x));
  const int w = static_cast<int>(std::ceil(rect.x + rect.w)) - x;
  const int top = static_cast<int>(std::floor(rect.y));
  const int h = static_cast<int>(std::ceil(rect.y + rect.h)) - top;
  if (w <= 0 || h <= 0) return;
  const int y = fb.y - (top + h);  // GL counts rows from the bottom
  const float mpp = std::max(radius, 1.0f) / (0.5f * static_cast<float>(std::min(w, h)));
  // The map is drawn into a picture with a quarter of its size as slack on every side, and while the
  // followed car stays within that slack and nothing drawn in it moves (the cars are left out: their
  // icons cover them), each frame only shows the right part of it, pixel for pixel.
  MapCache& c = mapCache_;
  const MapPicture wanted{centre, {w, h}, std::max(w, h) / 4, mpp};
  glm::ivec2 offset(wanted.pad);
  const bool reuse = c.valid && c.background == background && c.picture.view == wanted.view &&
                     c.picture.pad == wanted.pad &&
                     c.picture.mpp == mpp && c.picture.PartFor(centre, offset) &&
                     MapSignature(engine, c.viewProj, leaveOut) == c.signature;
  const glm::ivec2 size = wanted.Size();
  if (!reuse) {
    offset = glm::ivec2(wanted.pad);
    c.picture = wanted;
    c.background = background;
    c.viewProj = TopDownViewProjection(centre, wanted.Radius(), static_cast<float>(size.x) / static_cast<float>(size.y));
    c.signature = MapSignature(engine, c.viewProj, leaveOut);
    c.valid = true;
    ++mapDraws_;
    // The background where no ground is (premultiplied; clear, the map lays over the window as if it
    // had been drawn there).
    c.target.Bind(size, GL_NEAREST);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(background.x * background.w, background.y * background.w, background.z * background.w, background.w);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The ground planes come too: grass and sand in their colours, the road layered over them.
    Pass pass{c.viewProj, centre + Vec3(0, 500, 0), 0.0f, 0.35f, false};
    pass.leaveOut = &leaveOut;
    pass.patterns = false;
    DrawMeshes(engine, pass);
  }
  const glm::vec2 s(size);
  DrawPicture(c.target.color, fb, x, y, w, h, background.w < 1.0f,
              glm::vec4(glm::vec2(offset) / s, glm::vec2(offset + glm::ivec2(w, h)) / s));
}

void SceneRenderer::EndFrame() {
  // A frame or two without a camera (the switch from the intro shots to the chase camera) keeps the
  // meshes: only those not drawn for a couple of seconds go.
  ++frame_;
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      Free(it->second);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
