/*
 * Turns a built level into something to draw: sky, ground, road, barriers, gates, pickups and
 * scenery. DressTrackLevels loads the looks once and hands each raced level to DressLevel with its
 * track's look, or null. DressLevel takes the road and the scenery from the level's TrackShape and
 * dresses the other objects by the kind in their MeshHint. The track builder must have run first,
 * since the shape, the surface, the wall points and the hints come from it.
 */
#include "content/track_look.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/gameplay_parts.h"
#include "content/scenery.h"
#include "content/track_builder.h"
#include "content/track_looks.h"
#include "platform/log/log.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/physics.h"
#include "platform/vehicle/track.h"

namespace zv {

namespace {

Color Rgb(std::uint32_t rgb, float a = 1.0f) { return Color::FromRgb(rgb, a); }

MeshRenderer* Shape(SceneObject& parent, const char* name, MeshRenderer::Shape shape, Vec3 localPos, Vec3 size,
                    Color colour) {
  return AddMesh(parent, name, shape, localPos, size, colour);
}

bool Dry(const SceneObject& level) {
  // Desert tracks carry cacti; their ground is sand.
  bool dry = false;
  // The cast only lets Walk be called; the callback changes nothing. Once a cactus turns up it
  // returns false, as nothing further can alter the answer.
  const_cast<SceneObject&>(level).Walk([&](SceneObject& o) {
    if (auto* h = o.GetComponent<MeshHint>(); h && h->kind == "cactus") dry = true;
    return !dry;
  });
  return dry;
}

MeshRenderer::Pattern GroundPattern(const std::string& kind) {
  if (kind == "sand" || kind == "snow") return MeshRenderer::Pattern::Sand;
  if (kind == "gravel") return MeshRenderer::Pattern::Gravel;
  return MeshRenderer::Pattern::Grass;
}

void DressRoad(SceneObject& level, const TrackShape& shape, const TrackLook& look) {
  SceneObject& road = shape.gameObject();
  // Ground under the whole level, a little below the lowest point of the road.
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f, minY = 1e9f;
  for (const Vec3& p : shape.centerLine) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    minY = std::min(minY, p.y);
  }
  // Without points the bounds still hold their starting values, so leave before a mesh is sized
  // from them.
  if (shape.centerLine.empty()) return;
  const float margin = 600.0f;
  // The margin is shared by both sides: a road from x = -220 to 220 gets a plane 1040 wide, 300
  // beyond each end.
  auto* ground = Shape(level, "Ground", MeshRenderer::Shape::Plane,
                       Vec3(0.5f * (minX + maxX), minY - 0.3f, 0.5f * (minZ + maxZ)),
                       Vec3(maxX - minX + margin, 0, maxZ - minZ + margin),
                       Rgb(look.groundColour));
  ground->layer = 0;
  ground->pattern = GroundPattern(look.ground);
  ground->grain = look.grain;
  ground->cell = 8.0f;

  // The road in one piece, its bands side by side from the left verge to the right one: a software
  // renderer shades each pixel of it once.
  using Band = MeshRenderer::Band;
  const Color verge = Rgb(look.verge), kerbRed = Rgb(look.kerb), kerbWhite = Rgb(look.kerbAlternate),
              asphalt = Rgb(look.asphalt), line = Rgb(0xF2F2F2);
  const float edge = 0.15f, centre = 0.25f;
  // Half the road less the edge line and half the centre line: for a width of 14, 7 - 0.15 - 0.125
  // = 6.725. The floor keeps the lane above zero on a very narrow road.
  const float lane = std::max(0.5f, 0.5f * shape.width - edge - 0.5f * centre);
  auto* m = Shape(road, "Road", MeshRenderer::Shape::Ribbon, Vec3(0, 0.04f, 0), Vec3(1), Color::White());
  m->path = shape.centerLine;
  m->closed = shape.loop;
  // The extra 6 is a 2.4 verge and a 0.6 kerb on either side. The bands below must add up to this
  // width: for a 14 m road, 3 + 0.15 + 6.725 + 0.25 + 6.725 + 0.15 + 3 = 20.
  m->width = shape.width + 6.0f;
  m->layer = 1;
  m->pattern = MeshRenderer::Pattern::Asphalt;
  m->bands = {
      Band{2.4f, verge, verge, 0.0f, 0.2f},       Band{0.6f, kerbRed, kerbWhite, 2.0f, 0.04f},
      Band{edge, line, line, 0.0f, 0.0f},          Band{0.5f * lane, asphalt, asphalt, 0.0f, 0.16f},
      Band{0.5f * lane, asphalt, asphalt, 0.0f, 0.16f},
      Band{centre, line, asphalt, 4.0f, 0.03f},    Band{0.5f * lane, asphalt, asphalt, 0.0f, 0.16f},
      Band{0.5f * lane, asphalt, asphalt, 0.0f, 0.16f},
      Band{edge, line, line, 0.0f, 0.0f},          Band{0.6f, kerbWhite, kerbRed, 2.0f, 0.04f},
      Band{2.4f, verge, verge, 0.0f, 0.2f},
  };
}

// Walls stand on the road's surface, so they follow the hills.
void DressWall(SceneObject& o, const ChainCollider& chain, const TrackSurface* surface, std::uint32_t colour) {
  std::vector<Vec3> path;
  path.reserve(chain.points.size());
  // The points are world positions with z in the Vec2's y; the builder keeps the wall object at
  // the origin, so they need no conversion. Without a surface the wall is based on height 0.
  for (const Vec2& p : chain.points)
    path.emplace_back(p.x, (surface ? surface->Height(p.x, p.y) : 0.0f) - 0.2f, p.y);
  auto* m = Shape(o, "Wall", MeshRenderer::Shape::Wall, Vec3(0), Vec3(1, 0.9f, 1), Rgb(colour));
  m->path = std::move(path);
  m->width = 0.6f;
  m->closed = chain.loop;
  // Panels in the barrier's colour and a lighter one by turns.
  const Color c = Rgb(colour);
  // Each channel goes three quarters of the way to white: 0.2 becomes 0.2 + 0.8 * 0.75 = 0.8.
  const Color light{c.r + (1.0f - c.r) * 0.75f, c.g + (1.0f - c.g) * 0.75f, c.b + (1.0f - c.b) * 0.75f, 1.0f};
  m->color = Color::White();
  m->bands = {MeshRenderer::Band{1.0f, c, light, 3.0f, 0.08f}};
}

void DressGate(SceneObject& o, const MeshHint& h, bool finish) {
  const float half = 0.5f * h.size.x;
  const Color post = finish ? Rgb(0xECEFF1) : Rgb(h.colour);
  Shape(o, "Post Left", MeshRenderer::Shape::Cylinder, Vec3(-half, 2.5f, 0), Vec3(0.5f, 5.0f, 0.5f), post);
  Shape(o, "Post Right", MeshRenderer::Shape::Cylinder, Vec3(half, 2.5f, 0), Vec3(0.5f, 5.0f, 0.5f), post);
  if (finish) {
    // A chequered banner: alternating squares across the road.
    const int squares = std::max(4, static_cast<int>(h.size.x / 1.2f));
    // The count is rounded down, then the squares are stretched to fill the span: 15.8 / 1.2 gives
    // 13 squares of about 1.22.
    const float w = h.size.x / static_cast<float>(squares);
    for (int i = 0; i < squares; ++i)
      for (int row = 0; row < 2; ++row)
        Shape(o, "Check", MeshRenderer::Shape::Box,
              Vec3(-half + w * (static_cast<float>(i) + 0.5f), 4.7f + 0.6f * static_cast<float>(row), 0),
              Vec3(w, 0.6f, 0.2f), ((i + row) % 2) ? Rgb(0x111111) : Rgb(0xFAFAFA));
    // The builder makes a gate's box 1 m wider than the gap between the walls; taking that off
    // ends the line at the walls.
    auto* line = Shape(o, "Line", MeshRenderer::Shape::Plane, Vec3(0, 0.1f, 0), Vec3(h.size.x - 1.0f, 0, 1.2f),
                       Rgb(0xFAFAFA));
    line->layer = 5;
  } else {
    Shape(o, "Banner", MeshRenderer::Shape::Box, Vec3(0, 4.9f, 0), Vec3(h.size.x, 0.9f, 0.25f), Rgb(h.colour, 0.85f));
    auto* line = Shape(o, "Line", MeshRenderer::Shape::Plane, Vec3(0, 0.1f, 0), Vec3(h.size.x - 1.0f, 0, 0.5f),
                       Rgb(h.colour, 0.8f));
    line->layer = 5;
  }
}

// A boost pickup, or any other hinted object the builder places on the road.
void DressThing(SceneObject& o, const MeshHint& h) {
  const Color c = Rgb(h.colour);
  using S = MeshRenderer::Shape;
  if (h.kind == "nos") {
    // The size is fixed, not the hint's: 1.4 tall and centred at 0.9, the canister hovers 0.2
    // above the road.
    Shape(o, "Canister", S::Cylinder, Vec3(0, 0.9f, 0), Vec3(0.9f, 1.4f, 0), c);
    Shape(o, "Glow", S::Sphere, Vec3(0, 0.9f, 0), Vec3(2.2f), Rgb(h.colour, 0.25f));
  } else {
    Shape(o, "Body", S::Box, Vec3(0, 0.5f * h.size.y, 0), h.size, c);
  }
}

}  // namespace

void DressLevel(SceneObject& level, const TrackLook* given) {
  // Without a look of its own a desert track (one with cacti) still gets sand.
  TrackLook look;
  if (given) {
    look = *given;
  } else if (Dry(level)) {
    look.ground = "sand";
    look.groundColour = 0xC8A86B;
  }
  auto* air = level.AddComponent<Atmosphere>();
  air->zenith = Rgb(look.zenith);
  air->horizon = Rgb(look.horizon);
  air->clouds = look.clouds;
  TrackShape* shape = nullptr;
  level.Walk([&](SceneObject& o) {
    if (!shape) shape = o.GetComponent<TrackShape>();
    return !shape;
  });
  const TrackSurface* surface = level.GetComponent<TrackSurface>();
  if (shape) DressRoad(level, *shape, look);
  // Collect first, dress afterwards: dressing adds mesh objects to the level, which must not
  // happen while Walk is going through it.
  std::vector<SceneObject*> hinted;
  level.Walk([&](SceneObject& o) {
    if (o.GetComponent<MeshHint>()) hinted.push_back(&o);
    return true;
  });
  for (SceneObject* o : hinted) {
    const MeshHint& h = *o->GetComponent<MeshHint>();
    // The things beside the road are built together, below.
    if (o->parent() && o->parent()->name == "Scenery") continue;
    if (h.kind == "barrier") {
      if (auto* chain = o->GetComponent<ChainCollider>()) DressWall(*o, *chain, surface, h.colour);
    } else if (h.kind == "gate" || h.kind == "finish") {
      DressGate(*o, h, h.kind == "finish");
    } else {
      DressThing(*o, h);
    }
  }
  if (shape) {
    std::uint32_t seed = 2166136261u;
    // An FNV-1a hash of the track's name, so a track gets the same seed on every run. The unsigned
    // cast keeps bytes above 127 from being sign-extended where char is signed, which would give
    // another seed there.
    for (char c : shape->trackName) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
    DressScenery(level, shape->centerLine, shape->width, shape->loop, look, seed);
  }
}

void DressTrackLevels(GamePlayBuild& b) {
  TrackLooks looks;
  try {
    // A throw leaves looks empty, so one bad entry costs all tracks their looks, not just its own.
    looks = LoadTrackLooks(TrackLooksPath());
  } catch (const DataError& e) {
    log::Error("track looks: ", e.what(), "; the tracks get the plain look");
  }
  // Only the levels that are raced are ever seen.
  for (std::size_t i = 0; i < b.levels.size(); ++i) {
    const std::string file = TrackFileForLevel(static_cast<int>(i));
    if (b.levels[i] && !file.empty()) DressLevel(*b.levels[i], looks.For(file));
  }
}

}  // namespace zv
