#include "desktop/model/map_projection.h"

#include <gtest/gtest.h>

#include "desktop/model/view_math.h"

using namespace zv;
using namespace zv::desktop;

namespace {

// Where the map pass draws a world point, in window pixels of `rect` (y down).
Vec2 WhereTheMapPassDraws(const MapProjection& m, Vec3 world) {
  const glm::mat4 vp = TopDownViewProjection(m.centre, m.radius, m.rect.w / m.rect.h);
  const glm::vec4 c = vp * glm::vec4(world, 1.0f);
  const float nx = c.x / c.w, ny = c.y / c.w;
  return Vec2(m.rect.x + (nx * 0.5f + 0.5f) * m.rect.w, m.rect.y + (0.5f - ny * 0.5f) * m.rect.h);
}

}  // namespace

// An icon painted over the map sits where the map pass drew the ground under it, on square and wide
// maps, around any centre; north is up and +x is to the right.
TEST(MapProjection, IconsLandWhereTheMapPassDrawsTheGround) {
  struct Case {
    const char* name;
    MapProjection map;
  };
  const Case cases[] = {
      {"square at the origin", {{0, 0, 0}, 120, {24, 86, 232, 232}}},
      {"square off-centre, 1.5x window", {{350, 4, -1200}, 120, {36, 129, 348, 348}}},
      {"wide", {{-40, 0, 75}, 60, {100, 50, 400, 200}}},
      {"tall", {{10, 0, 10}, 80, {0, 0, 150, 300}}},
  };
  const Vec3 offsets[] = {{0, 0, 0}, {30, 0, 0}, {0, 0, 45}, {-70, 2, -20}, {119, 0, 119}, {300, 0, -10}};
  for (const Case& c : cases) {
    for (const Vec3& d : offsets) {
      const Vec3 p = c.map.centre + d;
      const Vec2 icon = c.map.ToScreen(p), ground = WhereTheMapPassDraws(c.map, p);
      EXPECT_NEAR(icon.x, ground.x, 0.01f) << c.name << " offset " << d.x << "," << d.z;
      EXPECT_NEAR(icon.y, ground.y, 0.01f) << c.name << " offset " << d.x << "," << d.z;
    }
    const Vec2 mid = c.map.ToScreen(c.map.centre);
    EXPECT_GT(c.map.ToScreen(c.map.centre + Vec3(10, 0, 0)).x, mid.x) << c.name << ": +x is to the right";
    EXPECT_LT(c.map.ToScreen(c.map.centre + Vec3(0, 0, 10)).y, mid.y) << c.name << ": north is up";
  }
}

TEST(MapProjection, RadiusReachesTheNearerEdges) {
  const MapProjection square{{5, 0, 5}, 100, {0, 0, 200, 200}};
  EXPECT_FLOAT_EQ(square.MetresPerPixel(), 1.0f);
  EXPECT_TRUE(square.Inside(square.ToScreen({104, 0, 5})));
  EXPECT_FALSE(square.Inside(square.ToScreen({106, 0, 5})));
  const MapProjection wide{{0, 0, 0}, 50, {0, 0, 400, 100}};
  EXPECT_FLOAT_EQ(wide.MetresPerPixel(), 1.0f);  // the height decides; the width shows more
  EXPECT_TRUE(wide.Inside(wide.ToScreen({190, 0, 0})));
  const MapProjection empty{{0, 0, 0}, 50, {10, 10, 0, 0}};
  EXPECT_EQ(empty.ToScreen({30, 0, 30}), Vec2(10, 10)) << "a collapsed map puts everything in its middle";
}

// A far-off gate is held at the rim in its own direction; one on the map stays where it is.
TEST(MapProjection, ClampToRimKeepsTheDirection) {
  const MapProjection m{{0, 0, 0}, 100, {0, 0, 200, 200}};
  struct Case {
    Vec2 in, out;
  };
  const Case cases[] = {
      {{150, 100}, {150, 100}},  // inside: unchanged
      {{500, 100}, {190, 100}},  // due east, 10 px margin
      {{100, -300}, {100, 10}},  // due north
      {{400, 400}, {190, 190}},  // south-east corner
      {{-200, 50}, {10, 100 - 50.0f * 90.0f / 300.0f}},
  };
  for (const Case& c : cases) {
    const Vec2 got = m.ClampToRim(c.in, 10);
    EXPECT_NEAR(got.x, c.out.x, 1e-3f) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(got.y, c.out.y, 1e-3f) << c.in.x << "," << c.in.y;
    EXPECT_TRUE(m.Inside(got, 9.99f));
  }
}

TEST(MapProjection, SnapToPixelsCoversTheRectangle) {
  const ScreenRect r = SnapToPixels({24.6f, 85.2f, 231.0f, 230.5f});
  EXPECT_EQ(r.x, 24.0f);
  EXPECT_EQ(r.y, 85.0f);
  EXPECT_EQ(r.w, 232.0f);  // to 255.6 -> 256
  EXPECT_EQ(r.h, 231.0f);  // to 315.7 -> 316
}

// The part of the kept map picture shown for a moved centre puts each world point within half a pixel
// of where the window's map (and its icons) put it; once the centre leaves the slack, the picture must
// be drawn again.
TEST(MapProjection, PartOfTheKeptPictureLinesUpWithTheIcons) {
  struct Case {
    const char* name;
    glm::ivec2 view;
    float radius;
  };
  const Case cases[] = {{"square", {232, 232}, 120}, {"wide", {300, 200}, 60}, {"tall", {150, 240}, 90}};
  for (const Case& c : cases) {
    const Vec3 origin(420, 3, -75);
    const float mpp = c.radius / (0.5f * static_cast<float>(std::min(c.view.x, c.view.y)));
    const MapPicture pic{origin, c.view, std::max(c.view.x, c.view.y) / 4, mpp};
    const glm::ivec2 size = pic.Size();
    const glm::mat4 vp =
        TopDownViewProjection(origin, pic.Radius(), static_cast<float>(size.x) / static_cast<float>(size.y));
    const Vec3 moves[] = {{0, 0, 0}, {7.3f, 0, -2.2f}, {-20, 0, 31}, {0.4f, 0, 0.4f}};
    for (const Vec3& move : moves) {
      const Vec3 centre = origin + move;
      glm::ivec2 offset;
      ASSERT_TRUE(pic.PartFor(centre, offset)) << c.name;
      const MapProjection map{centre, c.radius, {50, 80, static_cast<float>(c.view.x), static_cast<float>(c.view.y)}};
      for (const Vec3& d : {Vec3(0), Vec3(30, 0, 0), Vec3(0, 0, -45), Vec3(-50, 1, 20)}) {
        const Vec3 p = centre + d;
        // The picture's pixel of p, then where it lands on the window when the part at `offset` is
        // laid over the map rectangle (picture rows count up, window rows down).
        const glm::vec4 clip = vp * glm::vec4(p, 1.0f);
        const float px = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(size.x);
        const float py = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(size.y);
        const Vec2 shown(map.rect.x + px - static_cast<float>(offset.x),
                         map.rect.y + map.rect.h - (py - static_cast<float>(offset.y)));
        const Vec2 icon = map.ToScreen(p);
        EXPECT_NEAR(shown.x, icon.x, 0.5f + 1e-3f) << c.name << " move " << move.x << "," << move.z;
        EXPECT_NEAR(shown.y, icon.y, 0.5f + 1e-3f) << c.name << " move " << move.x << "," << move.z;
      }
    }
    glm::ivec2 offset;
    EXPECT_FALSE(pic.PartFor(origin + Vec3(mpp * static_cast<float>(pic.pad + 1), 0, 0), offset))
        << c.name << ": past the slack eastwards";
    EXPECT_FALSE(pic.PartFor(origin - Vec3(0, 0, mpp * static_cast<float>(pic.pad + 1)), offset))
        << c.name << ": past the slack southwards";
    EXPECT_TRUE(pic.PartFor(origin + Vec3(mpp * static_cast<float>(pic.pad), 0, 0), offset)) << c.name;
  }
}
