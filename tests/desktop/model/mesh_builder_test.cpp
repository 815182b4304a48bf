#include "desktop/model/mesh_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

using namespace zv;
using zv::desktop::BuildMesh;
using zv::desktop::GeometryHash;
using zv::desktop::MeshData;
using zv::desktop::MeshVertex;
using Shape = MeshRenderer::Shape;

namespace {

struct Bounds {
  Vec3 lo{1e9f}, hi{-1e9f};
};

Bounds BoundsOf(const MeshData& m) {
  Bounds b;
  for (const auto& v : m.vertices) {
    b.lo = glm::min(b.lo, v.position);
    b.hi = glm::max(b.hi, v.position);
  }
  return b;
}

// Indices in range, whole triangles, unit normals, no degenerate triangles.
void ExpectWellFormed(const MeshData& m, const std::string& what) {
  ASSERT_FALSE(m.indices.empty()) << what;
  EXPECT_EQ(m.indices.size() % 3, 0u) << what;
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << what;
  for (const auto& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << what;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
               c = m.vertices[m.indices[t + 2]].position;
    // Sphere poles make zero-area slivers by construction; everything else has area.
    if (what.find("sphere") == std::string::npos) {
      EXPECT_GT(glm::length(glm::cross(b - a, c - a)), 1e-6f) << what;
    }
  }
}

MeshRenderer Make(Shape s, Vec3 size) {
  MeshRenderer m;
  m.shape = s;
  m.size = size;
  return m;
}

MeshRenderer Prism(std::vector<Vec3> profile) {
  MeshRenderer m;
  m.shape = Shape::Prism;
  m.path = std::move(profile);
  return m;
}

// A car-like side view: a wide lower edge, a narrower top (x is each point's half-width).
const std::vector<Vec3> kCarProfile = {{0.95f, -0.3f, -2.1f}, {0.95f, -0.3f, 2.2f}, {0.9f, 0.1f, 2.3f},
                                       {0.8f, 0.4f, 1.2f},    {0.6f, 0.9f, 0.0f},   {0.6f, 0.9f, -1.0f},
                                       {0.9f, 0.4f, -2.0f}};

MeshRenderer Ribbon(std::vector<Vec3> path, float width, bool closed) {
  MeshRenderer m;
  m.shape = Shape::Ribbon;
  m.path = std::move(path);
  m.width = width;
  m.closed = closed;
  return m;
}

std::vector<Vec3> Circle(float r, int n, bool repeatFirst = false) {
  std::vector<Vec3> p;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    p.push_back({r * std::sin(a), 0.0f, r * std::cos(a)});
  }
  if (repeatFirst) p.push_back(p.front());
  return p;
}

}  // namespace

TEST(MeshBuilder, SolidShapesFillTheirSizeCentredOnTheObject) {
  struct Case {
    const char* name;
    Shape shape;
    Vec3 size, lo, hi;
  };
  const Case cases[] = {
      {"box", Shape::Box, {2, 4, 6}, {-1, -2, -3}, {1, 2, 3}},
      {"cylinder (diameter x, height y)", Shape::Cylinder, {3, 5, 99}, {-1.5f, -2.5f, -1.5f}, {1.5f, 2.5f, 1.5f}},
      {"sphere (diameter x)", Shape::Sphere, {4, 99, 99}, {-2, -2, -2}, {2, 2, 2}},
      {"plane (x by z at height 0)", Shape::Plane, {10, 99, 20}, {-5, 0, -10}, {5, 0, 10}},
  };
  for (const Case& c : cases) {
    const MeshData m = BuildMesh(Make(c.shape, c.size));
    ExpectWellFormed(m, c.name);
    const Bounds b = BoundsOf(m);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b.lo[k], c.lo[k], 1e-4f) << c.name << " axis " << k;
      EXPECT_NEAR(b.hi[k], c.hi[k], 1e-4f) << c.name << " axis " << k;
    }
  }
}

TEST(MeshBuilder, NormalsPointOutOfSolidsAndUpFromFlatShapes) {
  for (Shape s : {Shape::Box, Shape::Cylinder, Shape::Sphere}) {
    const MeshData m = BuildMesh(Make(s, {2, 2, 2}));
    for (const auto& v : m.vertices)
      EXPECT_GE(glm::dot(v.normal, v.position), -1e-5f) << "shape " << static_cast<int>(s);
  }
  for (const auto& v : BuildMesh(Make(Shape::Plane, {4, 1, 4})).vertices) EXPECT_EQ(v.normal, Vec3(0, 1, 0));
  for (const auto& v : BuildMesh(Ribbon(Circle(30, 24), 6, true)).vertices) EXPECT_NEAR(v.normal.y, 1.0f, 1e-5f);
}

TEST(MeshBuilder, RibbonKeepsItsWidthAlongStraightsAndRoundBends) {
  // Straight along +z: one vertex on each side, width/2 off the centre line.
  const MeshData straight = BuildMesh(Ribbon({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, 4, false));
  ExpectWellFormed(straight, "straight ribbon");
  ASSERT_EQ(straight.vertices.size(), 6u);
  EXPECT_EQ(straight.indices.size(), 2u * 3u * 2u);  // two segments of two triangles
  for (std::size_t i = 0; i < straight.vertices.size(); i += 2) {
    EXPECT_NEAR(straight.vertices[i].position.x + straight.vertices[i + 1].position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(straight.vertices[i].position.x), 2.0f, 1e-5f);
  }

  // A closed circle: every edge vertex lies width/2 inside or outside the radius, and the strip closes
  // (one segment per point, the last joining the first).
  const float r = 50, w = 8;
  const MeshData loop = BuildMesh(Ribbon(Circle(r, 64), w, true));
  ExpectWellFormed(loop, "closed ribbon");
  EXPECT_EQ(loop.indices.size(), 64u * 6u);
  int inner = 0, outer = 0;
  for (const auto& v : loop.vertices) {
    const float d = glm::length(Vec3(v.position.x, 0, v.position.z));
    if (std::abs(d - (r - w / 2)) < 0.05f) ++inner;
    if (std::abs(d - (r + w / 2)) < 0.05f) ++outer;
  }
  EXPECT_EQ(inner, 64);
  EXPECT_EQ(outer, 64);

  // Repeating the first point at the end of a closed path changes nothing.
  const MeshData repeated = BuildMesh(Ribbon(Circle(r, 64, true), w, true));
  EXPECT_EQ(repeated.vertices.size(), loop.vertices.size());
  EXPECT_EQ(repeated.indices.size(), loop.indices.size());

  // Heights follow the path: a ramp's vertices sit at the height of their path point.
  const MeshData ramp = BuildMesh(Ribbon({{0, 0, 0}, {0, 5, 10}}, 2, false));
  EXPECT_NEAR(ramp.vertices[2].position.y, 5.0f, 1e-5f);
  EXPECT_NEAR(ramp.vertices[3].position.y, 5.0f, 1e-5f);
  EXPECT_LT(ramp.vertices[0].normal.z, 0.0f);  // a climbing road tilts its face back, towards its foot
}

TEST(MeshBuilder, PrismDrawsItsProfileAcrossTheObjectClosedAndFacingOut) {
  const MeshData m = BuildMesh(Prism(kCarProfile));
  ExpectWellFormed(m, "prism");
  const Bounds b = BoundsOf(m);
  EXPECT_NEAR(b.lo.x, -0.95f, 1e-5f);
  EXPECT_NEAR(b.hi.x, 0.95f, 1e-5f);
  EXPECT_NEAR(b.lo.y, -0.3f, 1e-5f);
  EXPECT_NEAR(b.hi.y, 0.9f, 1e-5f);
  EXPECT_NEAR(b.lo.z, -2.1f, 1e-5f);
  EXPECT_NEAR(b.hi.z, 2.3f, 1e-5f);
  // Flat faces, each normal pointing away from the inside (the profile is convex, so its middle is inside).
  Vec3 mid{0.0f};
  for (const Vec3& p : kCarProfile) mid += Vec3(0, p.y, p.z);
  mid /= static_cast<float>(kCarProfile.size());
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const auto& a = m.vertices[m.indices[t]];
    EXPECT_EQ(a.normal, m.vertices[m.indices[t + 1]].normal);
    EXPECT_EQ(a.normal, m.vertices[m.indices[t + 2]].normal);
    const Vec3 centroid = (a.position + m.vertices[m.indices[t + 1]].position + m.vertices[m.indices[t + 2]].position) / 3.0f;
    EXPECT_GT(glm::dot(a.normal, centroid - mid), 0.0f) << "triangle " << t / 3;
  }
  // Closed: every edge is shared by exactly two triangles (matching positions, as faces keep their own
  // vertices).
  std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
  auto key = [](Vec3 v) { return std::make_tuple(v.x, v.y, v.z); };
  for (std::size_t t = 0; t < m.indices.size(); t += 3)
    for (int e = 0; e < 3; ++e) {
      auto p = key(m.vertices[m.indices[t + e]].position), q = key(m.vertices[m.indices[t + (e + 1) % 3]].position);
      if (q < p) std::swap(p, q);
      ++edges[{p, q}];
    }
  for (const auto& [edge, count] : edges) EXPECT_EQ(count, 2);
  // The sign of x is ignored: the profile is mirrored across the car either way.
  std::vector<Vec3> mirrored = kCarProfile;
  for (Vec3& p : mirrored) p.x = -p.x;
  EXPECT_EQ(BuildMesh(Prism(mirrored)).indices.size(), m.indices.size());
}

TEST(MeshBuilder, DegenerateShapesGiveEmptyMeshes) {
  const MeshRenderer cases[] = {
      Make(Shape::Box, {0, 1, 1}),
      Make(Shape::Cylinder, {1, 0, 1}),
      Make(Shape::Sphere, {-1, 1, 1}),
      Make(Shape::Plane, {3, 1, 0}),
      Ribbon({}, 3, false),
      Ribbon({{1, 0, 1}}, 3, false),
      Ribbon({{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}, 3, true),
      Ribbon({{0, 0, 0}, {0, 0, 5}}, 0, false),
      Prism({}),
      Prism({{1, 0, 0}, {1, 1, 0}}),
      Prism({{1, 0, 0}, {1, 1, 0}, {1, 0, 0}}),
  };
  int i = 0;
  for (const MeshRenderer& m : cases) {
    const MeshData d = BuildMesh(m);
    EXPECT_TRUE(d.vertices.empty() && d.indices.empty()) << "case " << i;
    ++i;
  }
}

TEST(MeshBuilder, GeometryHashFollowsGeometryOnly) {
  MeshRenderer base = Ribbon(Circle(20, 12), 6, true);
  const auto h = GeometryHash(base);

  MeshRenderer recoloured = base;
  recoloured.color = Color::Red();
  recoloured.layer = 3;
  EXPECT_EQ(GeometryHash(recoloured), h) << "colour and layer are drawn, not built";

  MeshRenderer moved = base;
  moved.path[5].x += 0.01f;
  MeshRenderer wider = base;
  wider.width = 7;
  MeshRenderer open = base;
  open.closed = false;
  MeshRenderer shorter = base;
  shorter.path.pop_back();
  MeshRenderer box = base;
  box.shape = Shape::Box;
  for (const MeshRenderer* m : {&moved, &wider, &open, &shorter, &box}) EXPECT_NE(GeometryHash(*m), h);

  MeshRenderer prism = Prism(kCarProfile), reshaped = prism;
  reshaped.path[3].y += 0.05f;
  EXPECT_NE(GeometryHash(prism), GeometryHash(reshaped)) << "a prism's profile is part of its mesh";

  MeshRenderer b1 = Make(Shape::Box, {1, 2, 3}), b2 = b1;
  EXPECT_EQ(GeometryHash(b1), GeometryHash(b2));
  b2.size.z = 3.5f;
  EXPECT_NE(GeometryHash(b1), GeometryHash(b2));
}

namespace {

using Band = MeshRenderer::Band;

MeshRenderer Banded(std::vector<Vec3> path, bool closed) {
  MeshRenderer m = Ribbon(std::move(path), 1.0f, closed);
  const Color green{0.2f, 0.6f, 0.2f, 1.0f}, grey{0.25f, 0.25f, 0.27f, 1.0f};
  m.bands = {Band{2.0f, green, green, 0.0f, 0.2f}, Band{1.0f, Color::Red(), Color::White(), 2.0f, 0.0f},
             Band{4.0f, grey, grey, 0.0f, 0.1f}};
  return m;
}

}  // namespace

// The road's verge, kerb and asphalt side by side: each band keeps its own width, no band lies over
// another (a software renderer pays for every layer it shades), dashes take turns every `dash` metres
// and a band's grain has no seams between neighbouring quads.
TEST(MeshBuilder, BandedRibbonLaysItsBandsSideBySide) {
  const MeshData m = BuildMesh(Banded({{0, 0, 0}, {0, 0, 20}}, false));
  ExpectWellFormed(m, "banded ribbon");
  // 20 m in steps of at most kBandStep, a quad per band per step.
  const std::size_t steps = 20 / static_cast<std::size_t>(desktop::kBandStep);
  const Bounds b = BoundsOf(m);
  EXPECT_NEAR(b.hi.x - b.lo.x, 7.0f, 1e-4f) << "the bands' widths add up to the road's";
  // In pieces, each with a coarse stand-in that covers the same ground with fewer, longer quads.
  ASSERT_EQ(m.chunks.size(), (steps + desktop::kRibbonChunk - 1) / desktop::kRibbonChunk);
  auto area = [&](std::uint32_t first, std::uint32_t count) {
    float a = 0.0f;
    for (std::uint32_t t = first; t < first + count; t += 3) {
      const Vec3 p = m.vertices[m.indices[t]].position, q = m.vertices[m.indices[t + 1]].position,
                 r = m.vertices[m.indices[t + 2]].position;
      a += 0.5f * glm::length(glm::cross(q - p, r - p));
    }
    return a;
  };
  float fine = 0.0f, coarse = 0.0f;
  std::size_t fineIndices = 0;
  for (const auto& c : m.chunks) {
    fine += area(c.first, c.count);
    coarse += area(c.coarseFirst, c.coarseCount);
    fineIndices += c.count;
    EXPECT_LT(c.coarseCount, c.count);
    EXPECT_NEAR(area(c.first, c.count), area(c.coarseFirst, c.coarseCount), 1e-2f);
  }
  EXPECT_EQ(fineIndices, steps * 3 * 6);
  EXPECT_NEAR(fine, 7.0f * 20.0f, 1e-2f) << "no band covers another";
  EXPECT_NEAR(coarse, fine, 1e-2f);
  // The kerb (band 1): red and white by turns, one colour per 2 m step.
  std::vector<Vec3> kerb;
  for (std::size_t s = 0; s < steps; ++s) kerb.push_back(m.vertices[(s * 3 + 1) * 4].colour);
  for (std::size_t s = 0; s + 1 < steps; ++s) EXPECT_NE(kerb[s], kerb[s + 1]) << "step " << s;
  // The verge (band 0): its grain wanders, but a corner two quads share has one colour.
  bool wanders = false;
  for (std::size_t s = 0; s + 1 < steps; ++s) {
    const MeshVertex* here = &m.vertices[s * 3 * 4];
    const MeshVertex* next = &m.vertices[(s + 1) * 3 * 4];
    EXPECT_EQ(here[3].colour, next[0].colour) << "seam at step " << s;
    wanders |= here[0].colour != next[0].colour;
  }
  EXPECT_TRUE(wanders);
}

TEST(MeshBuilder, BandedLoopClosesWithoutASeam) {
  const MeshData m = BuildMesh(Banded(Circle(30, 24), true));
  ExpectWellFormed(m, "banded loop");
  // The last quad of the verge ends where the first begins, in the same colour.
  const std::size_t quads = m.vertices.size() / 4;
  const MeshVertex* first = &m.vertices[0];
  const MeshVertex* last = &m.vertices[(quads - 3) * 4];
  EXPECT_LT(glm::length(last[3].position - first[0].position), 1e-3f);
  EXPECT_EQ(last[3].colour, first[0].colour);
}

TEST(MeshBuilder, GrainyPlaneIsAGridOfWanderingColourAndTheHashSeesIt) {
  MeshRenderer plain = Make(Shape::Plane, {100, 0, 60});
  MeshRenderer grainy = plain;
  grainy.grain = 0.2f;
  grainy.cell = 10.0f;
  EXPECT_EQ(BuildMesh(plain).indices.size(), 6u);
  const MeshData g = BuildMesh(grainy);
  ExpectWellFormed(g, "grainy plane");
  // Blocks of cells, each with a quad over its corners for when it is far away.
  ASSERT_EQ(g.chunks.size(), 2u);
  std::uint32_t fine = 0;
  for (const auto& c : g.chunks) {
    EXPECT_EQ(c.first, fine);
    fine += c.count;
    ASSERT_EQ(c.coarseCount, 6u);
    Bounds block, quad;
    for (std::uint32_t i = c.first; i < c.first + c.count; ++i) {
      block.lo = glm::min(block.lo, g.vertices[g.indices[i]].position);
      block.hi = glm::max(block.hi, g.vertices[g.indices[i]].position);
    }
    for (std::uint32_t i = c.coarseFirst; i < c.coarseFirst + 6; ++i) {
      quad.lo = glm::min(quad.lo, g.vertices[g.indices[i]].position);
      quad.hi = glm::max(quad.hi, g.vertices[g.indices[i]].position);
    }
    EXPECT_EQ(block.lo, quad.lo);
    EXPECT_EQ(block.hi, quad.hi);
  }
  EXPECT_EQ(fine, 10u * 6u * 6u);
  EXPECT_EQ(g.indices.size(), fine + 12u);
  const Bounds b = BoundsOf(g);
  EXPECT_NEAR(b.hi.x - b.lo.x, 100.0f, 1e-3f);
  EXPECT_NEAR(b.hi.z - b.lo.z, 60.0f, 1e-3f);
  float lo = 9, hi = 0;
  for (const auto& v : g.vertices) lo = std::min(lo, v.colour.y), hi = std::max(hi, v.colour.y);
  EXPECT_GE(lo, 0.8f - 1e-4f);
  EXPECT_LE(hi, 1.2f + 1e-4f);
  EXPECT_GT(hi - lo, 0.1f) << "the colour wanders";
  EXPECT_NE(GeometryHash(plain), GeometryHash(grainy));
  MeshRenderer rebanded = Banded({{0, 0, 0}, {0, 0, 20}}, false), other = rebanded;
  other.bands[1].dash = 3.0f;
  EXPECT_NE(GeometryHash(rebanded), GeometryHash(other));
}

TEST(MeshBuilder, TrianglesKeepTheirPointsAndColoursAndDropDegenerateOnes) {
  MeshRenderer m;
  m.shape = Shape::Triangles;
  m.path = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},   // a face towards +z
            {0, 0, 0}, {1, 0, 0}, {2, 0, 0},   // a line: no face, dropped
            {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};  // a face towards +y
  m.colors = {Color{1, 0, 0, 1}, Color{1, 0, 0, 1}, Color{1, 0, 0, 1}, Color{}, Color{}, Color{},
              Color{0, 0, 1, 1}, Color{0, 0, 1, 1}, Color{0, 0, 1, 1}};
  const MeshData d = BuildMesh(m);
  ExpectWellFormed(d, "triangles");
  ASSERT_EQ(d.indices.size(), 6u);
  EXPECT_NEAR(d.vertices[0].normal.z, 1.0f, 1e-5f);
  EXPECT_NEAR(d.vertices[3].normal.y, 1.0f, 1e-5f);
  EXPECT_EQ(d.vertices[0].colour, Vec3(1, 0, 0));
  EXPECT_EQ(d.vertices[3].colour, Vec3(0, 0, 1));
  // Colours are part of the geometry: a recoloured point needs a new mesh.
  const std::uint64_t before = GeometryHash(m);
  m.colors[0] = Color{0, 1, 0, 1};
  EXPECT_NE(GeometryHash(m), before);
  // Without a colour for every point the shape's own colour covers it all.
  m.colors.pop_back();
  EXPECT_EQ(BuildMesh(m).vertices[0].colour, Vec3(1.0f));
}
