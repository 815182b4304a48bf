// Track data components of the vehicle package: the surface heights the physics puts cars on, the road's
// shape for painters and the minimap, and a minimal mesh hint for scenery and track furniture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace zv {

// Surface height as a function of x,z: the height of the nearest point of the centre line (world
// positions, y = height), interpolated along its segments. Away from the road the nearest centre point
// still decides, so a car pushed off the road keeps a sensible height. Registers with the scene's
// PhysicsWorld while enabled; the world uses the most recently enabled surface (the active level's).
class TrackSurface : public Component {
  ZV_COMPONENT(TrackSurface)
 public:
  std::vector<Vec3> line;  // centre line, world positions
  bool loop = false;       // the last point joins the first

  void OnEnable() override;
  void OnDisable() override;

  float Height(float x, float z) const;
  // Height and the index of the nearest segment.
  float Height(float x, float z, int* segment) const;
  // Height, and the slope (rise per metre) of the nearest segment along the unit direction (dx, dz).
  float Height(float x, float z, float dx, float dz, float* slope) const;
  // Call after changing `line`.
  void Rebuild() const;

 private:
  struct Grid {
    bool built = false;
    float cell = 8.0f;
    float minX = 0, minZ = 0;
    int nx = 0, nz = 0;
    // The segments near each cell, nearest first: each with the square of a distance no point of the
    // cell can be closer to it than, so a search stops at the first one further than its best.
    struct Candidate {
      float reach2;
      int segment;
    };
    std::vector<std::vector<Candidate>> cells;
    // Each segment's start and its run to the end, side by side for the nearest-point search.
    struct Segment {
      float ax, az, ay, dx, dz, dy, len2;
    };
    std::vector<Segment> segments;
    Grid() = default;
    Grid(const Grid&) {}
    Grid& operator=(const Grid&) { return *this; }
  };
  float Nearest(float x, float z, const std::vector<Grid::Candidate>* candidates, int* segment) const;
  int SegmentCount() const;
  mutable Grid grid_;
};

// The road as painters and the minimap see it: the centre line (world positions), its width and whether
// walls line it.
class TrackShape : public Component {
  ZV_COMPONENT(TrackShape)
 public:
  std::string trackName;
  std::vector<Vec3> centerLine;
  float width = 12.0f;
  bool loop = false;
  bool barriers = true;
  float raceLength = 0;  // metres from the start to the finish line
};

// What a painter should draw for a plain object: a kind ("tree", "rock", "building", "stand", "barrier",
// "gate", "finish", "nos", ...), a size in metres (x across, y up, z along) and a colour 0xRRGGBB.
class MeshHint : public Component {
  ZV_COMPONENT(MeshHint)
 public:
  std::string kind;
  Vec3 size{1.0f, 1.0f, 1.0f};
  std::uint32_t colour = 0x808080;
};

}  // namespace zv
