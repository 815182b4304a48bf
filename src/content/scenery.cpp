#include "content/scenery.h"

#include <algorithm>
#include <cmath>
#include <random>
#include "platform/log/log.h"

#include "platform/engine/engine.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/track.h"

namespace zv {

namespace {

// Uniform [0, 1) from a 32-bit generator, the same on every standard library.
float Unit(std::mt19937& rng) { return static_cast<float>(rng() >> 8) / static_cast<float>(1u << 24); }

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 1e-9f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

struct KindLook {
  const char* kind;
  Vec3 size;
  std::uint32_t colour;
  bool alongRoad;  // stands square to the road (buildings, stands, fences), else turned at random
};
constexpr KindLook kKindLooks[] = {
    {"tree", {4.0f, 8.0f, 4.0f}, 0x3F7F2E, false},       {"pine", {3.2f, 11.0f, 3.2f}, 0x24562A, false},
    {"bush", {2.6f, 1.6f, 2.6f}, 0x4C7A32, false},       {"rock", {3.0f, 2.0f, 3.0f}, 0x7D776F, false},
    {"cliff", {18.0f, 30.0f, 14.0f}, 0xA0643C, false},   {"cactus", {1.0f, 4.5f, 1.0f}, 0x5B8C3A, false},
    {"house", {9.0f, 6.5f, 8.0f}, 0xE0D4C0, true},       {"tower", {16.0f, 34.0f, 16.0f}, 0x9AA6B2, true},
    {"warehouse", {30.0f, 9.0f, 16.0f}, 0x8D9AA6, true}, {"stand", {40.0f, 9.0f, 10.0f}, 0xB0BEC5, true},
    {"crane", {10.0f, 30.0f, 8.0f}, 0xF2A516, true},     {"container", {12.0f, 2.6f, 2.5f}, 0xC0392B, true},
    {"light", {0.4f, 9.0f, 0.4f}, 0x607D8B, true},       {"tyres", {1.5f, 0.9f, 1.5f}, 0x222222, false},
    {"water", {70.0f, 1.0f, 50.0f}, 0x2F6F9F, false},    {"fence", {0.3f, 1.3f, 12.0f}, 0x8D6E4F, true},
    {"building", {14.0f, 16.0f, 14.0f}, 0xA7B0B8, true}, {"hoarding", {0.3f, 2.4f, 10.0f}, 0x1E88E5, true},
};
static_assert(std::size(kKindLooks) == kSceneryGroupKinds.size(), "every kind a look may name has its size here");

const KindLook& LookOf(const std::string& kind) {
  for (const KindLook& k : kKindLooks)
    if (kind == k.kind) return k;
  return kKindLooks[3];  // a rock
}

// The four corners of a thing's footprint, and its middle.
std::array<Vec2, 5> Footprint(const SceneryThing& t) {
  const float h = glm::radians(t.heading);
  const Vec2 z(std::sin(h), std::cos(h)), x(z.y, -z.x);
  const Vec2 c(t.position.x, t.position.z);
  const Vec2 hx = x * (0.5f * t.size.x), hz = z * (0.5f * t.size.z);
  return {c + hx + hz, c + hx - hz, c - hx + hz, c - hx - hz, c};
}

float Reach(const SceneryThing& t) { return 0.5f * std::hypot(t.size.x, t.size.z); }

// Fences and hoardings run along the road, one after another.
bool RunsAlong(const std::string& kind) { return kind == "fence" || kind == "hoarding"; }

bool Big(const SceneryThing& t) { return Reach(t) > 3.0f && !RunsAlong(t.kind); }

// Whether every part of the thing stands clear of the road.
bool ClearOfRoad(const SceneryThing& t, const Terrain& terrain, float clearance) {
  const float need = terrain.edge() + clearance;
  if (!LookOf(t.kind).alongRoad) return terrain.ToRoad(t.position.x, t.position.z) >= need + Reach(t);
  for (const Vec2& p : Footprint(t))
    if (terrain.ToRoad(p.x, p.y) < need) return false;
  return true;
}

// Stands on the ground: on a bank it sinks to the lowest corner; water lies only on the flat.
bool Settle(SceneryThing& t, const Terrain& terrain) {
  float lo = 1e9f, hi = -1e9f;
  for (const Vec2& p : Footprint(t)) {
    const float y = terrain.Height(p.x, p.y);
    lo = std::min(lo, y), hi = std::max(hi, y);
  }
  if (t.kind == "water") {
    if (hi > terrain.base() + 0.3f) return false;
    t.position.y = terrain.base() + 0.25f;
    return true;
  }
  // Big flat-footed things do not go up steep banks.
  if (Big(t) && hi - lo > 0.25f * std::max(t.size.y, 4.0f)) return false;
  t.position.y = lo;
  return true;
}

std::uint32_t Hash(const std::string& s, std::uint32_t h) {
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

}  // namespace

// ---------------------------------------------------------------- terrain

Terrain::Terrain(std::vector<Vec3> line, float width, bool loop)
    : line_(std::move(line)), loop_(loop), edge_(0.5f * width + 3.0f) {
  if (line_.empty()) return;
  base_ = 1e9f, top_ = -1e9f;
  for (const Vec3& p : line_) base_ = std::min(base_, p.y), top_ = std::max(top_, p.y);
  base_ -= 0.3f;  // the ground plane lies just under the lowest point of the road
}

float Terrain::ToRoad(float x, float z) const {
  const std::size_t n = line_.size();
  if (n == 0) return 1e9f;
  if (n == 1) return std::hypot(line_[0].x - x, line_[0].z - z);
  float best = 1e9f;
  const Vec2 p(x, z);
  const std::size_t segs = loop_ ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    const Vec3& a = line_[i];
    const Vec3& b = line_[(i + 1) % n];
    // Cheap reject: a segment is a few metres long.
    const float dx = a.x - x, dz = a.z - z;
    if (dx * dx + dz * dz > (best + 30.0f) * (best + 30.0f)) continue;
    best = std::min(best, SegmentDistance(p, Vec2(a.x, a.z), Vec2(b.x, b.z)));
  }
  return best;
}

float Terrain::Height(float x, float z) const {
  float h = base_;
  if (top_ - base_ < 0.5f) return h;
  const std::size_t n = line_.size();
  const std::size_t segs = loop_ ? n : n - 1;
  const Vec2 p(x, z);
  for (std::size_t i = 0; i < segs; ++i) {
    const Vec3& a = line_[i];
    const Vec3& b = line_[(i + 1) % n];
    const float roadY = std::max(a.y, b.y);
    if (roadY <= h) continue;
    const float reach = edge_ + (roadY - h) / kBankFall;
    const float dx = a.x - x, dz = a.z - z;
    if (dx * dx + dz * dz > (reach + 10.0f) * (reach + 10.0f)) continue;
    const float d = SegmentDistance(p, Vec2(a.x, a.z), Vec2(b.x, b.z));
    const float y = 0.5f * (a.y + b.y) - std::max(0.0f, d - edge_) * kBankFall;
    h = std::max(h, y);
  }
  return h;
}

Vec2 Terrain::Direction(std::size_t i) const {
  const std::size_t n = line_.size();
  if (n < 2) return Vec2(0, 1);
  const std::size_t a = i == 0 ? (loop_ ? n - 1 : 0) : i - 1;
  const std::size_t b = i + 1 >= n ? (loop_ ? 0 : n - 1) : i + 1;
  Vec2 d(line_[b].x - line_[a].x, line_[b].z - line_[a].z);
  const float l = glm::length(d);
  return l > 1e-6f ? d / l : Vec2(0, 1);
}

// ---------------------------------------------------------------- placement

Vec3 SceneryKindSize(const std::string& kind) { return LookOf(kind).size; }
std::uint32_t SceneryKindColour(const std::string& kind) { return LookOf(kind).colour; }

std::vector<SceneryThing> PlaceScenery(const std::vector<SceneryGroup>& groups, const Terrain& terrain,
                                       std::uint32_t seed) {
  std::vector<SceneryThing> out;
  const std::size_t n = terrain.line().size();
  if (n < 2) return out;
  std::vector<std::size_t> big;  // indices into out
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const SceneryGroup& g = groups[gi];
    const KindLook& k = LookOf(g.kind);
    std::mt19937 rng(Hash(g.kind, seed * 2654435761u + static_cast<std::uint32_t>(gi)));
    const bool fence = RunsAlong(g.kind);
    for (int i = 0; i < g.count; ++i) {
      for (int attempt = 0; attempt < 12; ++attempt) {
        SceneryThing t;
        t.kind = g.kind;
        const float scale = g.scaleLo + (g.scaleHi - g.scaleLo) * Unit(rng);
        t.size = (g.size.x > 0 ? g.size : k.size) * scale;
        if (g.kind == "tree" || g.kind == "pine" || g.kind == "cactus") t.size.x = t.size.z = t.size.x * (0.8f + 0.4f * Unit(rng));
        t.colour = g.colours.empty() ? k.colour : g.colours[rng() % g.colours.size()];
        t.snow = g.snow;
        // Fences run evenly along the road; the rest anywhere.
        const float at = fence ? (static_cast<float>(i) + 0.5f) / static_cast<float>(std::max(1, g.count)) : Unit(rng);
        const float fi = at * static_cast<float>(terrain.loop() ? n : n - 1);
        t.along = std::min(n - 1, static_cast<std::size_t>(fi));
        const std::size_t next = (t.along + 1) % n;
        const float f = fi - static_cast<float>(t.along);
        const Vec3& a = terrain.line()[t.along];
        const Vec3& b = terrain.line()[next == 0 && !terrain.loop() ? t.along : next];
        const Vec3 centre = a + (b - a) * f;
        const Vec2 dir = terrain.Direction(t.along);
        const Vec2 right(dir.y, -dir.x);
        float side = 1.0f;
        if (g.side == "left") side = -1.0f;
        else if (g.side == "both") side = (fence ? (i % 2 == 0) : Unit(rng) < 0.5f) ? -1.0f : 1.0f;
        // How far it reaches across the road's direction from its middle.
        const float depth = fence ? 0.5f * t.size.x : k.alongRoad ? 0.5f * t.size.z : Reach(t);
        const float off = terrain.edge() + g.nearEdge + depth + (fence ? 0.0f : (g.farEdge - g.nearEdge) * Unit(rng));
        t.position = Vec3(centre.x + right.x * side * off, centre.y, centre.z + right.y * side * off);
        // Square to the road, the front (+z) towards it; else turned at random.
        const float roadHeading = glm::degrees(std::atan2(dir.x, dir.y));
        t.heading = k.alongRoad ? roadHeading + (side > 0 ? -90.0f : 90.0f) : Unit(rng) * 360.0f;
        if (fence) t.heading = roadHeading;  // its length (local z) along the road
        if (!ClearOfRoad(t, terrain, std::max(kSceneryClearance, 0.5f * g.nearEdge))) continue;
        if (Big(t) || t.kind == "tree" || t.kind == "pine") {
          bool free = true;
          for (std::size_t o : big) {
            const SceneryThing& other = out[o];
            const float d = std::hypot(other.position.x - t.position.x, other.position.z - t.position.z);
            if (d < (Big(t) ? 0.9f : 0.6f) * (Reach(other) + Reach(t)) + (Big(t) ? 2.0f : 0.0f)) free = false;
          }
          if (!free) continue;
        }
        if (!Settle(t, terrain)) continue;
        if (Big(t)) big.push_back(out.size());
        out.push_back(std::move(t));
        break;
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- dressing

void DressScenery(SceneObject& level, const std::vector<Vec3>& centreLine, float width, bool loop,
                  const TrackLook& look, std::uint32_t seed) {
  const Terrain terrain(centreLine, width, loop);
  std::vector<SceneryThing> things = PlaceScenery(look.scenery, terrain, seed);
  // The things the track file put beside its road (hints under "Scenery"), stood on the same ground.
  std::vector<SceneObject*> hinted;
  level.Walk([&](SceneObject& o) {
    if (auto* h = o.GetComponent<MeshHint>(); h && o.parent() && o.parent()->name == "Scenery") hinted.push_back(&o);
    return true;
  });
  for (SceneObject* o : hinted) {
    const MeshHint& h = *o->GetComponent<MeshHint>();
    SceneryThing t;
    t.kind = h.kind;
    t.position = o->position();
    const Quat q = o->rotation();
    const Vec3 fwd = q * Vec3(0, 0, 1);
    t.heading = glm::degrees(std::atan2(fwd.x, fwd.z));
    t.size = h.size;
    t.colour = h.colour;
    if (t.kind == "stand") t.heading += 180.0f;  // its front towards the road
    float best = 1e18f;
    for (std::size_t i = 0; i < centreLine.size(); ++i) {
      const float d = (centreLine[i].x - t.position.x) * (centreLine[i].x - t.position.x) +
                      (centreLine[i].z - t.position.z) * (centreLine[i].z - t.position.z);
      if (d < best) best = d, t.along = i;
    }
    if (Settle(t, terrain)) things.push_back(std::move(t));
  }
  // In the road's order: the renderer cuts a long mesh into runs with bounds of their own, so the
  // runs out of view are skipped and the ones in view are mostly next to each other (one draw).
  std::stable_sort(things.begin(), things.end(),
                   [](const SceneryThing& a, const SceneryThing& b) { return a.along < b.along; });
  TriangleSoup solid, detail;
  log::Info("scenery: ", things.size(), " things beside the road");
  for (const SceneryThing& t : things) {
    // Small things far from the road are for the high tier only: a software renderer spends its
    // triangles on what passes close by and on the landmarks.
    const bool small = !Big(t) || t.kind == "container";
    const bool far = terrain.ToRoad(t.position.x, t.position.z) > terrain.edge() + kLowTierReach;
    AppendThing(t, small && far ? detail : solid, &detail);
  }

  auto add = [&](const char* name, TriangleSoup&& soup, bool fine) -> MeshRenderer* {
    if (soup.points.empty()) return nullptr;

    auto* m = AddMesh(level, name, MeshRenderer::Shape::Triangles, Vec3(0.0f), Vec3(1.0f), Color::White());
    m->path = std::move(soup.points);
    m->colors = std::move(soup.colours);
    m->detail = fine;
    return m;
  };
  add("Scenery Mesh", std::move(solid), false);
  add("Scenery Detail", std::move(detail), true);
  if (auto* banks = add("Banks", BuildBanks(terrain, look.groundColour, look.grain), false)) {
    banks->pattern = look.ground == "gravel" ? MeshRenderer::Pattern::Gravel
                     : look.ground == "grass" ? MeshRenderer::Pattern::Grass
                                              : MeshRenderer::Pattern::Sand;
  }
  if (look.hasBackdrop && !centreLine.empty()) {
    // Round the whole track, a fixed distance beyond its bounds: still, so it shows the parallax of
    // far land and leaves the map's picture alone.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const Vec3& p : centreLine)
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    const float depth = (terrain.top() - terrain.base()) + 20.0f;
    TriangleSoup ring = BuildBackdrop(look.backdrop, Vec2(0.5f * (maxX - minX), 0.5f * (maxZ - minZ)) + Vec2(kBackdropBeyond),
                                      depth, look.horizon, seed);
    if (!ring.points.empty()) {
      auto* m = AddMesh(level, "Backdrop", MeshRenderer::Shape::Triangles,
                        Vec3(0.5f * (minX + maxX), terrain.base(), 0.5f * (minZ + maxZ)), Vec3(1.0f), Color::White());
      m->path = std::move(ring.points);
      m->colors = std::move(ring.colours);
    }
  }
}

}  // namespace zv
