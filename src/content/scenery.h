// The things beside a track (trees, rocks, houses, towers with windows, warehouses, cranes, stands,
// water...), the banks that carry a raised road down to the ground, and the ring of hills, mountains
// or skyline far around the eye: laid out from a track's look (content/track_looks.h) and built as a
// few merged, vertex-coloured triangle meshes, so a software renderer draws a whole track's scenery in
// a handful of calls and skips what is out of view piece by piece.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/track_looks.h"
#include "platform/engine/math.h"
#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

// The ground around a road: flat at `base`, raised into banks that fall from the road's edges (verges
// included) wherever the road runs above it.
class Terrain {
 public:
  // `line`: the road's centre line (world points, height in y), `width` between the walls.
  Terrain(std::vector<Vec3> line, float width, bool loop);
  static constexpr float kBankFall = 0.6f;  // metres of fall per metre away from the road's edge

  float base() const { return base_; }
  float top() const { return top_; }
  float edge() const { return edge_; }  // half the road's width with its verges and kerbs
  const std::vector<Vec3>& line() const { return line_; }
  bool loop() const { return loop_; }
  // The ground's height at (x, z).
  float Height(float x, float z) const;
  // Distance in x/z from (x, z) to the road's centre line.
  float ToRoad(float x, float z) const;
  // The unit direction (x, z) of the road at sample i.
  Vec2 Direction(std::size_t i) const;

 private:
  std::vector<Vec3> line_;
  bool loop_;
  float edge_, base_ = 0, top_ = 0;
};

// One thing beside the road, in world space.
struct SceneryThing {
  std::string kind;
  Vec3 position{0.0f};  // its foot, on the ground
  float heading = 0;    // degrees about y; local +z then points this way
  Vec3 size{1.0f};      // width (local x), height, depth (local z), metres
  std::uint32_t colour = 0x808080;
  float snow = 0;
  std::size_t along = 0;  // the nearest sample of the road (things are drawn in this order)
};

// Things keep at least this far beyond the road's edge.
inline constexpr float kSceneryClearance = 1.5f;

// The kind's own size (width, height, depth) and colour.
Vec3 SceneryKindSize(const std::string& kind);
std::uint32_t SceneryKindColour(const std::string& kind);

// The groups of a look placed beside the road: random but the same for the same seed, clear of every
// part of the road and of each other's buildings; fewer than asked where no room is found.
std::vector<SceneryThing> PlaceScenery(const std::vector<SceneryGroup>& groups, const Terrain& terrain,
                                       std::uint32_t seed);

// Triangles with a colour per point, as MeshRenderer::Shape::Triangles takes them.
struct TriangleSoup {
  std::vector<Vec3> points;
  std::vector<Color> colours;
  std::size_t triangles() const { return points.size() / 3; }
};

// Appends a thing's shape; fine extras (window frames, a crowd's heads) go to `detail` when given.
void AppendThing(const SceneryThing& t, TriangleSoup& solid, TriangleSoup* detail);
// The banks under a raised road, on both sides, down to the flat ground.
TriangleSoup BuildBanks(const Terrain& terrain, std::uint32_t colour, float grain);
// A ring of shapes round the origin, a rounded rectangle of half-extents `reach` (x, z), its foot
// `depth` metres below y = 0; `haze` is the colour the farther row fades towards.
TriangleSoup BuildBackdrop(const BackdropLook& h, Vec2 reach, float depth, std::uint32_t haze, std::uint32_t seed);
// How far the backdrop stands beyond the track's bounds.
inline constexpr float kBackdropBeyond = 250.0f;
// Small things (trees, rocks, bushes...) farther than this beyond the road's edge are drawn on the
// high tier only.
inline constexpr float kLowTierReach = 40.0f;

// Lays the look's scenery, banks and backdrop into the level object, with the things the track file
// placed (the level's "Scenery" hints) built the same way.
void DressScenery(SceneObject& level, const std::vector<Vec3>& centreLine, float width, bool loop,
                  const TrackLook& look, std::uint32_t seed);

}  // namespace zv
