/*
 * Gives the road height at any x,z by finding the centre-line segment nearest in plan and
 * interpolating y along it. Height() builds the grid through Rebuild() on the first lookup that
 * needs it, then hands Nearest() either the short candidate list of the point's cell or, where
 * there is none, every segment. The grid is a mutable cache behind const methods and holds copies
 * of the line's coordinates, so a change to `line` or `loop` has to be followed by Rebuild()
 * before the next lookup.
 */
#include "platform/vehicle/track.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/vehicle/physics.h"

namespace zv {

namespace {
// A cell lists the segments within this distance of it: cars on the road (and a little off it) find their
// segment there; anything further out falls back to every segment.
constexpr float kGridReach = 16.0f;
}

void TrackSurface::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(owner()->scene())) w->AddSurface(this);
}

void TrackSurface::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(owner()->scene())) w->RemoveSurface(this);
}

// Four points give 3 segments when open and 4 when looped; fewer than two points give none.
int TrackSurface::SegmentCount() const {
  const int n = static_cast<int>(line.size());
  if (n < 2) return 0;
  return loop ? n : n - 1;
}

void TrackSurface::Rebuild() const {
  grid_.built = true;
  grid_.cells.clear();
  grid_.segments.clear();
  grid_.nx = grid_.nz = 0;
  const int segs = SegmentCount();
  if (segs == 0) return;
  grid_.segments.reserve(static_cast<std::size_t>(segs));
  for (int i = 0; i < segs; ++i) {
    const Vec3& a = line[static_cast<std::size_t>(i)];
    const Vec3& b = line[static_cast<std::size_t>((i + 1) % static_cast<int>(line.size()))];
    const float dx = b.x - a.x, dz = b.z - a.z;
    // The last figure is the squared length in x,z only, so height differences never affect which
    // segment counts as nearest.
    grid_.segments.push_back({a.x, a.z, a.y, dx, dz, b.y - a.y, dx * dx + dz * dz});
  }
  float minX = line[0].x, maxX = line[0].x, minZ = line[0].z, maxZ = line[0].z;
  for (const Vec3& p : line) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  const float c = grid_.cell;
  grid_.minX = minX - kGridReach;
  grid_.minZ = minZ - kGridReach;
  grid_.nx = static_cast<int>((maxX - minX + 2 * kGridReach) / c) + 1;
  grid_.nz = static_cast<int>((maxZ - minZ + 2 * kGridReach) / c) + 1;
  grid_.cells.assign(static_cast<std::size_t>(grid_.nx) * static_cast<std::size_t>(grid_.nz), {});
  const int n = static_cast<int>(line.size());
  for (int i = 0; i < segs; ++i) {
    const Vec3& a = line[static_cast<std::size_t>(i)];
    const Vec3& b = line[static_cast<std::size_t>((i + 1) % n)];
    const float sx0 = std::min(a.x, b.x), sx1 = std::max(a.x, b.x);
    const float sz0 = std::min(a.z, b.z), sz1 = std::max(a.z, b.z);
    const int x0 = std::max(0, static_cast<int>((sx0 - kGridReach - grid_.minX) / c));
    const int x1 = std::min(grid_.nx - 1, static_cast<int>((sx1 + kGridReach - grid_.minX) / c));
    const int z0 = std::max(0, static_cast<int>((sz0 - kGridReach - grid_.minZ) / c));
    const int z1 = std::min(grid_.nz - 1, static_cast<int>((sz1 + kGridReach - grid_.minZ) / c));
    for (int zi = z0; zi <= z1; ++zi) {
      for (int xi = x0; xi <= x1; ++xi) {
        // The gap between the cell and the segment's box: no point of the cell is nearer the segment.
        // A centimetre less, so that rounding never puts a segment out of reach that a point can reach.
        const float cx0 = grid_.minX + static_cast<float>(xi) * c, cz0 = grid_.minZ + static_cast<float>(zi) * c;
        // At most one difference is positive, and overlap gives 0. A cell spanning x 24..32 beside
        // a box ending at x 20 has gx = 4; with gz = 3 the gap is 5 and the stored reach 4.99.
        const float gx = std::max({0.0f, sx0 - (cx0 + c), cx0 - sx1});
        const float gz = std::max({0.0f, sz0 - (cz0 + c), cz0 - sz1});
        const float reach = std::max(0.0f, std::sqrt(gx * gx + gz * gz) - 0.01f);
        grid_.cells[static_cast<std::size_t>(zi * grid_.nx + xi)].push_back({reach * reach, i});
      }
    }
  }
  // Nearest() stops early on the strength of this ascending order.
  for (auto& cell : grid_.cells)
    std::sort(cell.begin(), cell.end(), [](const Grid::Candidate& l, const Grid::Candidate& r) {
      return l.reach2 < r.reach2 || (l.reach2 == r.reach2 && l.segment < r.segment);
    });
}

float TrackSurface::Nearest(float x, float z, const std::vector<Grid::Candidate>* candidates, int* segment) const {
  const int segs = SegmentCount();
  const Grid::Segment* seg = grid_.segments.data();
  float best = std::numeric_limits<float>::max();
  float height = line[0].y;
  int bestSeg = 0;
  // The nearest segment; of several as near (the two that meet at a corner), the first along the line.
  auto test = [&](int i) {
    const Grid::Segment& g = seg[i];
    // A segment with practically no length is treated as its start point, which avoids dividing by
    // zero. From (0,0) to (10,0), the point (5,3) gives t = 50 / 100 = 0.5 and d2 = 9.
    float t = g.len2 > 1e-9f ? ((x - g.ax) * g.dx + (z - g.az) * g.dz) / g.len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float px = g.ax + t * g.dx - x, pz = g.az + t * g.dz - z;
    const float d2 = px * px + pz * pz;
    // Candidates arrive by reach, not by index, so the tie has to be settled explicitly for both
    // kinds of search to agree.
    if (d2 < best || (d2 == best && i < bestSeg)) {
      best = d2;
      height = g.ay + t * g.dy;
      bestSeg = i;
    }
  };
  if (candidates) {
    for (const Grid::Candidate& c : *candidates) {
      // Strictly greater: a candidate whose reach equals the best may still tie with a lower
      // index.
      if (c.reach2 > best) break;  // this one and all after it are further than the best
      test(c.segment);
    }
  } else {
    for (int i = 0; i < segs; ++i) test(i);
  }
  if (segment) *segment = bestSeg;
  return height;
}

float TrackSurface::Height(float x, float z) const { return Height(x, z, nullptr); }

// The slope is the segment's grade times the cosine between its heading and (dx, dz): a 3 m rise
// over 30 m gives 0.1 along it, 0 across it and -0.1 against it.
float TrackSurface::Height(float x, float z, float dx, float dz, float* slope) const {
  int seg = 0;
  const float h = Height(x, z, &seg);
  if (slope) {
    *slope = 0.0f;
    const int segs = SegmentCount();
    // A single point has no segments, so its slope stays 0.
    if (seg < segs) {
      const Vec3& a = line[static_cast<std::size_t>(seg)];
      const Vec3& b = line[static_cast<std::size_t>((seg + 1) % static_cast<int>(line.size()))];
      const float len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
      if (len > 1e-4f) *slope = (b.y - a.y) / len * ((b.x - a.x) * dx + (b.z - a.z) * dz) / len;
    }
  }
  return h;
}

float TrackSurface::Height(float x, float z, int* segment) const {
  // `*segment` is left untouched here, so callers should initialise it.
  if (line.empty()) return 0.0f;
  if (line.size() == 1) {
    if (segment) *segment = 0;
    return line[0].y;
  }
  if (!grid_.built) Rebuild();
  // floor, because a plain cast would round -0.5 to 0 and put a point just outside the grid into
  // its first cell.
  const int xi = static_cast<int>(std::floor((x - grid_.minX) / grid_.cell));
  const int zi = static_cast<int>(std::floor((z - grid_.minZ) / grid_.cell));
  if (xi >= 0 && zi >= 0 && xi < grid_.nx && zi < grid_.nz) {
    const auto& cell = grid_.cells[static_cast<std::size_t>(zi * grid_.nx + xi)];
    // A cell inside the grid can be empty too, as in the middle of a wide loop; it then takes the
    // full search below.
    if (!cell.empty()) return Nearest(x, z, &cell, segment);
  }
  // Far from the road: every segment.
  return Nearest(x, z, nullptr, segment);
}

}  // namespace zv
