#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>

#include "content/gameplay_parts.h"
#include "content/track_builder.h"
#include "platform/log/log.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {

constexpr float kPlayerSlot = 12.0f;     // the player's grid slot, metres after the start line
constexpr float kRankSpacing = 8.0f;     // standings waypoints
constexpr float kPathSpacing = 5.0f;     // AI line points
constexpr float kShapeSpacing = 4.0f;    // road shape and surface samples
constexpr float kBarrierSpacing = 3.0f;
constexpr float kBarrierGap = 0.4f;      // wall beyond the road's edge
constexpr float kGateDepth = 3.0f;       // trigger boxes, along the road
constexpr float kPickupSize = 2.5f;
constexpr float kLoopRunout = 300.0f;    // circuits: AI line beyond the finish (at most 45 % of a lap)
constexpr float kRoadEndStop = 12.0f;    // point-to-point: the AI line ends this far before the end wall

struct LevelFile {
  int level;
  const char* file;
};
constexpr LevelFile kLevelFiles[] = {
    {0, "harbour_oval.json"},  {1, "pine_ridge.json"},    {2, "canyon_sprint.json"}, {3, "twin_lakes.json"},
    {4, "coastal_esses.json"}, {5, "summit_climb.json"},  {19, "grand_circuit.json"},
};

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

SceneryKind KindOf(const std::string& name) {
  for (const SceneryKind& k : kKinds)
    if (name == k.kind) return k;
  return SceneryKind{"", {2.0f, 2.0f, 2.0f}, 0x9E9E9E};
}

SceneObject* Child(SceneObject& parent, const std::string& name, Vec3 pos, float heading = 0.0f) {
  SceneObject* o = parent.CreateChild(name);
  o->SetPosition(pos);
  o->SetRotation(EulerDeg(0.0f, heading));
  return o;
}

std::uint32_t Shade(std::uint32_t rgb, float f) {
  auto ch = [&](int shift) {
    const float c = static_cast<float>((rgb >> shift) & 0xFF) * f;
    return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 255.0f)) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// A gate across the road: a trigger box as wide as the road and the walls.
void AddGate(SceneObject& o, const TrackDef& def, const char* kind, std::uint32_t colour) {
  auto* box = o.AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = Vec3(def.width + 2.0f * kBarrierGap + 1.0f, 5.0f, kGateDepth);
  auto* hint = o.AddComponent<MeshHint>();
  hint->kind = kind;
  hint->size = box->size;
  hint->colour = colour;
}

std::vector<Vec3> Samples(const TrackGeometry& g, float from, float to, float spacing) {
  std::vector<Vec3> out;
  const int n = std::max(1, static_cast<int>(std::round((to - from) / spacing)));
  for (int i = 0; i <= n; ++i) out.push_back(g.At(from + (to - from) * static_cast<float>(i) / static_cast<float>(n)));
  return out;
}

float DistanceToRoad(const std::vector<Vec3>& line, Vec2 p) {
  float best = 1e18f;
  for (const Vec3& q : line) best = std::min(best, (q.x - p.x) * (q.x - p.x) + (q.z - p.y) * (q.z - p.y));
  return std::sqrt(best);
}

void BuildScenery(SceneObject& level, const TrackDef& def, const TrackGeometry& g, const std::vector<Vec3>& shape) {
  SceneObject* root = level.CreateChild("Scenery");
  std::mt19937 rng(def.scenery.seed);
  const float half = 0.5f * def.width;
  int made = 0;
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
      if (DistanceToRoad(shape, Vec2(p.x, p.z)) < half + 4.0f + footprint) continue;
      SceneObject* o = Child(*root, std::string(k.kind[0] ? k.kind : "object") + " " + std::to_string(made++), p,
                             Unit(rng) * 360.0f);
      auto* hint = o->AddComponent<MeshHint>();
      hint->kind = k.kind[0] ? k.kind : def.scenery.kinds.front();
      hint->size = size;
      hint->colour = Shade(k.colour, 0.85f + 0.3f * Unit(rng));
      break;
    }
  }
  if (def.loop) {
    // A grandstand beside the start/finish line.
    const SceneryKind k = KindOf("stand");
    SceneObject* o = Child(*root, "Grandstand", g.Beside(0.0f, -(half + 12.0f)), g.HeadingAt(0.0f) + 90.0f);
    auto* hint = o->AddComponent<MeshHint>();
    hint->kind = k.kind;
    hint->size = k.size;
    hint->colour = k.colour;
  }
}

void BuildBarriers(SceneObject& level, const TrackDef& def, const TrackGeometry& g) {
  SceneObject* root = level.CreateChild("Barriers");
  const float off = 0.5f * def.width + kBarrierGap;
  auto side = [&](float offset) {
    std::vector<Vec2> pts;
    const float end = g.length;
    const int n = std::max(4, static_cast<int>(std::round(end / kBarrierSpacing)));
    const int count = def.loop ? n : n + 1;
    for (int i = 0; i < count; ++i) {
      const Vec3 p = g.Beside(end * static_cast<float>(i) / static_cast<float>(n), offset);
      pts.emplace_back(p.x, p.z);
    }
    return pts;
  };
  auto wall = [&](const std::string& name, std::vector<Vec2> pts) {
    SceneObject* o = Child(*root, name, Vec3(0.0f));
    auto* chain = o->AddComponent<ChainCollider>();
    chain->points = std::move(pts);
    chain->loop = true;
    chain->friction = 0.1f;
    chain->restitution = 0.2f;
    auto* hint = o->AddComponent<MeshHint>();
    hint->kind = "barrier";
    hint->size = Vec3(0.5f, 1.0f, 0.0f);
    hint->colour = 0xD32F2F;
  };
  // Walls block on their right-hand side: the left wall runs along the road, the right one against it.
  std::vector<Vec2> left = side(-off);
  std::vector<Vec2> right = side(off);
  std::reverse(right.begin(), right.end());
  if (def.loop) {
    wall("Barrier Left", std::move(left));
    wall("Barrier Right", std::move(right));
  } else {
    // One closed wall: along the left side, across the end, back along the right, across the start.
    left.insert(left.end(), right.begin(), right.end());
    wall("Barrier", std::move(left));
  }
}

}  // namespace

std::filesystem::path TracksDir() { return std::filesystem::path(ZV_DATA_DIR) / "tracks"; }

std::string TrackFileForLevel(int level) {
  for (const LevelFile& f : kLevelFiles)
    if (f.level == level) return f.file;
  return "";
}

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

namespace {

struct LoadedTrack {
  TrackDef def;
  TrackGeometry geometry;
};

// Parsed and laid out once per thread: every race scene load builds all level objects.
const LoadedTrack& LoadedForLevel(int level) {
  std::string file = TrackFileForLevel(level);
  if (file.empty()) file = TrackFileForLevel(0);
  const std::filesystem::path path = TracksDir() / file;
  static thread_local std::map<std::string, LoadedTrack> cache;
  if (auto it = cache.find(path.string()); it != cache.end()) return it->second;
  LoadedTrack t;
  try {
    t.def = LoadTrack(path);
  } catch (const std::exception& e) {
    log::Error("track for level ", level, ": ", e.what(), "; racing a plain oval instead");
    t.def = FallbackTrack();
  }
  t.geometry = BuildGeometry(t.def);
  return cache[path.string()] = std::move(t);
}

}  // namespace

TrackDef TrackForLevel(int level) { return LoadedForLevel(level).def; }

PhysicsWorld* EnsurePhysicsWorld(Scene& scene) {
  SceneObject* root = scene.FindRoot("Physics");
  if (!root) root = scene.CreateObject("Physics");
  if (auto* w = root->GetComponent<PhysicsWorld>()) return w;
  return root->AddComponent<PhysicsWorld>();
}

namespace {

void LayTrack(SceneObject& level, const TrackDef& def, const TrackGeometry& g, bool scenery) {
  const float race = g.raceLength;
  const float roadEnd = g.length;
  const std::vector<Vec3> shape =
      def.loop ? Samples(g, 0.0f, g.length - kShapeSpacing, kShapeSpacing) : Samples(g, 0.0f, roadEnd, kShapeSpacing);

  auto* surface = level.AddComponent<TrackSurface>();
  surface->line = shape;
  surface->loop = def.loop;

  SceneObject* road = Child(level, "Road", Vec3(0.0f));
  auto* ts = road->AddComponent<TrackShape>();
  ts->trackName = def.name;
  ts->centerLine = shape;
  ts->width = def.width;
  ts->loop = def.loop;
  ts->barriers = def.barriers;
  ts->raceLength = race;
  ts->timeLimit = TimeLimit(def, g);

  // The AI line: from behind the grid, over the finish line, into the run-out.
  SceneObject* wp = Child(level, "Waypoints Container", Vec3(0.0f));
  auto* path = wp->AddComponent<WaypointPath>();
  path->closedLoop = false;
  path->width = def.width;
  const float pathEnd = def.loop ? g.length + std::min(kLoopRunout, 0.45f * g.length) : roadEnd - kRoadEndStop;
  {
    const std::vector<Vec3> pts = Samples(g, 4.0f, pathEnd, kPathSpacing);
    for (std::size_t i = 0; i < pts.size(); ++i) Child(*wp, "Waypoint " + std::to_string(i), pts[i]);
  }

  // The grid: two staggered columns of AI cars, the player behind them in the middle.
  SceneObject* grid = Child(level, "Transforms", Vec3(0.0f));
  const float col = 0.5f * def.columnGap;
  const struct {
    float u, lane;
  } slots[5] = {{kPlayerSlot + def.rowGap * 2.25f, -col}, {kPlayerSlot + def.rowGap * 1.75f, col},
                {kPlayerSlot + def.rowGap * 1.25f, -col}, {kPlayerSlot + def.rowGap * 0.75f, col},
                {kPlayerSlot, 0.0f}};
  for (int i = 0; i < 5; ++i)
    Child(*grid, "Spawn " + std::to_string(i), g.Beside(slots[i].u, slots[i].lane), g.HeadingAt(slots[i].u));

  // The standings line, flat (see track_builder.h).
  SceneObject* rank = Child(level, "Rank Waypoints", Vec3(0.0f));
  {
    std::vector<Vec3> pts = Samples(g, 4.0f, race, kRankSpacing);
    for (std::size_t i = 0; i < pts.size(); ++i)
      Child(*rank, "Rank " + std::to_string(i), Vec3(pts[i].x, 0.0f, pts[i].z));
  }

  SceneObject* cps = Child(level, "CheckPoints", Vec3(0.0f));
  for (std::size_t i = 0; i < def.checkpoints.size(); ++i) {
    const float u = def.checkpoints[i] * race;
    SceneObject* c = Child(*cps, "CheckPoint " + std::to_string(i), g.At(u), g.HeadingAt(u));
    AddGate(*c, def, "gate", 0x1E88E5);
  }

  SceneObject* finish = Child(level, "Finish Line", g.At(race), g.HeadingAt(race));
  AddGate(*finish, def, "finish", 0xFFFFFF);

  SceneObject* pickups = Child(level, "Pickups", Vec3(0.0f));
  for (std::size_t i = 0; i < def.nos.size(); ++i) {
    const float u = def.nos[i].at * race;
    SceneObject* n = Child(*pickups, "NOS " + std::to_string(i), g.Beside(u, def.nos[i].offset), g.HeadingAt(u));
    n->tag = "NOS";
    auto* box = n->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = Vec3(kPickupSize, 1.5f, kPickupSize);
    auto* hint = n->AddComponent<MeshHint>();
    hint->kind = "nos";
    hint->size = box->size;
    hint->colour = 0x00E5FF;
  }

  if (def.barriers) BuildBarriers(level, def, g);
  if (scenery) BuildScenery(level, def, g, shape);
}

}  // namespace

void BuildTrack(Scene& /*scene*/, SceneObject& level, const TrackDef& def, bool scenery) {
  LayTrack(level, def, BuildGeometry(def), scenery);
}

void BuildTrackLevels(Scene& scene, const std::vector<SceneObject*>& levels) {
  EnsurePhysicsWorld(scene);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (!levels[i]) continue;
    const int level = static_cast<int>(i);
    const bool raced = !TrackFileForLevel(level).empty();
    // Placeholder levels: a copy of level 0's road, without its scenery.
    const LoadedTrack& t = LoadedForLevel(level);
    LayTrack(*levels[i], t.def, t.geometry, raced);
  }
}

void BuildTrackLevels(GamePlayBuild& b) { BuildTrackLevels(b.scene, b.levels); }

}  // namespace zv
