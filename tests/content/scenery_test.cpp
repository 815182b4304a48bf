#include "content/scenery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "content/track_builder.h"
#include "content/track_look.h"
#include "content/track_looks.h"
#include "platform/engine/engine.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/track.h"

namespace zv {
namespace {

TrackLooks Shipped() { return LoadTrackLooks(std::filesystem::path(ZV_DATA_DIR) / "looks" / "tracks.json"); }

// Distance from p to the polyline, worked out here on the road's own fine samples.
float ToLine(const std::vector<Vec3>& line, bool loop, Vec2 p) {
  float best = 1e9f;
  const std::size_t n = line.size();
  for (std::size_t i = 0; i + (loop ? 0 : 1) < n; ++i) {
    const Vec2 a(line[i].x, line[i].z), b(line[(i + 1) % n].x, line[(i + 1) % n].z);
    const Vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
    best = std::min(best, glm::length(p - (a + ab * t)));
  }
  return best;
}

// Every raced track's look places its groups (most of what each asks for), and nothing it places
// stands on any part of the road or its verges: every point of a thing's footprint is checked.
TEST(Scenery, EveryTracksThingsStandClearOfTheRoad) {
  const TrackLooks looks = Shipped();
  for (int level : kRacedLevels) {
    const std::string file = TrackFileForLevel(level);
    const TrackLook* look = looks.For(file);
    ASSERT_NE(look, nullptr) << file;
    TrackGeometry g;
    const TrackDef def = LoadTrack(TracksDir() / file, &g);
    std::vector<Vec3> shape;  // the road's shape as the builder samples it
    for (float u = 0; u < g.length - 2.0f; u += 4.0f) shape.push_back(g.At(u));
    const Terrain terrain(shape, def.width, def.loop);
    const std::vector<SceneryThing> things = PlaceScenery(look->scenery, terrain, 7);
    const float edge = 0.5f * def.width + 3.0f;  // walls, kerbs and verges
    for (const SceneryGroup& group : look->scenery) {
      const auto placed = std::count_if(things.begin(), things.end(), [&](const SceneryThing& t) { return t.kind == group.kind; });
      EXPECT_GE(placed, group.count / 2) << file << ": " << group.kind;
    }
    for (const SceneryThing& t : things) {
      const float h = glm::radians(t.heading);
      const Vec2 z(std::sin(h), std::cos(h)), x(z.y, -z.x);
      const bool round = t.kind == "tree" || t.kind == "pine" || t.kind == "bush" || t.kind == "rock" ||
                         t.kind == "cliff" || t.kind == "cactus" || t.kind == "tyres" || t.kind == "water";  // else square to the road
      for (float a = -0.5f; a <= 0.5f; a += 0.125f)
        for (float b = -0.5f; b <= 0.5f; b += 0.125f) {
          // Round things turn at random: their whole circle counts.
          const Vec2 p = Vec2(t.position.x, t.position.z) +
                         (round ? Vec2(std::hypot(t.size.x, t.size.z) * a, std::hypot(t.size.x, t.size.z) * b) * 0.7071f
                                : x * (t.size.x * a) + z * (t.size.z * b));
          ASSERT_GE(ToLine(g.line, def.loop, p), edge + 1.0f)
              << file << ": a " << t.kind << " at " << t.position.x << ", " << t.position.z;
        }
      EXPECT_GE(t.position.y, terrain.base() - 0.01f) << file << ": " << t.kind;
    }
  }
}

TEST(Scenery, TheSameSeedLaysTheSameThings) {
  const TrackLooks looks = Shipped();
  const std::string file = TrackFileForLevel(0);
  TrackGeometry g;
  const TrackDef def = LoadTrack(TracksDir() / file, &g);
  const Terrain terrain(g.line, def.width, def.loop);
  const auto a = PlaceScenery(looks.For(file)->scenery, terrain, 3), b = PlaceScenery(looks.For(file)->scenery, terrain, 3);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
}

// However many things a track holds, its scenery is a handful of merged meshes (a software renderer
// pays per draw), and the things the track file placed get no meshes of their own.
TEST(Scenery, ADressedTrackDrawsItsSceneryInAFewMeshes) {
  const TrackLooks looks = Shipped();
  for (int level : {1, 5, 19}) {
    Engine engine;
    const std::string file = TrackFileForLevel(level);
    engine.LoadSceneNow(engine.RegisterScene("Track", [&](Scene& s) {
      SceneObject* o = s.CreateObject("Level");
      BuildTrack(s, *o, TrackForLevel(level));
      DressLevel(*o, looks.For(file));
    }));
    SceneObject* level0 = engine.FindObjectsOfType<TrackSurface>().at(0)->owner();
    int merged = 0, underHints = 0;
    level0->Walk([&](SceneObject& o) {
      for (MeshRenderer* m : o.GetComponents<MeshRenderer>()) {
        if (m->shape == MeshRenderer::Shape::Triangles) ++merged;
        for (SceneObject* p = o.parent(); p; p = p->parent())
          if (p->name == "Scenery") ++underHints;
      }
      return true;
    });
    EXPECT_GE(merged, 3) << file;  // things, their high-tier detail, the backdrop
    EXPECT_LE(merged, 4) << file;
    EXPECT_EQ(underHints, 0) << file;
  }
}

}  // namespace
}  // namespace zv
