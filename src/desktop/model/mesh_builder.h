// Triangle meshes for the shapes a MeshRenderer names, built on the CPU in the object's local frame
// (metres, y up, +z forward). The renderer uploads them once and draws them with the object's world
// matrix, so a moving object never rebuilds; only a change of shape, size, path, width or `closed` does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/mesh.h"

namespace zv::desktop {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;  // unit length
  Vec2 uv{0.0f};  // ribbons: across (0 left, 1 right), metres along the path; other shapes: 0
  Vec3 colour{1.0f};  // multiplies the shape's colour (bands, grain)
};

// A piece of a big mesh the renderer may skip when out of view, with a coarse stand-in for when it is
// far away (a ground block as one quad): ranges of `indices`.
struct MeshChunk {
  std::uint32_t first = 0, count = 0;
  std::uint32_t coarseFirst = 0, coarseCount = 0;  // coarseCount 0: no stand-in
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
  std::vector<MeshChunk> chunks;       // empty: the renderer cuts long meshes itself
};

// The mesh of a MeshRenderer's shape (colour and layer are not part of it). A prism of fewer than three
// profile points, a ribbon with fewer than two distinct points, or a shape with a zero extent, gives an
// empty mesh.
MeshData BuildMesh(const MeshRenderer& m);

// A cheap hash of everything BuildMesh reads: equal hashes mean the cached mesh still fits.
std::uint64_t GeometryHash(const MeshRenderer& m);

// Segment counts of the round shapes (low-poly on purpose).
inline constexpr int kCylinderSegments = 20;  // a multiple of 4: full width along x and z
inline constexpr int kSphereSlices = 12, kSphereStacks = 8;
// A banded ribbon's points lie at most this far apart (its dashes are whole steps long).
inline constexpr float kBandStep = 2.0f;
// A banded ribbon goes in pieces of this many segments; far away, each draws quads kRibbonCoarse
// segments long instead.
inline constexpr std::size_t kRibbonChunk = 8, kRibbonCoarse = 4;

}  // namespace zv::desktop
