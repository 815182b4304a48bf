// The shapes of the scenery kinds, low-poly and coloured per point: a few dozen triangles a thing, so
// a track's hundreds of things cost a software renderer little.
#include <algorithm>
#include <cmath>
#include <random>

#include "content/scenery.h"

// The shapes' Def structs are filled by designated initializers that leave fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace zv {

namespace {

// Turns a thing beside the road, a road's banks or a distant ring into coloured triangles in a
// TriangleSoup. AppendThing picks a builder by the kind string, and the builder composes its shape
// from a few primitives and loose quads, in metres from the thing's foot. Out writes the triangles
// through a Frame, which turns and moves local points into the world, so builders work in local
// coordinates. BuildBanks and BuildBackdrop use an unturned Frame at the origin and work out their
// points themselves. Variation comes from seeded generators, so adding, removing or reordering
// draws in a builder changes its look.
constexpr float kPi = 3.14159265f;

// A scale above 1 brightens, with each channel held at 1 so that a bright paint cannot overflow.
// Alpha is set to 1 whatever the source colour holds.
Color Rgb(std::uint32_t rgb, float scale = 1.0f) {
  Color c = Color::FromRgb(rgb);
  return {std::min(1.0f, c.r * scale), std::min(1.0f, c.g * scale), std::min(1.0f, c.b * scale), 1.0f};
}
// Blends linearly, t = 0 giving a and t = 1 giving b, with alpha fixed at 1. t is not clamped:
// BuildBanks passes slightly negative values when its grain is above 0.4, which pushes the colour
// away from b instead of towards it.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}
const Color kSnow{0.95f, 0.97f, 1.0f, 1.0f};

// A thing's own frame: local x across, y up, z its heading, from its foot.
struct Frame {
  Vec3 origin;
  float c = 1, s = 0;
  // The sine and cosine are worked out once here, since every point of the thing goes through At.
  // With a heading of 90 degrees c is 0 and s is 1, so local (0, 0, 1) lands on world +x and local
  // (1, 0, 0) on world -z.
  Frame(Vec3 o, float headingDeg) : origin(o) {
    const float h = glm::radians(headingDeg);
    c = std::cos(h), s = std::sin(h);
  }
  // Local z turns to (sin h, cos h), local x to (cos h, -sin h).
  Vec3 At(float x, float y, float z) const { return origin + Vec3(x * c + z * s, y, -x * s + z * c); }
};

// Holds references, so both the soup and the frame must outlive it. Builders that also write
// extras make a second Out over the detail soup with the same frame, which keeps both meshes lined
// up.
struct Out {
  TriangleSoup& soup;
  const Frame& f;
  // Three points and three colours go in together, so points[i] and colours[i] always belong to
  // each other and the count stays a multiple of three, which triangles() relies on. The order of
  // the points says nothing about facing: Gable lists its two mirrored slopes in the same order,
  // so their windings are opposite.
  void Tri(Vec3 a, Vec3 b, Vec3 c, Color ca, Color cb, Color cc) const {
    soup.points.insert(soup.points.end(), {f.At(a.x, a.y, a.z), f.At(b.x, b.y, b.z), f.At(c.x, c.y, c.z)});
    soup.colours.insert(soup.colours.end(), {ca, cb, cc});
  }
  void Tri(Vec3 a, Vec3 b, Vec3 c, Color col) const { Tri(a, b, c, col, col, col); }
  // a b on the bottom, d c on top (a-b-c-d round the quad).
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color low, Color high) const {
    // Splits along the a-c diagonal. Both halves use the same colours at a and c, so the shading
    // runs from low to high without a seam.
    Tri(a, b, c, low, low, high);
    Tri(a, c, d, low, high, high);
  }
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col) const { Quad(a, b, c, d, col, col); }
};

// An upright prism or cone of `sides` round (0, y0..y1, 0): radius r0 at the foot, r1 at the top (0: a
// point); the top is capped when it has a radius.
struct PrismDef {
  int sides = 6;
  float r0 = 1, r1 = 1, y0 = 0, y1 = 1;
  float x = 0, z = 0;
  float turn = 0;  // radians
  Color low, high;
  bool cap = true;
};
// Makes one triangle per side for a cone, two for an open prism and three for a capped one; there
// is no disc at the foot. A pine tier with five sides therefore costs 5 triangles, and a
// four-sided open post 8.
void Prism(const Out& o, const PrismDef& p) {
  for (int i = 0; i < p.sides; ++i) {
    const float a0 = p.turn + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(p.sides);
    const float a1 = p.turn + 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(p.sides);
    const Vec3 b0(p.x + p.r0 * std::cos(a0), p.y0, p.z + p.r0 * std::sin(a0));
    const Vec3 b1(p.x + p.r0 * std::cos(a1), p.y0, p.z + p.r0 * std::sin(a1));
    // A zero top radius would give quads with two points in the same place, so the side becomes
    // one triangle up to the tip instead. The cap has nothing to cover here and is skipped.
    if (p.r1 <= 0.0f) {
      o.Tri(b0, b1, Vec3(p.x, p.y1, p.z), p.low, p.low, p.high);
      continue;
    }
    const Vec3 t0(p.x + p.r1 * std::cos(a0), p.y1, p.z + p.r1 * std::sin(a0));
    const Vec3 t1(p.x + p.r1 * std::cos(a1), p.y1, p.z + p.r1 * std::sin(a1));
    o.Quad(b0, b1, t1, t0, p.low, p.high);
    if (p.cap) o.Tri(t0, t1, Vec3(p.x, p.y1, p.z), p.high);
  }
}

// A box from (x0, y0, z0) to (x1, y1, z1), its sides in horizontal bands: rows[i] is the colour from
// heights[i] to heights[i + 1] (heights from y0 to y1); the top in `roof`. No floor.
struct BlockDef {
  float x0 = -1, x1 = 1, y0 = 0, y1 = 1, z0 = -1, z1 = 1;
  // When given, these alone set where the walls run, and y0 is not read. The last one has to equal
  // y1, because the top is laid at y1 and would otherwise float above the walls or sink into them.
  std::vector<float> heights;  // empty: one band
  std::vector<Color> rows;
  Color roof;
  bool top = true;
};
void Block(const Out& o, const BlockDef& b) {
  std::vector<float> hs = b.heights;
  // One height cannot make a band, so fewer than two means plain walls from y0 to y1.
  if (hs.size() < 2) hs = {b.y0, b.y1};
  const Vec3 c[4] = {{b.x0, 0, b.z0}, {b.x1, 0, b.z0}, {b.x1, 0, b.z1}, {b.x0, 0, b.z1}};
  for (std::size_t r = 0; r + 1 < hs.size(); ++r) {
    // A band without its own entry in rows takes the roof colour, so leaving rows empty gives a
    // box of one colour.
    const Color col = r < b.rows.size() ? b.rows[r] : b.roof;
    for (int s = 0; s < 4; ++s) {
      const Vec3 p = c[s], q = c[(s + 1) % 4];
      o.Quad(Vec3(p.x, hs[r], p.z), Vec3(q.x, hs[r], q.z), Vec3(q.x, hs[r + 1], q.z), Vec3(p.x, hs[r + 1], p.z), col);
    }
  }
  if (b.top)
    o.Quad(Vec3(b.x0, b.y1, b.z0), Vec3(b.x1, b.y1, b.z0), Vec3(b.x1, b.y1, b.z1), Vec3(b.x0, b.y1, b.z1), b.roof);
}

// A pitched roof over x0..x1 (ridge along z) from the eaves at y0 to the ridge at y1.
void Gable(const Out& o, float x0, float x1, float z0, float z1, float y0, float y1, Color roof, Color wall) {
  const float xm = 0.5f * (x0 + x1);
  const float over = 0.4f;
  const Color dark = Mix(roof, Color{0, 0, 0, 1}, 0.15f);
  // The slopes reach 0.4 m past the walls and start 0.2 m under the eaves, so the roof overhangs
  // and covers the open top of the walls. They darken towards the eaves, which sets the two slopes
  // apart from the walls.
  o.Quad(Vec3(x0 - over, y0 - 0.2f, z0 - over), Vec3(x0 - over, y0 - 0.2f, z1 + over), Vec3(xm, y1, z1 + over),
         Vec3(xm, y1, z0 - over), dark, roof);
  o.Quad(Vec3(x1 + over, y0 - 0.2f, z0 - over), Vec3(x1 + over, y0 - 0.2f, z1 + over), Vec3(xm, y1, z1 + over),
         Vec3(xm, y1, z0 - over), dark, roof);
  // The walls below stop at the eaves, so these two triangles close the ends between eaves and
  // ridge. They stand in the wall's own plane, inside the roof's overhang.
  o.Tri(Vec3(x0, y0, z0), Vec3(x1, y0, z0), Vec3(xm, y1, z0), wall);
  o.Tri(Vec3(x0, y0, z1), Vec3(x1, y0, z1), Vec3(xm, y1, z1), wall);
}

// A lumpy blob (a crown of leaves, a bush, a boulder): a ring of six round its middle, points above and
// below, each point pushed in or out a little.
struct BlobDef {
  Vec3 centre{0.0f};
  Vec3 radius{1.0f};
  Color low, mid, high;
  std::uint32_t seed = 1;
};
// Twelve triangles: six from the ring to the top point and six to the bottom. The bottom lies a
// fixed 0.7 of the radius down, while the top varies, so callers can count on how deep a blob
// reaches but not on its exact height.
void Blob(const Out& o, const BlobDef& b) {
  std::mt19937 rng(b.seed);
  // Gives 0.8 up to just under 1.15. It takes the generator's raw output, which the standard fixes
  // for a given seed, where the library's distributions may differ from one implementation to
  // another.
  auto wobble = [&] { return 0.8f + 0.35f * static_cast<float>(rng() % 1000) / 1000.0f; };
  Vec3 ring[6];
  for (int i = 0; i < 6; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / 6.0f + 0.3f;
    // Kept in a variable because x and z must share it: the point then moves straight in or out
    // along its angle. The second draw below lifts or lowers it by less than 4 percent of the
    // vertical radius.
    const float w = wobble();
    ring[i] = b.centre + Vec3(b.radius.x * w * std::cos(a), b.radius.y * 0.15f * (wobble() - 0.9f),
                              b.radius.z * w * std::sin(a));
  }
  const Vec3 top = b.centre + Vec3(0, b.radius.y * wobble(), 0);
  const Vec3 bottom = b.centre - Vec3(0, b.radius.y * 0.7f, 0);
  for (int i = 0; i < 6; ++i) {
    o.Tri(ring[i], ring[(i + 1) % 6], top, b.mid, b.mid, b.high);
    o.Tri(ring[i], ring[(i + 1) % 6], bottom, b.mid, b.mid, b.low);
  }
}

float Jitter(std::mt19937& rng) { return static_cast<float>(rng() % 1000) / 1000.0f; }

// ---------------------------------------------------------------- the kinds

struct PineDef {
  float height, radius;
  Color leaf, trunk;
  float snow;
};
// A bare trunk with three overlapping cones, 21 triangles in all. The trunk ends at 0.3 of the
// height, inside the lowest cone that begins at 0.18, so its open top is hidden.
void Pine(const Out& o, const PineDef& p) {
  Prism(o, {.sides = 3, .r0 = 0.12f * p.radius, .r1 = 0.08f * p.radius, .y0 = 0, .y1 = 0.3f * p.height,
            .low = p.trunk, .high = p.trunk, .cap = false});
  const Color dark = Mix(p.leaf, Color{0, 0, 0, 1}, 0.25f);
  // Foot, tip and radius of a cone, as shares of the whole. A 10 m pine gets cones from 1.8 to 6.2
  // m, 4.2 to 8.4 m and 6.4 to 10 m, each starting below the tip of the one before so that no gap
  // shows.
  const float tiers[3][3] = {{0.18f, 0.62f, 1.0f}, {0.42f, 0.84f, 0.74f}, {0.64f, 1.0f, 0.48f}};
  for (const auto& t : tiers) {
    const Color tip = Mix(Mix(p.leaf, Color{1, 1, 1, 1}, 0.12f), kSnow, p.snow);
    // The turn comes from the radius share (3.0, 2.22 and 1.44 radians), so the corners of the
    // three cones do not line up. Snow whitens the tips while the feet stay dark.
    Prism(o, {.sides = 5, .r0 = p.radius * t[2], .r1 = 0, .y0 = p.height * t[0], .y1 = p.height * t[1],
              .turn = t[2] * 3.0f, .low = dark, .high = tip});
  }
}

struct TreeDef {
  float height, radius;
  Color leaf, trunk;
  std::uint32_t seed;
};
void Tree(const Out& o, const TreeDef& t) {
  Prism(o, {.sides = 3, .r0 = 0.1f * t.radius, .r1 = 0.07f * t.radius, .y0 = 0, .y1 = 0.5f * t.height,
            .low = t.trunk, .high = t.trunk, .cap = false});
  const Color dark = Mix(t.leaf, Color{0, 0, 0, 1}, 0.3f), light = Mix(t.leaf, Color{1, 0.95f, 0.6f, 1}, 0.18f);
  // The crown's bottom sits at about 0.37 of the height (0.62 - 0.7 * 0.36), below the trunk's end
  // at 0.5, so the two always join. Its top lands between 0.91 and 1.03 of the height, so a tree
  // may be slightly taller than its size says.
  Blob(o, {.centre = Vec3(0, 0.62f * t.height, 0), .radius = Vec3(t.radius, 0.36f * t.height, t.radius),
           .low = dark, .mid = t.leaf, .high = light, .seed = t.seed});
}

struct HouseDef {
  float width, height, depth;
  Color wall, roof, window;
};
void House(const Out& o, const HouseDef& h) {
  const float x = 0.5f * h.width, z = 0.5f * h.depth, eaves = 0.62f * h.height;
  // One continuous window band runs round the house instead of separate windows. At 10 m high the
  // eaves are at 6.2 m and the band goes from about 1.9 to 4.5 m. The block has no top because the
  // gable roof covers it.
  Block(o, {.x0 = -x, .x1 = x, .y0 = 0, .y1 = eaves, .z0 = -z, .z1 = z,
            .heights = {0, 0.3f * eaves, 0.72f * eaves, eaves},
            .rows = {Mix(h.wall, Color{0, 0, 0, 1}, 0.12f), h.window, h.wall},
            .top = false});
  Gable(o, -x, x, -z, z, eaves, h.height, h.roof, h.wall);
}

// Glass and wall floor by floor; the top floors a little lighter (the sky in the glass).
struct TowerDef {
  float width, height, depth;
  Color wall, glass;
  float floor = 3.6f;
};
void Tower(const Out& o, const TowerDef& t, TriangleSoup* detail, const Frame& f) {
  const float x = 0.5f * t.width, z = 0.5f * t.depth;
  // At most nine bands of glass: a tall tower's bands take two floors or more each.
  const int floors = std::max(1, static_cast<int>(t.height / t.floor));
  const int bands = std::min(floors, 9);
  // Divides the real height by the number of bands, so they fill it exactly. A 20 m tower has 5
  // floors and 5 bands of 4 m; a 100 m one has 27 floors but 9 bands of about 11 m.
  const float step = t.height / static_cast<float>(bands);
  // The heights start at 0 and gain two per band and one at the end, while the rows gain two per
  // band and one at the end: 2n + 2 heights for 2n + 1 rows. Pushing one without the other would
  // shift every colour above it.
  BlockDef b{.x0 = -x, .x1 = x, .y0 = 0, .y1 = t.height, .z0 = -z, .z1 = z};
  b.heights.push_back(0.0f);
  for (int i = 0; i < bands; ++i) {
    const float y = step * static_cast<float>(i);
    const float sky = static_cast<float>(i) / static_cast<float>(bands);
    // The glass takes 0.4 to 0.92 of a band, and the wall above it runs on into the next band's
    // lower wall. With bands of 4 m that is glass from 1.6 to 3.68 m.
    b.heights.push_back(y + 0.4f * step);
    b.rows.push_back(t.wall);
    b.heights.push_back(y + 0.92f * step);
    b.rows.push_back(Mix(t.glass, Color{0.75f, 0.85f, 0.95f, 1}, 0.35f * sky));
  }
  b.heights.push_back(t.height);
  b.rows.push_back(t.wall);
  b.roof = Mix(t.wall, Color{0, 0, 0, 1}, 0.2f);
  Block(o, b);
  // A rooftop box.
  Block(o, {.x0 = -0.25f * x, .x1 = 0.3f * x, .y0 = t.height, .y1 = t.height + 2.5f, .z0 = -0.3f * z, .z1 = 0.2f * z,
            .rows = {b.roof}, .roof = b.roof});
  if (!detail) return;
  // Mullions: upright strips of wall over the glass, a window's width apart, on every face.
  const Out d{*detail, f};
  // Counted from the width and used for the sides too, where the strips are spread over the depth
  // instead. At 20 m wide there are 6 columns and so 5 strips a face; the minimum of 2 leaves at
  // least one.
  const int columns = std::max(2, static_cast<int>(t.width / 3.0f));
  const float w = 0.35f;
  for (int face = 0; face < 4; ++face) {
    const bool alongX = face < 2;
    const float span = alongX ? t.width : t.depth;
    // Faces 0 and 1 are the -z and +z walls, 2 and 3 the -x and +x walls. The extra 0.05 m holds
    // the strips in front of the glass, since at the same depth the two would flicker.
    const float fixed = (face % 2 == 0 ? -1.0f : 1.0f) * ((alongX ? z : x) + 0.05f);
    for (int c = 1; c < columns; ++c) {
      const float u = -0.5f * span + span * static_cast<float>(c) / static_cast<float>(columns);
      auto at = [&](float along, float y) { return alongX ? Vec3(along, y, fixed) : Vec3(fixed, y, along); };
      d.Quad(at(u - w, 1.0f), at(u + w, 1.0f), at(u + w, t.height), at(u - w, t.height), t.wall);
    }
  }
}

struct WarehouseDef {
  float width, height, depth;
  Color wall, roof, door;
};
void Warehouse(const Out& o, const WarehouseDef& w) {
  const float x = 0.5f * w.width, z = 0.5f * w.depth, eaves = 0.8f * w.height;
  const Color light{0.78f, 0.86f, 0.9f, 1};
  // Wall up to 0.7 of the eaves, a pale strip of light above it, then a darker band under the
  // roof. The top is left open because the two roof slopes close it.
  Block(o, {.x0 = -x, .x1 = x, .y0 = 0, .y1 = eaves, .z0 = -z, .z1 = z,
            .heights = {0, 0.7f * eaves, 0.84f * eaves, eaves},
            .rows = {w.wall, Mix(w.wall, light, 0.55f), Mix(w.wall, Color{0, 0, 0, 1}, 0.1f)},
            .top = false});
  // The ridge runs along the long side (x).
  const float zm = 0.0f;
  const Color dark = Mix(w.roof, Color{0, 0, 0, 1}, 0.2f);
  o.Quad(Vec3(-x, eaves, -z - 0.3f), Vec3(x, eaves, -z - 0.3f), Vec3(x, w.height, zm), Vec3(-x, w.height, zm), dark,
         w.roof);
  o.Quad(Vec3(-x, eaves, z + 0.3f), Vec3(x, eaves, z + 0.3f), Vec3(x, w.height, zm), Vec3(-x, w.height, zm), dark,
         w.roof);
  o.Tri(Vec3(-x, eaves, -z), Vec3(-x, eaves, z), Vec3(-x, w.height, zm), w.wall);
  o.Tri(Vec3(x, eaves, -z), Vec3(x, eaves, z), Vec3(x, w.height, zm), w.wall);
  // Roller doors on the front (+z, towards the road).
  const int doors = std::max(1, static_cast<int>(w.width / 12.0f));
  // Doors sit in the middle of equal shares of the front: 30 m gives two, at x = -7.5 and 7.5.
  // They stand 0.08 m ahead of the wall so that it does not show through them.
  for (int i = 0; i < doors; ++i) {
    const float cx = -x + w.width * (static_cast<float>(i) + 0.5f) / static_cast<float>(doors);
    // Half a door's width. The 2.5 m limit fits easily into a share of 12 m or more, and 0.18 of
    // the width keeps the single door of a small building inside its front.
    const float dw = std::min(2.5f, 0.18f * w.width);
    o.Quad(Vec3(cx - dw, 0.05f, z + 0.08f), Vec3(cx + dw, 0.05f, z + 0.08f), Vec3(cx + dw, 0.55f * eaves, z + 0.08f),
           Vec3(cx - dw, 0.55f * eaves, z + 0.08f), w.door, Mix(w.door, Color{1, 1, 1, 1}, 0.15f));
  }
}

// A grandstand facing +z: rows of seats stepping up towards the back, full of people, under a roof.
struct StandDef {
  float length, height, depth;
  Color frame, seats;
  std::uint32_t seed;
};
void Stand(const Out& o, const StandDef& s, TriangleSoup* detail, const Frame& f) {
  const float x = 0.5f * s.length, z = 0.5f * s.depth;
  const int steps = 6;
  // The seats climb to 0.7 of the height and leave the rest open under the roof. A stand 12 m high
  // and 12 m deep rises 1.4 m and goes back 2 m per row, its last row ending at the back wall.
  const float rise = 0.7f * s.height / steps, run = s.depth / steps;
  std::mt19937 rng(s.seed);
  const Color crowd[] = {Rgb(0xE53935), Rgb(0x1E88E5), Rgb(0xFDD835), Rgb(0xFAFAFA), Rgb(0x43A047), Rgb(0x212121),
                         Rgb(0xFB8C00), Rgb(0x8E24AA)};
  const int segs = std::max(3, static_cast<int>(s.length / 6.0f));
  for (int i = 0; i < steps; ++i) {
    const float y = rise * static_cast<float>(i + 1), zf = z - run * static_cast<float>(i), zb = zf - run;
    // The riser: people sitting, in patches of colour along the row.
    for (int k = 0; k < segs; ++k) {
      const float xa = -x + s.length * static_cast<float>(k) / segs, xb = -x + s.length * static_cast<float>(k + 1) / segs;
      // The remainder must match the number of entries in crowd. Blending a third of the seat
      // colour in keeps the patches from looking like plain blocks of paint.
      const Color c = Mix(crowd[rng() % 8], s.seats, 0.35f);
      o.Quad(Vec3(xa, y - rise, zf), Vec3(xb, y - rise, zf), Vec3(xb, y, zf), Vec3(xa, y, zf), Mix(c, Color{0, 0, 0, 1}, 0.2f), c);
    }
    o.Quad(Vec3(-x, y, zf), Vec3(x, y, zf), Vec3(x, y, zb), Vec3(-x, y, zb), s.seats);
  }
  const float top = rise * steps;
  // Back wall, ends, roof on the back wall.
  o.Quad(Vec3(-x, 0, -z), Vec3(x, 0, -z), Vec3(x, s.height, -z), Vec3(-x, s.height, -z), s.frame);
  // The ends are single sloping panels, from one step high at the front to the top row at the
  // back, rather than following the steps.
  o.Quad(Vec3(-x, 0, z), Vec3(-x, 0, -z), Vec3(-x, top, -z), Vec3(-x, rise, z), s.frame);
  o.Quad(Vec3(x, 0, z), Vec3(x, 0, -z), Vec3(x, top, -z), Vec3(x, rise, z), s.frame);
  const Color roof = Mix(s.frame, Color{1, 1, 1, 1}, 0.3f);
  // Tilts up by 0.6 m towards the track and reaches 1 m past the stand at the front and both ends.
  // It belongs to the solid mesh, while its posts are drawn only when there is a detail mesh.
  o.Quad(Vec3(-x - 1, s.height, -z), Vec3(x + 1, s.height, -z), Vec3(x + 1, s.height + 0.6f, z + 1.0f),
         Vec3(-x - 1, s.height + 0.6f, z + 1.0f), roof);
  if (!detail) return;
  // Posts holding the roof's front.
  const Out d{*detail, f};
  // Posts stand on the borders between seat patches: 60 m gives 10 patches and a post at every
  // second border. With three patches segs / 4 is 0, and without the minimum of 1 the loop would
  // never move on.
  for (int k = 0; k <= segs; k += std::max(1, segs / 4)) {
    const float px = -x + s.length * static_cast<float>(k) / segs;
    Prism(d, {.sides = 4, .r0 = 0.2f, .r1 = 0.2f, .y0 = 0, .y1 = s.height + 0.6f, .x = px, .z = z + 0.8f,
              .low = s.frame, .high = s.frame, .cap = false});
  }
}

// A harbour gantry crane: four legs, a beam over them, a boom reaching out over the front (+z).
struct CraneDef {
  float width, height, depth;
  Color paint;
};
void Crane(const Out& o, const CraneDef& c) {
  const float x = 0.5f * c.width, z = 0.5f * c.depth, h = c.height;
  const Color dark = Mix(c.paint, Color{0, 0, 0, 1}, 0.3f);
  for (float sx : {-x, x})
    for (float sz : {-z, z})
      Prism(o, {.sides = 4, .r0 = 0.5f, .r1 = 0.4f, .y0 = 0, .y1 = 0.72f * h, .x = sx, .z = sz, .turn = kPi / 4,
                .low = dark, .high = c.paint, .cap = false});
  // Beams and machinery house stack up from the legs' top, while the boom hangs from the full
  // height. At 40 m the beams span 28.8 to 30.4 m, the house ends at 33.9 m and the boom lies
  // between 38.5 and 40 m.
  const float y0 = 0.72f * h, y1 = y0 + 1.6f;
  // Cross beams on both sides, the machinery house, the boom forward and the counter-jib back.
  for (float sx : {-x, x})
    Block(o, {.x0 = sx - 0.6f, .x1 = sx + 0.6f, .y0 = y0, .y1 = y1, .z0 = -z - 1.0f, .z1 = z + 1.0f, .rows = {c.paint},
              .roof = c.paint});
  Block(o, {.x0 = -x, .x1 = x, .y0 = y0, .y1 = y1, .z0 = -z - 1.0f, .z1 = -z + 1.0f, .rows = {c.paint}, .roof = c.paint});
  Block(o, {.x0 = -2.5f, .x1 = 2.5f, .y0 = y1, .y1 = y1 + 3.5f, .z0 = -z - 2.0f, .z1 = -z + 3.0f,
            .rows = {Rgb(0xECEFF1)}, .roof = Rgb(0xB0BEC5)});
  // The boom reaches far outside the crane's own size. With a depth of 20 m it runs from z = -20
  // to z = 58, while the legs stand at -10 and 10.
  Block(o, {.x0 = -0.8f, .x1 = 0.8f, .y0 = h - 1.5f, .y1 = h, .z0 = -z - 10.0f, .z1 = z + 2.4f * c.depth,
            .rows = {c.paint}, .roof = c.paint});
  // Stays from the top of the house to the boom's tip.
  o.Tri(Vec3(0, y1 + 3.5f, -z), Vec3(0, h, z + 2.4f * c.depth), Vec3(0, h - 0.6f, z + 2.4f * c.depth), dark);
}

struct ContainerDef {
  float length, height, width;
  std::uint32_t colour, seed;
};
void Containers(const Out& o, const ContainerDef& c) {
  std::mt19937 rng(c.seed);
  const std::uint32_t paints[] = {c.colour, 0x1565C0, 0x2E7D32, 0xEF6C00, 0x6D4C41, 0x00838F, 0xC62828, 0x9E9E9E};
  // One to three containers. The height given is that of one container, so a stack can stand three
  // times as tall as its size says.
  const int stack = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < stack; ++i) {
    const Color p = Rgb(paints[rng() % 8]);
    const float y = c.height * static_cast<float>(i);
    // Slides a container by up to 0.4 m either way along its length, so the stack does not look
    // like one block. Each one keeps its own roof, which shows where the one above has slid away.
    const float shift = (Jitter(rng) - 0.5f) * 0.8f;
    Block(o, {.x0 = -0.5f * c.width, .x1 = 0.5f * c.width, .y0 = y, .y1 = y + c.height,
              .z0 = -0.5f * c.length + shift, .z1 = 0.5f * c.length + shift,
              .heights = {y, y + 0.2f * c.height, y + 0.8f * c.height, y + c.height},
              .rows = {Mix(p, Color{0, 0, 0, 1}, 0.2f), p, Mix(p, Color{1, 1, 1, 1}, 0.1f)}, .roof = p});
  }
}

struct CliffDef {
  float width, height, depth;
  Color rock;
  float snow;
  std::uint32_t seed;
};
// A tall rough pillar of rock in layers.
void Cliff(const Out& o, const CliffDef& c) {
  std::mt19937 rng(c.seed);
  constexpr int kSides = 7;
  const int layers = 3;
  float r[layers + 1][kSides];
  // All radii are drawn before any face is built, so two layers meeting at a height read the same
  // ring and leave no crack. Each starts between 0.75 and 1.15, and the taper multiplies it by 1,
  // 0.82, 0.64 and 0.46 from foot to top.
  for (int l = 0; l <= layers; ++l)
    for (int i = 0; i < kSides; ++i) r[l][i] = (0.75f + 0.4f * Jitter(rng)) * (1.0f - 0.18f * static_cast<float>(l));
  for (int l = 0; l < layers; ++l) {
    const float y0 = c.height * static_cast<float>(l) / layers, y1 = c.height * static_cast<float>(l + 1) / layers;
    const Color band = Mix(c.rock, l % 2 ? Color{1, 0.9f, 0.75f, 1} : Color{0.3f, 0.15f, 0.1f, 1}, 0.15f);
    const Color up = Mix(band, Color{1, 0.92f, 0.8f, 1}, 0.1f);
    for (int i = 0; i < kSides; ++i) {
      // Wraps the last side back to point 0, so the pillar closes on exactly the point it began
      // with.
      const int k = (i + 1) % kSides;
      const float a0 = 2 * kPi * i / kSides, a1 = 2 * kPi * k / kSides;
      auto at = [&](int layer, int idx, float a, float y) {
        return Vec3(0.5f * c.width * r[layer][idx] * std::cos(a), y, 0.5f * c.depth * r[layer][idx] * std::sin(a));
      };
      o.Quad(at(l, i, a0, y0), at(l, k, a1, y0), at(l + 1, k, a1, y1), at(l + 1, i, a0, y1), band, up);
    }
  }
  const Color cap = Mix(Mix(c.rock, Color{1, 0.9f, 0.7f, 1}, 0.2f), kSnow, c.snow);
  const float top = c.height;
  for (int i = 0; i < kSides; ++i) {
    const int k = (i + 1) % kSides;
    const float a0 = 2 * kPi * i / kSides, a1 = 2 * kPi * k / kSides;
    // Closes the top with a fan round a point 0.6 m above the full height. Snow colours this cap
    // and nothing below it.
    o.Tri(Vec3(0.5f * c.width * r[layers][i] * std::cos(a0), top, 0.5f * c.depth * r[layers][i] * std::sin(a0)),
          Vec3(0.5f * c.width * r[layers][k] * std::cos(a1), top, 0.5f * c.depth * r[layers][k] * std::sin(a1)),
          Vec3(0, top + 0.6f, 0), cap);
  }
}

struct WaterDef {
  float width, depth;
  Color water;
  std::uint32_t seed;
};
void Water(const Out& o, const WaterDef& w) {
  std::mt19937 rng(w.seed);
  constexpr int kSides = 14;
  Vec3 rim[kSides];
  for (int i = 0; i < kSides; ++i) {
    // The rim lies between 0.8 and 1.05 of the half size. Since the angle steps evenly and just
    // the distance varies, the fan from the centre cannot fold over itself.
    const float a = 2 * kPi * i / kSides, s = 0.8f + 0.25f * Jitter(rng);
    rim[i] = Vec3(0.5f * w.width * s * std::cos(a), 0, 0.5f * w.depth * s * std::sin(a));
  }
  const Color deep = Mix(w.water, Color{0, 0.05f, 0.15f, 1}, 0.3f), shore = Mix(w.water, Color{0.8f, 0.9f, 0.9f, 1}, 0.3f);
  // The surface is flat at the foot's height, so whoever places it decides how far it lies above
  // the ground. The colour deepens from the rim to the centre.
  for (int i = 0; i < kSides; ++i) o.Tri(rim[i], rim[(i + 1) % kSides], Vec3(0), shore, shore, deep);
}

void Light(const Out& o, float height, Color pole) {
  Prism(o, {.sides = 4, .r0 = 0.18f, .r1 = 0.12f, .y0 = 0, .y1 = height, .low = pole, .high = pole, .cap = false});
  Block(o, {.x0 = -0.3f, .x1 = 0.3f, .y0 = height - 0.3f, .y1 = height, .z0 = -0.2f, .z1 = 1.6f, .rows = {pole},
            .roof = pole});
  // The lamp lies 0.02 m below the arm, which has no underside of its own as Block draws no floor.
  // It is slightly smaller than the arm and reaches out the same way, along local +z.
  o.Quad(Vec3(-0.28f, height - 0.32f, 0.1f), Vec3(0.28f, height - 0.32f, 0.1f), Vec3(0.28f, height - 0.32f, 1.5f),
         Vec3(-0.28f, height - 0.32f, 1.5f), Rgb(0xFFF59D, 1.1f));
}

void Fence(const Out& o, float height, float length, Color wood) {
  const float z = 0.5f * length;
  const Color dark = Mix(wood, Color{0, 0, 0, 1}, 0.25f);
  for (float y : {0.45f * height, 0.85f * height})
    o.Quad(Vec3(0, y - 0.12f, -z), Vec3(0, y - 0.12f, z), Vec3(0, y + 0.12f, z), Vec3(0, y + 0.12f, -z), dark, wood);
  for (int i = 0; i < 3; ++i) {
    // Three posts, 0.2 m wide: a 10 m fence has them at z = -4.9, 0 and 4.9, flush with the ends
    // of the rails.
    const float pz = -z + length * static_cast<float>(i) / 2.0f * 0.98f + 0.1f;
    o.Quad(Vec3(0, 0, pz - 0.1f), Vec3(0, 0, pz + 0.1f), Vec3(0, height, pz + 0.1f), Vec3(0, height, pz - 0.1f), dark);
  }
}

// An advertising board on two posts, its face along the road.
void Hoarding(const Out& o, float height, float length, Color paint) {
  // The board begins 0.5 m up and its lowest 22 percent is a white strip. At 2.5 m high the strip
  // runs from 0.5 to 0.94 m and the paint from there to the top, so the height must be more than
  // 0.5 m.
  const float z = 0.5f * length, y0 = 0.5f, band = y0 + 0.22f * (height - y0);
  const Color post = Rgb(0x90A4AE), white = Rgb(0xF5F5F5);
  o.Quad(Vec3(0, y0, -z), Vec3(0, y0, z), Vec3(0, band, z), Vec3(0, band, -z), white);
  o.Quad(Vec3(0, band, -z), Vec3(0, band, z), Vec3(0, height, z), Vec3(0, height, -z), Mix(paint, Color{0, 0, 0, 1}, 0.15f),
         paint);
  for (float pz : {-0.8f * z, 0.8f * z})
    o.Quad(Vec3(0.1f, 0, pz - 0.12f), Vec3(0.1f, 0, pz + 0.12f), Vec3(0.1f, y0, pz + 0.12f), Vec3(0.1f, y0, pz - 0.12f), post);
}

}  // namespace

// Only appends, so many things can share one pair of meshes. A kind that matches no branch adds
// nothing and raises no error. Towers, buildings and stands are the kinds that use detail; for the
// rest it makes no difference whether it is given.
void AppendThing(const SceneryThing& t, TriangleSoup& solid, TriangleSoup* detail) {
  const Frame f(t.position, t.heading);
  const Out o{solid, f};
  const Color c = Rgb(t.colour);
  const std::uint32_t seed = static_cast<std::uint32_t>(t.position.x * 131.0f) ^ static_cast<std::uint32_t>(t.position.z * 71.0f);
  const Vec3 s = t.size;
  const std::string& k = t.kind;
  if (k == "pine") {
    Pine(o, {.height = s.y, .radius = 0.5f * s.x, .leaf = c, .trunk = Rgb(0x5D4037), .snow = t.snow});
  } else if (k == "tree") {
    Tree(o, {.height = s.y, .radius = 0.5f * s.x, .leaf = c, .trunk = Rgb(0x6D4C41), .seed = seed});
  } else if (k == "bush") {
    Blob(o, {.centre = Vec3(0, 0.4f * s.y, 0), .radius = Vec3(0.5f * s.x, 0.6f * s.y, 0.5f * s.z),
             .low = Mix(c, Color{0, 0, 0, 1}, 0.3f), .mid = c, .high = Mix(c, Color{1, 1, 0.7f, 1}, 0.15f), .seed = seed});
  } else if (k == "rock") {
    // Its centre is low and its vertical radius large, so the bottom point lies 0.19 of the height
    // under the foot. The rock looks sunk into the ground instead of balancing on a tip.
    Blob(o, {.centre = Vec3(0, 0.3f * s.y, 0), .radius = Vec3(0.5f * s.x, 0.7f * s.y, 0.5f * s.z),
             .low = Mix(c, Color{0, 0, 0, 1}, 0.3f), .mid = c, .high = Mix(Mix(c, Color{1, 1, 1, 1}, 0.15f), kSnow, t.snow),
             .seed = seed});
  } else if (k == "cliff") {
    Cliff(o, {.width = s.x, .height = s.y, .depth = s.z, .rock = c, .snow = t.snow, .seed = seed});
  } else if (k == "cactus") {
    const Color dark = Mix(c, Color{0, 0, 0, 1}, 0.25f);
    Prism(o, {.sides = 5, .r0 = 0.5f * s.x, .r1 = 0.42f * s.x, .y0 = 0, .y1 = s.y, .low = dark, .high = c});
    Prism(o, {.sides = 4, .r0 = 0.3f * s.x, .r1 = 0.26f * s.x, .y0 = 0.45f * s.y, .y1 = 0.8f * s.y, .x = 0.9f * s.x,
              .low = dark, .high = c});
  } else if (k == "house") {
    const std::uint32_t roofs[] = {0x8D3B2F, 0x5D4037, 0x455A64, 0xA1502E};
    House(o, {.width = s.x, .height = s.y, .depth = s.z, .wall = c, .roof = Rgb(roofs[seed % 4]),
              .window = Rgb(0x37474F)});
  } else if (k == "tower" || k == "building") {
    const std::uint32_t glass[] = {0x2F4F6F, 0x35506A, 0x3E5C76, 0x26415C};
    Tower(o, {.width = s.x, .height = s.y, .depth = s.z, .wall = c, .glass = Rgb(glass[seed % 4])}, detail, f);
  } else if (k == "warehouse") {
    Warehouse(o, {.width = s.x, .height = s.y, .depth = s.z, .wall = c, .roof = Rgb(0x78909C),
                  .door = Rgb(0x546E7A)});
  } else if (k == "stand") {
    Stand(o, {.length = s.x, .height = s.y, .depth = s.z, .frame = c, .seats = Rgb(0x90A4AE), .seed = seed}, detail, f);
  } else if (k == "crane") {
    Crane(o, {.width = s.x, .height = s.y, .depth = s.z, .paint = c});
  } else if (k == "container") {
    Containers(o, {.length = s.x, .height = s.y, .width = s.z, .colour = t.colour, .seed = seed});
  } else if (k == "light") {
    Light(o, s.y, Rgb(0x78909C));
  } else if (k == "tyres") {
    // Three rings a third of the height each, the top one fading to white. The lower two need no
    // cap, as the ring above covers them.
    for (int i = 0; i < 3; ++i)
      Prism(o, {.sides = 6, .r0 = 0.5f * s.x, .r1 = 0.5f * s.x, .y0 = s.y * i / 3.0f, .y1 = s.y * (i + 1) / 3.0f,
                .low = Rgb(0x1A1A1A), .high = i == 2 ? Rgb(0xEEEEEE) : Rgb(0x333333), .cap = i == 2});
  } else if (k == "water") {
    Water(o, {.width = s.x, .depth = s.z, .water = c, .seed = seed});
  } else if (k == "fence") {
    Fence(o, s.y, s.z, c);
  } else if (k == "hoarding") {
    Hoarding(o, s.y, s.z, c);
  }
}

TriangleSoup BuildBanks(const Terrain& terrain, std::uint32_t colour, float grain) {
  TriangleSoup out;
  const std::vector<Vec3>& line = terrain.line();
  const std::size_t n = line.size();
  // A road that rises less than 0.5 m over the base gets no banks, and fewer than three samples
  // are not treated as a road. The empty result has no triangles.
  if (n < 3 || terrain.top() - terrain.base() < 0.5f) return out;
  // The braces matter: they keep the temporary Frame alive as long as o, which stores a reference
  // to it. Built through a constructor or with parentheses, that reference would dangle.
  const Out o{out, Frame(Vec3(0.0f), 0.0f)};
  const Color ground = Rgb(colour);
  // Slightly below the flat ground, so the foot of a bank is buried and leaves no gap.
  const float base = terrain.base() - 0.05f;
  const std::size_t step = 2;  // every other sample of the road's shape
  const std::size_t last = terrain.loop() ? n : n - 1;
  for (float side : {-1.0f, 1.0f}) {
    for (std::size_t i = 0; i < last; i += step) {
      // Stops the last piece at the end of the road even when the step would overshoot. A loop of
      // 7 samples ends with 6 to 7, and 7 % 7 joins it to sample 0; an open line of 6 ends with 4
      // to 5.
      const std::size_t k = std::min(i + step, terrain.loop() ? n : n - 1);
      const Vec3 a = line[i % n], b = line[k % n];
      // Skipped only when both ends are low. A piece with one high end is still drawn, so the bank
      // runs down to the ground instead of stopping in an upright cut.
      if (a.y - base < 0.3f && b.y - base < 0.3f) continue;
      auto edge = [&](std::size_t idx, const Vec3& p, float reach, float y) {
        // Turns the road's direction a quarter to point sideways: heading along +z gives +x, and
        // side picks which way. Two neighbouring pieces ask for the same sample where they meet,
        // get the same point and so join without a crack.
        const Vec2 d = terrain.Direction(idx % n);
        const Vec2 right(d.y, -d.x);
        return Vec3(p.x + right.x * side * reach, y, p.z + right.y * side * reach);
      };
      // The foot lies as far out as the fall needs: 3 m above the base at 0.6 m per metre puts it
      // 5 m beyond the edge. It uses Terrain's own constant so that the drawn slope keeps that
      // fall.
      const float ra = terrain.edge() + (a.y - base) / Terrain::kBankFall;
      const float rb = terrain.edge() + (b.y - base) / Terrain::kBankFall;
      // Scrambles the sample's number into a value from -0.5 to just under 0.5, times the grain,
      // so a piece keeps its shade without a generator. A positive value lightens both top and
      // foot, a negative one darkens both, and a grain of 0 leaves the bank even.
      const float wander = grain * (static_cast<float>((i * 2654435761u) % 1000) / 1000.0f - 0.5f);
      const Color top = Mix(ground, Color{1, 1, 0.9f, 1}, 0.06f + wander * 0.3f);
      const Color foot = Mix(ground, Color{0, 0, 0, 1}, 0.12f - wander * 0.3f);
      // The top is tucked 0.05 m in under the road's edge and 0.02 m below its surface, so the two
      // overlap without a gap and without fighting for the same depth.
      const Vec3 ta = edge(i, a, terrain.edge() - 0.05f, a.y - 0.02f), tb = edge(k, b, terrain.edge() - 0.05f, b.y - 0.02f);
      const Vec3 fa = edge(i, a, ra, base), fb = edge(k, b, rb, base);
      o.Quad(fa, fb, tb, ta, foot, top);
    }
  }
  return out;
}

TriangleSoup BuildBackdrop(const BackdropLook& h, Vec2 reach, float depth, std::uint32_t haze, std::uint32_t seed) {
  TriangleSoup out;
  // Both extents are divisors in the outline below, so a track without size gets no backdrop.
  if (reach.x <= 0 || reach.y <= 0) return out;
  const Out o{out, Frame(Vec3(0.0f), 0.0f)};
  std::mt19937 rng(seed * 7919u + 17u);
  float phase[6];
  for (float& p : phase) p = Jitter(rng) * 2 * kPi;
  // A smooth wandering 0..1 round the ring.
  auto wave = [&](float a, float k) {
    // The angle is multiplied by whole numbers, so the wave has the same value at 0 and at a full
    // turn and the ring closes without a step. The weights add up to 1, which keeps the result
    // within 0..1. A different k shifts the waves and gives another profile.
    const float v = 0.5f * std::sin(a * 3 + phase[0] + k) + 0.3f * std::sin(a * 7 + phase[1] + 2 * k) +
                    0.2f * std::sin(a * 13 + phase[2] + 3 * k);
    return 0.5f + 0.5f * v;
  };
  const Color base = Rgb(h.colour), far = Mix(base, Rgb(haze), 0.45f);
  const float foot = -depth;
  // A rounded rectangle: r(a) of a superellipse through the half-extents, `extra` metres farther out.
  auto at = [&](float a, float extra, float y) {
    // Angle 0 points along +z at distance reach.y, and a quarter turn along +x at reach.x. With
    // both at 100 m the diagonal comes out at about 119 m, between a circle's 100 and a square
    // corner's 141.
    const float sx = std::abs(std::sin(a)) / reach.x, cz = std::abs(std::cos(a)) / reach.y;
    const float r = std::pow(std::pow(sx, 4.0f) + std::pow(cz, 4.0f), -0.25f) + extra;
    return Vec3(r * std::sin(a), y, r * std::cos(a));
  };
  const float radius = 0.0f;
  if (h.kind == "skyline") {
    constexpr int kBlocks = 110;
    float prevTop = 0;
    const Color glass = Mix(base, Color{0.12f, 0.2f, 0.3f, 1}, 0.6f);
    // Runs one pass beyond the last block. Pass 0 draws no side wall, having no block before it,
    // so the extra pass adds the one at the full turn and no face.
    for (int i = 0; i <= kBlocks; ++i) {
      const float a0 = 2 * kPi * i / kBlocks, a1 = 2 * kPi * (i + 1) / kBlocks;
      // Squaring the random part makes most blocks low and a few very tall, while the wave groups
      // the tall ones into districts. A draw of 0.5 with the wave at 0.5 gives 0.675 * 0.95, or
      // about 64 m for a height of 100.
      const float tall = h.height * (0.35f + 1.3f * std::pow(Jitter(rng), 2.0f)) * (0.55f + 0.8f * wave(a0, 0));
      const Color tints[] = {Color{1.0f, 0.93f, 0.82f, 1}, Color{0.8f, 0.88f, 1.0f, 1}, Color{1, 1, 1, 1},
                             Color{0.2f, 0.22f, 0.26f, 1}};
      const Color c = Mix(base, tints[rng() % 4], 0.1f + 0.25f * Jitter(rng));
      if (i < kBlocks) {
        // Wall and rows of windows up the face.
        const float ys[] = {foot, 0.25f * tall, 0.37f * tall, 0.5f * tall, 0.62f * tall, 0.75f * tall, 0.87f * tall, tall};
        // Eight heights make seven bands, and the odd ones are glass: 0.25 to 0.37, 0.5 to 0.62
        // and 0.75 to 0.87 of the block.
        for (int band = 0; band < 7; ++band)
          o.Quad(at(a0, radius, ys[band]), at(a1, radius, ys[band]), at(a1, radius, ys[band + 1]),
                 at(a0, radius, ys[band + 1]), band % 2 == 1 ? Mix(glass, c, 0.2f) : c);
      }
      // The step between neighbours, facing round the ring.
      if (i > 0) o.Quad(at(a0, radius, foot), at(a0, radius + 12, foot), at(a0, radius + 12, std::max(prevTop, tall)),
                        at(a0, radius, std::max(prevTop, tall)), Mix(c, Color{0, 0, 0, 1}, 0.15f));
      prevTop = tall;
      if (i == kBlocks) break;
    }
    // Low hills behind the towers.
    for (int i = 0; i < 48; ++i) {
      const float a0 = 2 * kPi * i / 48, a1 = 2 * kPi * (i + 1) / 48;
      // Stands 90 m behind the blocks. The right end of a piece is computed exactly like the left
      // end of the next, so the ridge is unbroken.
      o.Quad(at(a0, radius + 90, foot), at(a1, radius + 90, foot), at(a1, radius + 90, 0.6f * h.height * wave(a1, 2)),
             at(a0, radius + 90, 0.6f * h.height * wave(a0, 2)), far);
    }
    return out;
  }
  // Hills, mountains or mesas: two rows, the farther one taller and hazier.
  for (int row = 0; row < 2; ++row) {
    constexpr int kSegments = 72;
    const float r = radius + 110.0f * row;
    // The farther row stands 110 m behind, so it is made half as tall again to show above the
    // nearer one.
    const float tall = h.height * (row == 0 ? 1.0f : 1.5f);
    const Color near = row == 0 ? base : far;
    const Color low = Mix(near, Color{0, 0, 0, 1}, 0.25f);
    auto height = [&](float a) {
      // Shifting the wave for the second row keeps its peaks from repeating those in front.
      const float w = wave(a, static_cast<float>(row) * 1.7f);
      if (h.kind == "mountains") return tall * (0.25f + 1.2f * std::pow(w, 2.2f));
      // Flat tops and flat floors joined by a steep ramp. The ramp climbs from 0.2 at w = 0.45 to
      // 1.0 at w = 0.55, meeting both levels exactly; changing one number means changing the
      // others with it.
      if (h.kind == "mesas") return tall * (w > 0.55f ? 1.0f : w > 0.45f ? 0.2f + 8.0f * (w - 0.45f) : 0.2f);
      return tall * (0.3f + 0.8f * w);
    };
    for (int i = 0; i < kSegments; ++i) {
      const float a0 = 2 * kPi * i / kSegments, a1 = 2 * kPi * (i + 1) / kSegments;
      // The height depends on the angle alone, so neighbouring segments agree on their shared
      // edge.
      const float h0 = height(a0), h1 = height(a1);
      // Middle points pushed out a little: a rounded shoulder.
      const float m0 = 0.55f * h0, m1 = 0.55f * h1;
      const Color mid = h.kind == "mesas" ? Mix(near, Color{1, 0.8f, 0.6f, 1}, 0.15f) : near;
      auto topColour = [&](float y) {
        Color c = h.kind == "mesas" ? Mix(near, Color{1, 0.9f, 0.75f, 1}, 0.25f) : Mix(near, Color{1, 1, 0.9f, 1}, 0.08f);
        // Snow starts at 0.8 of the row's height and is full at 1.2: for 200 m, from 160 to 240 m,
        // with half of it at 200. Mountains can pass that mark, hills reach at most three quarters
        // of the fade and mesas half.
        if (h.snow > 0 && y > 0.8f * tall) c = Mix(c, kSnow, h.snow * std::min(1.0f, (y - 0.8f * tall) / (0.4f * tall)));
        return c;
      };
      o.Quad(at(a0, r, foot), at(a1, r, foot), at(a1, r + 6, m1), at(a0, r + 6, m0), low, mid);
      // Two triangles instead of a quad, because each ridge point needs its own colour: one may be
      // snowy and its neighbour bare. For a ridge 100 m high the shoulder is at 55 m, 6 m behind
      // the foot, and the ridge 14 m behind it.
      o.Tri(at(a0, r + 6, m0), at(a1, r + 6, m1), at(a1, r + 14, h1), mid, mid, topColour(h1));
      o.Tri(at(a0, r + 6, m0), at(a1, r + 14, h1), at(a0, r + 14, h0), mid, topColour(h1), topColour(h0));
    }
  }
  return out;
}

}  // namespace zv
