#include "desktop/model/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zv::desktop {

namespace {

constexpr float kPi = 3.14159265358979f;

void AddQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (Vec3 p : {a, b, c, d}) m.vertices.push_back({p, n});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

MeshData Box(Vec3 size) {
  MeshData m;
  const Vec3 h = size * 0.5f;
  // +x, -x, +y, -y, +z, -z faces.
  AddQuad(m, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, {1, 0, 0});
  AddQuad(m, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z}, {-1, 0, 0});
  AddQuad(m, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {0, 1, 0});
  AddQuad(m, {-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {0, -1, 0});
  AddQuad(m, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, {0, 0, 1});
  AddQuad(m, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {0, 0, -1});
  return m;
}

// Upright, centred on the origin.
MeshData Cylinder(float diameter, float height) {
  MeshData m;
  const float r = diameter * 0.5f, hy = height * 0.5f;
  const int n = kCylinderSegments;
  // Side: smooth normals, one ring at each end.
  for (int i = 0; i <= n; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    const Vec3 dir{std::sin(a), 0.0f, std::cos(a)};
    m.vertices.push_back({{dir.x * r, -hy, dir.z * r}, dir});
    m.vertices.push_back({{dir.x * r, hy, dir.z * r}, dir});
  }
  for (int i = 0; i < n; ++i) {
    const auto b = static_cast<std::uint32_t>(2 * i);
    for (std::uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u}) m.indices.push_back(b + k);
  }
  // Caps: a fan around a centre vertex each.
  for (float side : {1.0f, -1.0f}) {
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    const Vec3 normal{0.0f, side, 0.0f};
    m.vertices.push_back({{0.0f, side * hy, 0.0f}, normal});
    for (int i = 0; i <= n; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
      m.vertices.push_back({{std::sin(a) * r, side * hy, std::cos(a) * r}, normal});
    }
    for (int i = 0; i < n; ++i) {
      m.indices.push_back(centre);
      m.indices.push_back(centre + 1 + static_cast<std::uint32_t>(i));
      m.indices.push_back(centre + 2 + static_cast<std::uint32_t>(i));
    }
  }
  return m;
}

MeshData Sphere(float diameter) {
  MeshData m;
  const float r = diameter * 0.5f;
  const int slices = kSphereSlices, stacks = kSphereStacks;
  for (int j = 0; j <= stacks; ++j) {
    const float polar = kPi * static_cast<float>(j) / static_cast<float>(stacks);  // 0 at the top
    for (int i = 0; i <= slices; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
      const Vec3 dir{std::sin(polar) * std::sin(a), std::cos(polar), std::sin(polar) * std::cos(a)};
      m.vertices.push_back({dir * r, dir});
    }
  }
  const auto row = static_cast<std::uint32_t>(slices + 1);
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      const auto a = static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
      const std::uint32_t b = a + row;
      for (std::uint32_t k : {a, b, b + 1, a, b + 1, a + 1}) m.indices.push_back(k);
    }
  return m;
}

// A hash of two integers to 0..1: the same vertex always gets the same wander.
float Wander(std::int64_t i, std::int64_t j, std::uint32_t seed) {
  auto h = static_cast<std::uint32_t>(i) * 374761393u + static_cast<std::uint32_t>(j) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// A colour multiplier that wanders by up to `grain` around 1, a little differently in each channel.
Vec3 Grain(std::int64_t i, std::int64_t j, float grain, std::uint32_t seed) {
  if (grain <= 0.0f) return Vec3(1.0f);
  const float k = 1.0f + grain * (2.0f * Wander(i, j, seed) - 1.0f);
  const float hue = 0.5f * grain;
  return {k * (1.0f + hue * (2.0f * Wander(i, j, seed + 1) - 1.0f)), k,
          k * (1.0f + hue * (2.0f * Wander(i, j, seed + 2) - 1.0f))};
}

MeshData Plane(float sx, float sz, float grain, float cell) {
  MeshData m;
  const float hx = sx * 0.5f, hz = sz * 0.5f;
  if (grain <= 0.0f || !(cell > 0.0f)) {
    AddQuad(m, {-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}, {0, 1, 0});
    return m;
  }
  // A grid whose corners' colours wander: the shading runs smoothly from patch to patch. The cells go
  // in blocks so that each run of the renderer's triangles covers a compact piece of ground.
  const int nx = std::clamp(static_cast<int>(std::ceil(sx / cell)), 1, 400);
  const int nz = std::clamp(static_cast<int>(std::ceil(sz / cell)), 1, 400);
  const float cx = sx / static_cast<float>(nx), cz = sz / static_cast<float>(nz);
  const Vec3 up{0, 1, 0};
  constexpr int kBlockX = 8, kBlockZ = 6;
  std::vector<std::uint32_t> coarse;
  for (int bz = 0; bz < nz; bz += kBlockZ)
    for (int bx = 0; bx < nx; bx += kBlockX) {
      const int ex = std::min(bx + kBlockX, nx), ez = std::min(bz + kBlockZ, nz);
      const auto base = static_cast<std::uint32_t>(m.vertices.size());
      const int w = ex - bx + 1;
      for (int j = bz; j <= ez; ++j)
        for (int i = bx; i <= ex; ++i)
          m.vertices.push_back({{-hx + cx * static_cast<float>(i), 0.0f, -hz + cz * static_cast<float>(j)}, up,
                                Vec2(0.0f), Grain(i, j, grain, 17u)});
      MeshChunk chunk;
      chunk.first = static_cast<std::uint32_t>(m.indices.size());
      for (int j = 0; j < ez - bz; ++j)
        for (int i = 0; i < ex - bx; ++i) {
          const auto a = base + static_cast<std::uint32_t>(j * w + i);
          const auto b = a + static_cast<std::uint32_t>(w);
          for (std::uint32_t k : {a, b, b + 1, a, b + 1, a + 1}) m.indices.push_back(k);
        }
      chunk.count = static_cast<std::uint32_t>(m.indices.size()) - chunk.first;
      // The block's corners, for its coarse quad (indices appended after all the fine ones).
      const std::uint32_t corners[4] = {base, base + static_cast<std::uint32_t>(w * (ez - bz)),
                                        base + static_cast<std::uint32_t>(w * (ez - bz) + (ex - bx)),
                                        base + static_cast<std::uint32_t>(ex - bx)};
      chunk.coarseCount = 6;
      coarse.push_back(corners[0]);
      coarse.push_back(corners[1]);
      coarse.push_back(corners[2]);
      coarse.push_back(corners[0]);
      coarse.push_back(corners[2]);
      coarse.push_back(corners[3]);
      m.chunks.push_back(chunk);
    }
  // Far away a block of ground is a few pixels high: one quad in its corners' colours draws it.
  const auto coarseAt = static_cast<std::uint32_t>(m.indices.size());
  for (std::size_t c = 0; c < m.chunks.size(); ++c) m.chunks[c].coarseFirst = coarseAt + static_cast<std::uint32_t>(6 * c);
  m.indices.insert(m.indices.end(), coarse.begin(), coarse.end());
  return m;
}

Vec3 Horizontal(Vec3 v) { return {v.x, 0.0f, v.z}; }

// Per point of a ribbon: the mitred side direction (scaled so a lateral offset keeps its width), the
// surface normal (tilted with the slope along the road) and the distance along. A vertical segment keeps
// the previous one's side; the mitre is limited so that a hairpin does not throw a vertex far away.
struct RibbonFrame {
  std::vector<Vec3> side, normal;
  std::vector<float> along;
};

RibbonFrame FrameAlong(const std::vector<Vec3>& p, bool closed) {
  const std::size_t n = p.size();
  const std::size_t segments = closed ? n : n - 1;
  const Vec3 up{0, 1, 0};
  std::vector<Vec3> segRight(segments);
  Vec3 lastRight{1, 0, 0};
  for (std::size_t s = 0; s < segments; ++s) {
    const Vec3 d = Horizontal(p[(s + 1) % n] - p[s]);
    if (glm::length(d) > 1e-6f) lastRight = glm::normalize(glm::cross(up, d));
    segRight[s] = lastRight;
  }
  RibbonFrame f{std::vector<Vec3>(n), std::vector<Vec3>(n), std::vector<float>(n, 0.0f)};
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 before = closed ? segRight[(i + segments - 1) % segments] : segRight[i == 0 ? 0 : i - 1];
    const Vec3 after = closed ? segRight[i % segments] : segRight[i < segments ? i : segments - 1];
    Vec3 miter = before + after;
    miter = glm::length(miter) > 1e-6f ? glm::normalize(miter) : after;
    f.side[i] = miter / std::max(glm::dot(miter, after), 0.35f);
    const Vec3 tangent = closed ? p[(i + 1) % n] - p[(i + n - 1) % n] : p[std::min(i + 1, n - 1)] - p[i == 0 ? 0 : i - 1];
    Vec3 nn = glm::cross(tangent, miter);
    nn = glm::length(nn) > 1e-6f ? glm::normalize(nn) : up;
    f.normal[i] = nn.y < 0 ? -nn : nn;
    if (i > 0) f.along[i] = f.along[i - 1] + glm::length(p[i] - p[i - 1]);
  }
  return f;
}

// A flat strip along the path: each point gets a left and a right vertex, level across the road, offset
// along the mitred side direction so that the strip keeps its width through bends.
MeshData Ribbon(std::vector<Vec3> pts, float width, bool closed) {
  MeshData m;
  // Consecutive duplicates (and a closing point repeating the first) add nothing.
  std::vector<Vec3> p;
  for (Vec3 q : pts)
    if (p.empty() || glm::length(q - p.back()) > 1e-4f) p.push_back(q);
  if (closed && p.size() > 2 && glm::length(p.front() - p.back()) <= 1e-4f) p.pop_back();
  if (p.size() < 2 || !(width > 0.0f)) return m;
  if (p.size() < 3) closed = false;
  const std::size_t n = p.size();
  const std::size_t segments = closed ? n : n - 1;
  const RibbonFrame f = FrameAlong(p, closed);
  const float half = width * 0.5f;
  for (std::size_t i = 0; i < n; ++i) {
    m.vertices.push_back({p[i] - f.side[i] * half, f.normal[i], Vec2(0.0f, f.along[i])});
    m.vertices.push_back({p[i] + f.side[i] * half, f.normal[i], Vec2(1.0f, f.along[i])});
  }
  for (std::size_t s = 0; s < segments; ++s) {
    const auto a = static_cast<std::uint32_t>(2 * s);
    const auto b = static_cast<std::uint32_t>(2 * ((s + 1) % n));
    for (std::uint32_t k : {a, a + 1, b + 1, a, b + 1, b}) m.indices.push_back(k);
  }
  return m;
}

// A long straight as steps of at most `step` (the last point kept on an open path).
std::vector<Vec3> SpreadPoints(const std::vector<Vec3>& p0, bool closed, float step) {
  std::vector<Vec3> p;
  const std::size_t n0 = p0.size();
  for (std::size_t s = 0; s < (closed ? n0 : n0 - 1); ++s) {
    const Vec3 a = p0[s], b = p0[(s + 1) % n0];
    const int k = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / step)));
    for (int i = 0; i < k; ++i) p.push_back(a + (b - a) * (static_cast<float>(i) / static_cast<float>(k)));
  }
  if (!closed) p.push_back(p0.back());
  return p;
}

// The bands across a ribbon's points, emitted a stretch at a time.
struct BandStrip {
  const std::vector<Vec3>& p;
  const RibbonFrame& frame;
  const std::vector<MeshRenderer::Band>& bands;
  float total;  // the bands' widths together
  bool closed;
  MeshData& mesh;

  // One quad per band from point i to point i + steps, in the band's colour at the middle of that
  // stretch; corners shared with the neighbouring quads wander alike, so a band's grain has no seams,
  // and a coarse quad's corners are exactly those of the fine quads it stands in for.
  void Emit(std::size_t i, std::size_t steps, std::vector<std::uint32_t>& out) const {
    const std::size_t n = p.size(), j = (i + steps) % n;
    float length = 0.0f;
    for (std::size_t t = 0; t < steps; ++t) length += glm::length(p[(i + t + 1) % n] - p[(i + t) % n]);
    const float mid = frame.along[i] + 0.5f * length;
    const auto jj = static_cast<std::int64_t>(closed && j == 0 ? n : j);
    float offset = -0.5f * total;
    for (std::size_t k = 0; k < bands.size(); ++k) {
      const MeshRenderer::Band& b = bands[k];
      const float w = std::max(b.width, 0.0f);
      if (w <= 0.0f) continue;
      const Vec3 c = Colour(b, steps, length, mid);
      const float l = offset, r = offset + w;
      const float u0 = (l + 0.5f * total) / total, u1 = (r + 0.5f * total) / total;
      auto vert = [&](std::size_t pi, std::int64_t at, float o, float u, std::size_t edge) {
        return MeshVertex{p[pi] + frame.side[pi] * o, frame.normal[pi], Vec2(u, frame.along[pi]),
                          c * Grain(at % static_cast<std::int64_t>(n), static_cast<std::int64_t>(edge), b.grain, 29u)};
      };
      const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
      mesh.vertices.push_back(vert(i, static_cast<std::int64_t>(i), l, u0, k));
      mesh.vertices.push_back(vert(i, static_cast<std::int64_t>(i), r, u1, k + 1));
      mesh.vertices.push_back(vert(j, jj, r, u1, k + 1));
      mesh.vertices.push_back(vert(j, jj, l, u0, k));
      for (std::uint32_t q : {0u, 1u, 2u, 0u, 2u, 3u}) out.push_back(base + q);
      offset = r;
    }
  }

  static Vec3 Colour(const MeshRenderer::Band& b, std::size_t steps, float length, float mid) {
    auto rgb = [](const Color& c) { return Vec3(c.r, c.g, c.b); };
    if (steps > 1 && b.dash > 0.0f && length > b.dash) return 0.5f * (rgb(b.color) + rgb(b.alternate));  // finer dashes: their mean
    const bool alt = b.dash > 0.0f && static_cast<long>(std::floor(mid / b.dash)) % 2 == 1;
    return rgb(alt ? b.alternate : b.color);
  }
};

// The ribbon's bands side by side, each segment of each band a quad of its own (so that dashes and
// band edges stay sharp); the points are first spread at most kBandStep apart.
MeshData BandedRibbon(const std::vector<Vec3>& pts, const std::vector<MeshRenderer::Band>& bands, bool closed) {
  MeshData m;
  std::vector<Vec3> p0;
  for (Vec3 q : pts)
    if (p0.empty() || glm::length(q - p0.back()) > 1e-4f) p0.push_back(q);
  if (closed && p0.size() > 2 && glm::length(p0.front() - p0.back()) <= 1e-4f) p0.pop_back();
  float total = 0.0f;
  for (const MeshRenderer::Band& b : bands) total += std::max(b.width, 0.0f);
  if (p0.size() < 2 || !(total > 0.0f)) return m;
  if (p0.size() < 3) closed = false;
  const std::vector<Vec3> p = SpreadPoints(p0, closed, kBandStep);
  const std::size_t segments = closed ? p.size() : p.size() - 1;
  const RibbonFrame frame = FrameAlong(p, closed);
  const BandStrip strip{p, frame, bands, total, closed, m};
  // The segments go in pieces of kRibbonChunk, each with a stand-in of quads kRibbonCoarse segments
  // long for when it is far away (the renderer picks one per piece).
  for (std::size_t first = 0; first < segments; first += kRibbonChunk) {
    MeshChunk chunk;
    chunk.first = static_cast<std::uint32_t>(m.indices.size());
    for (std::size_t s = first; s < std::min(first + kRibbonChunk, segments); ++s) strip.Emit(s, 1, m.indices);
    chunk.count = static_cast<std::uint32_t>(m.indices.size()) - chunk.first;
    m.chunks.push_back(chunk);
  }
  for (std::size_t c = 0; c < m.chunks.size(); ++c) {
    const std::size_t first = c * kRibbonChunk, last = std::min(first + kRibbonChunk, segments);
    m.chunks[c].coarseFirst = static_cast<std::uint32_t>(m.indices.size());
    for (std::size_t s = first; s < last; s += kRibbonCoarse) strip.Emit(s, std::min(kRibbonCoarse, last - s), m.indices);
    m.chunks[c].coarseCount = static_cast<std::uint32_t>(m.indices.size()) - m.chunks[c].coarseFirst;
  }
  return m;
}

// An upright wall along the path: for each segment an outer face, an inner face and a top, each with
// its own flat normal so the lighting shows the wall's run.
MeshData Wall(std::vector<Vec3> pts, float height, float thickness, bool closed, const std::vector<MeshRenderer::Band>& bands) {
  MeshData m;
  std::vector<Vec3> p;
  for (Vec3 q : pts)
    if (p.empty() || glm::length(q - p.back()) > 1e-4f) p.push_back(q);
  if (closed && p.size() > 2 && glm::length(p.front() - p.back()) <= 1e-4f) p.pop_back();
  if (p.size() < 2 || !(height > 0.0f) || !(thickness > 0.0f)) return m;
  if (p.size() < 3) closed = false;
  const std::size_t n = p.size();
  const std::size_t segments = closed ? n : n - 1;
  const Vec3 up{0, 1, 0};
  const float half = thickness * 0.5f;
  float along = 0.0f;
  for (std::size_t s = 0; s < segments; ++s) {
    const Vec3 a = p[s], b = p[(s + 1) % n];
    const Vec3 d = Horizontal(b - a);
    if (glm::length(d) < 1e-6f) continue;
    const Vec3 r = glm::normalize(glm::cross(up, d)) * half;
    const Vec3 h{0, height, 0};
    const std::size_t first = m.vertices.size();
    AddQuad(m, a + r, b + r, b + r + h, a + r + h, glm::normalize(r));
    AddQuad(m, b - r, a - r, a - r + h, b - r + h, -glm::normalize(r));
    AddQuad(m, a - r + h, a + r + h, b + r + h, b - r + h, up);
    if (!bands.empty()) {
      // A barrier's panels: the first band's colours taking turns every `dash` metres, each panel a
      // little different in shade.
      const MeshRenderer::Band& band = bands.front();
      along += 0.5f * glm::length(b - a);
      const bool alt = band.dash > 0.0f && static_cast<long>(std::floor(along / band.dash)) % 2 == 1;
      along += 0.5f * glm::length(b - a);
      const Color& c = alt ? band.alternate : band.color;
      const Vec3 tint = Vec3(c.r, c.g, c.b) * Grain(static_cast<std::int64_t>(s), 0, band.grain, 41u);
      for (std::size_t v = first; v < m.vertices.size(); ++v) m.vertices[v].colour = tint;
    }
  }
  return m;
}

// A side profile across x: a band of faces around the loop, and a fan closing each side. Every face
// has its own flat normal, pointing away from the profile's middle (the low-poly look).
MeshData Prism(const std::vector<Vec3>& pts) {
  MeshData m;
  std::vector<Vec3> p;
  for (Vec3 q : pts)
    if (p.empty() || glm::length(Vec2(q.y, q.z) - Vec2(p.back().y, p.back().z)) > 1e-4f) p.push_back(q);
  if (p.size() >= 3 && glm::length(Vec2(p.front().y, p.front().z) - Vec2(p.back().y, p.back().z)) <= 1e-4f)
    p.pop_back();
  if (p.size() < 3) return m;
  for (Vec3& q : p) q.x = std::abs(q.x);
  Vec3 mid{0.0f};
  for (Vec3 q : p) mid += Vec3(q.x, q.y, q.z);
  mid /= static_cast<float>(p.size());
  const Vec3 centre{0.0f, mid.y, mid.z};
  auto tri = [&m](Vec3 a, Vec3 b, Vec3 c, Vec3 away) {
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-8f) return;
    n = glm::normalize(n);
    if (glm::dot(n, away) < 0) n = -n;
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (Vec3 q : {a, b, c}) m.vertices.push_back({q, n});
    for (std::uint32_t i : {0u, 1u, 2u}) m.indices.push_back(base + i);
  };
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 a = p[i], b = p[(i + 1) % n];
    const Vec3 al{-a.x, a.y, a.z}, ar{a.x, a.y, a.z}, bl{-b.x, b.y, b.z}, br{b.x, b.y, b.z};
    const Vec3 away = Vec3(0, 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)) - centre;
    // The band's quad as two triangles, either of which may vanish where a point has no width.
    tri(al, ar, br, away);
    tri(al, br, bl, away);
    for (float side : {1.0f, -1.0f}) {
      const Vec3 c{side * mid.x, centre.y, centre.z};
      tri(c, Vec3(side * a.x, a.y, a.z), Vec3(side * b.x, b.y, b.z), Vec3(side, 0, 0));
    }
  }
  return m;
}

struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  // Eight bytes a step: the renderer hashes every mesh's points every frame, and a merged mesh has
  // tens of thousands of them.
  void Bytes(const void* data, std::size_t len) {
    const auto* b = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= len; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, b + i, sizeof w);
      h ^= w;
      h *= 1099511628211ull;
      h ^= h >> 29;
    }
    for (; i < len; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  void Float(float f) { Bytes(&f, sizeof f); }
};

// Upright shapes darken towards their foot (the light the ground and their neighbours take away): a
// gradient per vertex, free to draw.
MeshData Triangles(const std::vector<Vec3>& pts, const std::vector<Color>& colors) {
  MeshData m;
  const bool coloured = colors.size() == pts.size();
  for (std::size_t i = 0; i + 2 < pts.size(); i += 3) {
    const Vec3 n = glm::cross(pts[i + 1] - pts[i], pts[i + 2] - pts[i]);
    const float len = glm::length(n);
    if (len < 1e-9f) continue;  // a degenerate triangle has no face to light
    for (std::size_t k = i; k < i + 3; ++k) {
      MeshVertex v{pts[k], n / len};
      if (coloured) v.colour = {colors[k].r, colors[k].g, colors[k].b};
      m.indices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
      m.vertices.push_back(v);
    }
  }
  return m;
}

MeshData Footed(MeshData m, float height) {
  const float h = height * 0.5f;
  for (MeshVertex& v : m.vertices) v.colour *= 0.74f + 0.26f * std::clamp((v.position.y + h) / height, 0.0f, 1.0f);
  return m;
}

}  // namespace

MeshData BuildMesh(const MeshRenderer& m) {
  using S = MeshRenderer::Shape;
  switch (m.shape) {
    case S::Box:
      if (m.size.x <= 0 || m.size.y <= 0 || m.size.z <= 0) return {};
      return Footed(Box(m.size), m.size.y);
    case S::Cylinder:
      if (m.size.x <= 0 || m.size.y <= 0) return {};
      return Footed(Cylinder(m.size.x, m.size.y), m.size.y);
    case S::Sphere:
      if (m.size.x <= 0) return {};
      return Sphere(m.size.x);
    case S::Ribbon:
      return m.bands.empty() ? Ribbon(m.path, m.width, m.closed) : BandedRibbon(m.path, m.bands, m.closed);
    case S::Plane:
      if (m.size.x <= 0 || m.size.z <= 0) return {};
      return Plane(m.size.x, m.size.z, m.grain, m.cell);
    case S::Wall:
      return Wall(m.path, m.size.y, m.width, m.closed, m.bands);
    case S::Prism:
      return Prism(m.path);
    case S::Triangles:
      return Triangles(m.path, m.colors);
  }
  return {};
}

std::uint64_t GeometryHash(const MeshRenderer& m) {
  Fnv f;
  const int shape = static_cast<int>(m.shape);
  f.Bytes(&shape, sizeof shape);
  f.Float(m.size.x);
  f.Float(m.size.y);
  f.Float(m.size.z);
  if (m.shape == MeshRenderer::Shape::Plane) {
    f.Float(m.grain);
    f.Float(m.cell);
  }
  for (const MeshRenderer::Band& b : m.bands) {
    for (float v : {b.width, b.color.r, b.color.g, b.color.b, b.alternate.r, b.alternate.g, b.alternate.b, b.dash,
                    b.grain})
      f.Float(v);
  }
  if (m.shape == MeshRenderer::Shape::Ribbon || m.shape == MeshRenderer::Shape::Wall ||
      m.shape == MeshRenderer::Shape::Prism || m.shape == MeshRenderer::Shape::Triangles) {
    f.Float(m.width);
    f.Bytes(&m.closed, sizeof m.closed);
    const std::size_t n = m.path.size();
    f.Bytes(&n, sizeof n);
    if (n) f.Bytes(m.path.data(), n * sizeof(Vec3));
    const std::size_t c = m.colors.size();
    f.Bytes(&c, sizeof c);
    if (c) f.Bytes(m.colors.data(), c * sizeof(Color));
  }
  return f.h;
}

}  // namespace zv::desktop
