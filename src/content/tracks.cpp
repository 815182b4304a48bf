#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>

#include "content/gameplay_parts.h"
#include "content/levels.h"
#include "content/track_builder.h"
#include "core/object_names.h"
#include "core/tags.h"
#include "platform/log/log.h"
#include "platform/paths.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {

constexpr float kPlayerSlot = 12.0f;     // the player's grid slot, metres after the start line
constexpr float kRankSpacing = 8.0f;     // standings waypoints (tight enough for a hairpin's inside)
constexpr float kPathSpacing = 5.0f;     // AI line points
constexpr float kShapeSpacing = 4.0f;    // road shape and surface samples
constexpr float kBarrierSpacing = 3.0f;
constexpr float kBarrierGap = 0.4f;      // wall beyond the road's edge
constexpr float kGateDepth = 3.0f;       // trigger boxes, along the road
constexpr float kPickupSize = 2.5f;
constexpr float kLoopRunout = 300.0f;    // circuits: AI line beyond the finish (at most 45 % of a lap)
constexpr float kGridWallBehind = 5.5f;  // circuits: the one-way wall behind the grid, metres behind the player's slot
constexpr float kRoadEndStop = 12.0f;    // point-to-point: the AI line ends this far before the end wall
constexpr float kPlaceholderCoarse = 2.0f;  // placeholder levels: lines this many times coarser

// Uniform [0, 1) from a 32-bit generator, the same on every standard library.
float Unit(std::mt19937& rng) { return static_cast<float>(rng() >> 8) / static_cast<float>(1u << 24); }

struct SceneryKind {
  const char* kind;
  Vec3 size;
  std::uint32_t colour;
};
constexpr SceneryKind kKinds[] = {
    {"tree", {3.0f, 7.0f, 3.0f}, 0x2E7D32},     {"pine", {2.5f, 10.0f, 2.5f}, 0x1B5E20},
    {"rock", {3.0f, 2.0f, 3.0f}, 0x757575},     {"building", {12.0f, 10.0f, 12.0f}, 0x90A4AE},
    {"stand", {30.0f, 8.0f, 8.0f}, 0xB0BEC5},   {"cactus", {1.0f, 4.0f, 1.0f}, 0x558B2F},
    {"light", {0.4f, 9.0f, 0.4f}, 0xFFF59D},    {"tyres", {1.5f, 0.8f, 1.5f}, 0x212121},
    {"house", {8.0f, 6.0f, 8.0f}, 0xD7CCC8},    {"crane", {3.0f, 25.0f, 3.0f}, 0xF9A825},
};

// The track files may name exactly these kinds, in this order.
constexpr bool SameKindsAsTheTrackFiles() {
  if (std::size(kKinds) != std::size(kSceneryKinds)) return false;
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    if (std::string_view(kKinds[i].kind) != kSceneryKinds[i]) return false;
  return true;
}
static_assert(SameKindsAsTheTrackFiles(), "every kind of scenery a track file may name needs its look here");

SceneryKind KindOf(const std::string& name) {
  for (const SceneryKind& k : kKinds)
    if (name == k.kind) return k;
  return SceneryKind{"object", {2.0f, 2.0f, 2.0f}, 0x9E9E9E};
}

std::uint32_t Shade(std::uint32_t rgb, float f) {
  auto ch = [&](int shift) {
    const float c = static_cast<float>((rgb >> shift) & 0xFF) * f;
    return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 255.0f)) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

Vec2 ToXz(const Vec3& p) { return Vec2(p.x, p.z); }

std::vector<Vec3> Samples(const TrackGeometry& g, float from, float to, float spacing) {
  std::vector<Vec3> out;
  const int n = std::max(1, static_cast<int>(std::round((to - from) / spacing)));
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) out.push_back(g.At(from + (to - from) * static_cast<float>(i) / static_cast<float>(n)));
  return out;
}

float DistanceToRoad(const std::vector<Vec3>& line, Vec2 p) {
  float best = 1e18f;
  for (const Vec3& q : line) best = std::min(best, (q.x - p.x) * (q.x - p.x) + (q.z - p.y) * (q.z - p.y));
  return std::sqrt(best);
}

// Everything a track puts into a level object, worked out once per track and thread; building a
// level object from it only creates the objects.
struct Pose {
  Vec3 p;
  float heading;
};
struct Furniture {
  std::string name, kind;
  Pose pose;
  Vec3 size;
  std::uint32_t colour;
};
struct Wall {
  std::string name;
  std::vector<Vec2> points;
  bool loop = true;  // a closed wall; an open one is a single one-sided run of points
};
struct TrackLayout {
  std::vector<Vec3> shape;  // road shape and surface
  float raceLength = 0;
  std::vector<Vec3> path, rank;
  Pose spawns[5];
  std::vector<Pose> checkpoints;
  Pose finish;
  std::vector<Pose> nos;
  std::vector<Wall> walls;
  std::vector<Furniture> scenery;
};

void LayScenery(TrackLayout& t, const TrackDef& def, const TrackGeometry& g) {
  std::mt19937 rng(def.scenery.seed);
  const float half = 0.5f * def.width;
  for (int i = 0; i < def.scenery.count; ++i) {
    const SceneryKind k = KindOf(def.scenery.kinds[static_cast<std::size_t>(rng() % def.scenery.kinds.size())]);
    const float scale = 0.7f + 0.6f * Unit(rng);
    const Vec3 size = k.size * scale;
    const float footprint = 0.5f * std::max(size.x, size.z);
    for (int attempt = 0; attempt < 10; ++attempt) {
      const float u = Unit(rng) * g.length;
      const float side = Unit(rng) < 0.5f ? -1.0f : 1.0f;
      const float off = side * (half + 5.0f + footprint + Unit(rng) * 35.0f);
      const Vec3 p = g.Beside(u, off);
      if (DistanceToRoad(t.shape, Vec2(p.x, p.z)) < half + 4.0f + footprint) continue;
      const float heading = Unit(rng) * 360.0f;
      t.scenery.push_back({std::string(k.kind) + " " + std::to_string(t.scenery.size()), k.kind, {p, heading}, size,
                           Shade(k.colour, 0.85f + 0.3f * Unit(rng))});
      break;
    }
  }
  if (def.loop) {
    // A grandstand beside the start/finish line.
    const SceneryKind k = KindOf("stand");
    t.scenery.push_back({"Grandstand", k.kind, {g.Beside(0.0f, -(half + 12.0f)), g.HeadingAt(0.0f) + 90.0f}, k.size,
                         k.colour});
  }
}

void LayWalls(TrackLayout& t, const TrackDef& def, const TrackGeometry& g) {
  const float off = 0.5f * def.width + kBarrierGap;
  auto side = [&](float offset) {
    std::vector<Vec2> pts;
    const int n = std::max(4, static_cast<int>(std::round(g.length / kBarrierSpacing)));
    const int count = def.loop ? n : n + 1;
    pts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const Vec3 p = g.Beside(g.length * static_cast<float>(i) / static_cast<float>(n), offset);
      pts.emplace_back(p.x, p.z);
    }
    return pts;
  };
  // Walls block on their right-hand side: the left wall runs along the road, the right one against it.
  std::vector<Vec2> left = side(-off);
  std::vector<Vec2> right = side(off);
  std::reverse(right.begin(), right.end());
  if (def.loop) {
    t.walls.push_back({"Barrier Left", std::move(left)});
    t.walls.push_back({"Barrier Right", std::move(right)});
    // On a circuit the finish line lies just behind the grid: a wall across the road between them, solid
    // only from the grid's side, keeps a car from backing over the line, while the cars coming round at
    // the end of the lap pass through it from behind. The only way to the line is round the track.
    const float u = kPlayerSlot - kGridWallBehind;
    t.walls.push_back({"Grid Wall", {ToXz(g.Beside(u, off + 1.0f)), ToXz(g.Beside(u, -off - 1.0f))}, false});
  } else {
    // One closed wall: along the left side, across the end, back along the right, across the start.
    left.insert(left.end(), right.begin(), right.end());
    t.walls.push_back({"Barrier", std::move(left)});
  }
}

TrackLayout Lay(const TrackDef& def, const TrackGeometry& g, bool scenery, float coarse) {
  TrackLayout t;
  t.raceLength = g.raceLength;
  t.shape = def.loop ? Samples(g, 0.0f, g.length - kShapeSpacing, kShapeSpacing) : Samples(g, 0.0f, g.length, kShapeSpacing);
  // The AI line: from behind the grid, over the finish line, into the run-out.
  const float pathEnd = def.loop ? g.length + std::min(kLoopRunout, 0.45f * g.length) : g.length - kRoadEndStop;
  t.path = Samples(g, 4.0f, pathEnd, kPathSpacing * coarse);
  // The grid: two staggered columns of AI cars, the player behind them in the middle.
  const float col = 0.5f * def.columnGap;
  const float slotU[5] = {kPlayerSlot + def.rowGap * 2.25f, kPlayerSlot + def.rowGap * 1.75f,
                          kPlayerSlot + def.rowGap * 1.25f, kPlayerSlot + def.rowGap * 0.75f, kPlayerSlot};
  const float slotLane[5] = {-col, col, -col, col, 0.0f};
  for (int i = 0; i < 5; ++i) t.spawns[i] = {g.Beside(slotU[i], slotLane[i]), g.HeadingAt(slotU[i])};
  // The standings line, flat (see track_builder.h). It starts behind the grid, shifted so that no car on
  // the grid stands on one of its waypoints: a car resting on a waypoint would step on and back
  // every frame.
  const float rankStep = kRankSpacing * coarse;
  float rankStart = 3.0f, bestGap = -1.0f;
  for (float r0 = 3.0f; r0 <= 3.0f + rankStep; r0 += 0.25f) {
    float gap = 1e9f;
    for (float u : slotU) gap = std::min(gap, std::abs(std::remainder(u - r0, rankStep)));
    if (gap > bestGap + 1e-3f) {
      bestGap = gap;
      rankStart = r0;
    }
  }
  const int rankCount = std::max(1, static_cast<int>(std::floor((g.raceLength - rankStart - 1.0f) / rankStep)) + 1);
  for (int i = 0; i < rankCount; ++i) t.rank.push_back(g.At(rankStart + rankStep * static_cast<float>(i)));
  t.rank.push_back(g.At(g.raceLength));  // the last one on the finish line
  for (Vec3& p : t.rank) p.y = 0.0f;
  for (float c : def.checkpoints) {
    const float u = c * g.raceLength;
    t.checkpoints.push_back({g.At(u), g.HeadingAt(u)});
  }
  t.finish = {g.At(g.raceLength), g.HeadingAt(g.raceLength)};
  for (const TrackNos& n : def.nos) {
    const float u = n.at * g.raceLength;
    t.nos.push_back({g.Beside(u, n.offset), g.HeadingAt(u)});
  }
  if (def.barriers) LayWalls(t, def, g);
  if (scenery) LayScenery(t, def, g);
  return t;
}

SceneObject* Child(SceneObject& parent, const std::string& name, const Pose& pose) {
  SceneObject* o = parent.CreateChild(name);
  o->SetPosition(pose.p);
  o->SetRotation(EulerDeg(0.0f, pose.heading));
  return o;
}
SceneObject* Child(SceneObject& parent, const std::string& name) { return Child(parent, name, Pose{Vec3(0.0f), 0.0f}); }

MeshHint* Hint(SceneObject& o, const std::string& kind, Vec3 size, std::uint32_t colour) {
  auto* hint = o.AddComponent<MeshHint>();
  hint->kind = kind;
  hint->size = size;
  hint->colour = colour;
  return hint;
}

// A gate across the road: a trigger box as wide as the road and the walls.
void Gate(SceneObject& o, const TrackDef& def, const char* kind, std::uint32_t colour) {
  auto* box = o.AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = Vec3(def.width + 2.0f * kBarrierGap + 1.0f, 5.0f, kGateDepth);
  Hint(o, kind, box->size, colour);
}

void Materialize(SceneObject& level, const TrackDef& def, const TrackLayout& t) {
  auto* surface = level.AddComponent<TrackSurface>();
  surface->line = t.shape;
  surface->loop = def.loop;

  auto* ts = Child(level, names::kRoad)->AddComponent<TrackShape>();
  ts->trackName = def.name;
  ts->centerLine = t.shape;
  ts->width = def.width;
  ts->loop = def.loop;
  ts->barriers = def.barriers;
  ts->raceLength = t.raceLength;

  SceneObject* wp = Child(level, names::kWaypoints);
  auto* path = wp->AddComponent<WaypointPath>();
  path->closedLoop = false;
  path->width = def.width;
  for (std::size_t i = 0; i < t.path.size(); ++i) Child(*wp, "Waypoint " + std::to_string(i), {t.path[i], 0.0f});

  SceneObject* grid = Child(level, names::kSpawnPoints);
  for (int i = 0; i < 5; ++i) Child(*grid, "Spawn " + std::to_string(i), t.spawns[i]);

  SceneObject* rank = Child(level, names::kRankWaypoints);
  for (std::size_t i = 0; i < t.rank.size(); ++i) Child(*rank, "Rank " + std::to_string(i), {t.rank[i], 0.0f});

  SceneObject* cps = Child(level, names::kCheckPoints);
  for (std::size_t i = 0; i < t.checkpoints.size(); ++i)
    Gate(*Child(*cps, "CheckPoint " + std::to_string(i), t.checkpoints[i]), def, "gate", 0x1E88E5);

  Gate(*Child(level, names::kFinishLine, t.finish), def, "finish", 0xFFFFFF);

  SceneObject* pickups = Child(level, "Pickups");
  for (std::size_t i = 0; i < t.nos.size(); ++i) {
    SceneObject* n = Child(*pickups, "NOS " + std::to_string(i), t.nos[i]);
    n->tag = tags::kBoostPickup;
    auto* box = n->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = Vec3(kPickupSize, 1.5f, kPickupSize);
    Hint(*n, "nos", box->size, 0x00E5FF);
  }

  if (!t.walls.empty()) {
    SceneObject* walls = Child(level, "Barriers");
    for (const Wall& w : t.walls) {
      SceneObject* o = Child(*walls, w.name);
      o->SetPosition(Vec3(0.0f));  // the points are world positions
      o->SetRotation(QuatIdentity());
      auto* chain = o->AddComponent<ChainCollider>();
      chain->points = w.points;
      chain->loop = w.loop;
      // A car pressed along a wall scrubs speed: riding the barrier round a bend is slower than the line.
      chain->friction = 0.5f;
      chain->restitution = 0.2f;
      if (w.loop) Hint(*o, "barrier", Vec3(0.5f, 1.0f, 0.0f), 0xD32F2F);  // the grid's wall is not drawn
    }
  }

  if (!t.scenery.empty()) {
    SceneObject* root = Child(level, "Scenery");
    for (const Furniture& f : t.scenery) Hint(*Child(*root, f.name, f.pose), f.kind, f.size, f.colour);
  }
}

struct LoadedTrack {
  TrackDef def;
  TrackGeometry geometry;
  TrackLayout full;
  std::optional<TrackLayout> placeholder;  // laid out the first time a placeholder level is built

  const TrackLayout& Placeholder() {
    if (!placeholder) placeholder = Lay(def, geometry, false, kPlaceholderCoarse);
    return *placeholder;
  }
};

// Parsed and laid out once per thread, the first time a level object of that track is built.
LoadedTrack& LoadedForLevel(int level) {
  std::string file = TrackFileForLevel(level);
  if (file.empty()) file = TrackFileForLevel(0);
  const std::filesystem::path path = TracksDir() / file;
  static thread_local std::map<std::string, LoadedTrack> cache;
  if (auto it = cache.find(path.string()); it != cache.end()) return it->second;
  LoadedTrack t;
  try {
    t.def = LoadTrack(path, &t.geometry);
  } catch (const std::exception& e) {
    log::Error("track for level ", level, ": ", e.what(), "; racing a plain oval instead");
    t.def = FallbackTrack();
    t.geometry = BuildGeometry(t.def);
  }
  t.full = Lay(t.def, t.geometry, true, 1.0f);
  return cache[path.string()] = std::move(t);
}

}  // namespace

std::filesystem::path TracksDir() { return ContentRoot() / "tracks"; }

std::string TrackFileForLevel(int level) { return LevelsOrFallback().TrackFile(level); }

TrackDef FallbackTrack() {
  TrackDef d;
  d.file = "(built-in oval)";
  d.name = "Oval";
  d.loop = true;
  d.width = 14.0f;
  for (int i = 0; i < 16; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 16.0f;
    d.points.emplace_back(220.0f * std::sin(a), 0.0f, 120.0f * std::cos(a));
  }
  d.checkpoints = {0.25f, 0.5f, 0.75f};
  d.nos = {{0.3f, -2.0f}, {0.7f, 2.0f}};
  return d;
}

TrackDef TrackForLevel(int level) { return LoadedForLevel(level).def; }

PhysicsWorld* EnsurePhysicsWorld(Scene& scene) {
  SceneObject* root = scene.FindRoot("Physics");
  if (!root) root = scene.CreateObject("Physics");
  if (auto* w = root->GetComponent<PhysicsWorld>()) return w;
  return root->AddComponent<PhysicsWorld>();
}

void BuildTrack(Scene& /*scene*/, SceneObject& level, const TrackDef& def, bool scenery) {
  const TrackGeometry g = BuildGeometry(def);
  Materialize(level, def, Lay(def, g, scenery, 1.0f));
}

void BuildTrackLevel(Scene& scene, SceneObject& levelObject, int level) {
  EnsurePhysicsWorld(scene);
  LoadedTrack& t = LoadedForLevel(level);
  // Placeholder levels: level 0's road with coarser lines and no scenery.
  const bool raced = !TrackFileForLevel(level).empty();
  Materialize(levelObject, t.def, raced ? t.full : t.Placeholder());
}

void BuildTrackLevels(Scene& scene, const std::vector<SceneObject*>& levels) {
  EnsurePhysicsWorld(scene);
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i]) BuildTrackLevel(scene, *levels[i], static_cast<int>(i));
}

void BuildTrackLevel(GamePlayBuild& b, int level) {
  if (level < 0 || level >= static_cast<int>(b.levels.size()) || !b.levels[static_cast<std::size_t>(level)]) {
    EnsurePhysicsWorld(b.scene);
    return;
  }
  BuildTrackLevel(b.scene, *b.levels[static_cast<std::size_t>(level)], level);
}

}  // namespace zv
