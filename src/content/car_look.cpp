// A car's look from its CarLookDef: the body as one mesh of triangles coloured per point, wheels with
// rims, the brake lights, the boost flame's and the sparks' places, the shadow.
#include <algorithm>
#include <cmath>

#include "content/cars.h"
#include "platform/render/mesh.h"
#include "presentation/car_effects.h"
#include "presentation/car_wheels.h"
#include "presentation/triangle_soup.h"

namespace zv {

namespace {

constexpr float kPi = 3.14159265f;
// The look's origin above the car's ground.
constexpr float kLookHeight = 0.55f;

Color Rgb(std::uint32_t rgb, float scale = 1.0f) { return Color::FromRgb(rgb, 1.0f, scale); }
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

// The colours a body is painted in.
struct Paints {
  Color paint, lower, stripe, glass, roofRail, trim, head, tail, exhaust;
};

Paints PaintsOf(const CarDef& c) {
  const CarLookDef& l = c.look;
  Paints p;
  p.paint = Rgb(c.colour);
  p.lower = l.twoTone ? Rgb(l.lower) : Rgb(c.colour, 0.72f);
  p.stripe = l.striped ? Rgb(l.stripe) : p.paint;
  // Glass: the paint's own hue, dark, with a blue cast so that even a black car's windows read.
  const Color dark = Rgb(c.colour, 0.22f);
  p.glass = {dark.r * 0.6f + 0.06f, dark.g * 0.6f + 0.09f, dark.b * 0.6f + 0.15f, 1.0f};
  p.roofRail = Rgb(c.colour, 0.85f);
  p.trim = Rgb(l.trim);
  p.head = Rgb(0xFFF6DA);
  p.tail = Rgb(0x6E0A0A);
  p.exhaust = Rgb(0x2A2A2E);
  return p;
}

// The hull's top line at `z` (its ends held beyond them).
float HullTop(const CarHullDef& h, float z) {
  const auto& l = h.line;
  if (z >= l.front().x) return l.front().y;
  for (std::size_t i = 0; i + 1 < l.size(); ++i)
    if (z >= l[i + 1].x) {
      const float t = (z - l[i].x) / (l[i + 1].x - l[i].x);
      return l[i].y + (l[i + 1].y - l[i].y) * t;
    }
  return l.back().y;
}

// Where the hull's face is at height `y`, from the front (or the back): the nose (tail) face stands
// upright up to the line's first (last) point, then follows the line.
float HullEnd(const CarHullDef& h, float y, bool front) {
  std::vector<Vec2> l = h.line;
  if (!front) std::reverse(l.begin(), l.end());
  if (y <= l[0].y) return l[0].x;
  for (std::size_t i = 0; i + 1 < l.size(); ++i)
    if (y <= l[i + 1].y && l[i + 1].y > l[i].y) {
      const float t = (y - l[i].y) / (l[i + 1].y - l[i].y);
      return l[i].x + (l[i + 1].x - l[i].x) * t;
    }
  return l[1].x;
}

// The painted hull: a ring across each point of the line (sill, flank, shoulder, the top with a middle
// band for a stripe), the rings joined, the nose and tail closed.
void Hull(TriangleSoup& s, const CarLookDef& l, const Paints& p) {
  const CarHullDef& h = l.shape.hull;
  const std::size_t n = h.line.size();
  const float stripeHalf = l.striped ? 0.5f * l.stripeWidth : 0.25f;
  std::vector<std::array<Vec3, 8>> rings(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float w = h.halfWidth * (i == 0 ? h.noseTaper : i + 1 == n ? h.tailTaper : 1.0f);
    const float z = h.line[i].x, top = h.line[i].y;
    const float mid = h.bottom + 0.45f * (top - h.bottom);
    const float sh = w * h.shoulder;
    const float band = std::min(stripeHalf, 0.8f * sh);
    rings[i] = {Vec3(-0.94f * w, h.bottom, z), Vec3(-w, mid, z),     Vec3(-sh, top, z),       Vec3(-band, top, z),
                Vec3(band, top, z),            Vec3(sh, top, z),     Vec3(w, mid, z),         Vec3(0.94f * w, h.bottom, z)};
  }
  const Color faceColour[7] = {p.lower, p.paint, p.paint, p.stripe, p.paint, p.paint, p.lower};
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (int k = 0; k < 7; ++k)
      s.Quad(rings[i][k], rings[i][k + 1], rings[i + 1][k + 1], rings[i + 1][k], faceColour[k]);
  // Nose and tail: fans around each end's middle, a little darker than the flanks.
  for (std::size_t end : {std::size_t{0}, n - 1}) {
    const auto& r = rings[end];
    Vec3 centre(0.0f);
    for (const Vec3& q : r) centre += q;
    centre /= 8.0f;
    for (int k = 0; k < 8; ++k) {
      const Color c = (k == 2 || k == 3 || k == 4) ? p.paint : p.lower;
      s.Tri(centre, r[k], r[(k + 1) % 8], Mix(c, p.lower, 0.5f), c, c);
    }
  }
}

// The glasshouse: windows in glass, a painted rail along the roof's edge, the roof painted (with the
// stripe) where it lies flat.
void Cabin(TriangleSoup& s, const CarLookDef& l, const Paints& p) {
  const CarCabinDef& c = l.shape.cabin;
  const std::size_t n = c.line.size();
  float tallest = 0.05f;
  for (const Vec2& q : c.line) tallest = std::max(tallest, q.y - HullTop(l.shape.hull, q.x));
  const float stripeHalf = l.striped ? 0.5f * l.stripeWidth : 0.0f;
  struct Ring {
    Vec3 bl, tl, tr, br;
  };
  std::vector<Ring> rings(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float z = c.line[i].x;
    const float belt = HullTop(l.shape.hull, z) - 0.01f;
    const float top = std::max(c.line[i].y, belt);
    const float t = std::clamp((top - belt) / tallest, 0.0f, 1.0f);
    const float wt = c.halfWidth + (c.roofHalfWidth - c.halfWidth) * t;
    rings[i] = {Vec3(-c.halfWidth, belt, z), Vec3(-wt, top, z), Vec3(wt, top, z), Vec3(c.halfWidth, belt, z)};
  }
  auto side = [&](Vec3 b0, Vec3 t0, Vec3 t1, Vec3 b1) {
    // Glass up to the rail, the rail painted.
    const Vec3 r0 = b0 + (t0 - b0) * 0.84f, r1 = b1 + (t1 - b1) * 0.84f;
    s.Quad(b0, r0, r1, b1, p.glass);
    s.Quad(r0, t0, t1, r1, p.roofRail);
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Ring& a = rings[i];
    const Ring& b = rings[i + 1];
    side(a.bl, a.tl, b.tl, b.bl);
    side(a.br, a.tr, b.tr, b.br);
    const float slope = std::fabs((b.tl.y - a.tl.y) / (b.tl.z - a.tl.z));
    if (slope > 0.3f) {
      s.Quad(a.tl, a.tr, b.tr, b.tl, p.glass);  // windscreen, rear window
    } else if (stripeHalf > 0.0f) {
      auto at = [](Vec3 left, Vec3 right, float x) { return Vec3(x, left.y + (right.y - left.y) * 0.5f, left.z); };
      const Vec3 al = at(a.tl, a.tr, -stripeHalf), ar = at(a.tl, a.tr, stripeHalf);
      const Vec3 bl = at(b.tl, b.tr, -stripeHalf), br = at(b.tl, b.tr, stripeHalf);
      s.Quad(a.tl, al, bl, b.tl, p.paint);
      s.Quad(al, ar, br, bl, p.stripe);
      s.Quad(ar, a.tr, b.tr, br, p.paint);
    } else {
      s.Quad(a.tl, a.tr, b.tr, b.tl, p.paint);
    }
  }
  // An upright first or last station (a van's screen, a hatch's tailgate) closes in glass.
  for (std::size_t end : {std::size_t{0}, n - 1})
    if (rings[end].tl.y - rings[end].bl.y > 0.03f)
      s.Quad(rings[end].bl, rings[end].tl, rings[end].tr, rings[end].br, p.glass);
}

void Trim(TriangleSoup& s, const CarLookDef& l, const Paints& p) {
  const CarHullDef& h = l.shape.hull;
  const float nose = h.line.front().x, tail = h.line.back().x;
  // Bumpers: dark bars across the foot of the nose and the tail, standing a little proud.
  const float bumperH = 0.2f;
  s.Box(Vec3(0, h.bottom + 0.5f * bumperH, nose - 0.02f), Vec3(2.0f * h.halfWidth * h.noseTaper, bumperH, 0.2f),
        p.trim);
  s.Box(Vec3(0, h.bottom + 0.5f * bumperH, tail + 0.02f), Vec3(2.0f * h.halfWidth * h.tailTaper, bumperH, 0.2f),
        p.trim);
  // Lamps, mirrored, each a shallow block on the face at its height.
  for (float side : {-1.0f, 1.0f}) {
    const CarLampsDef& hl = l.headlights;
    s.Box(Vec3(side * hl.x, hl.y, HullEnd(h, hl.y, true) - 0.01f), Vec3(hl.width, hl.height, 0.07f), p.head);
    const CarLampsDef& tl = l.taillights;
    s.Box(Vec3(side * tl.x, tl.y, HullEnd(h, tl.y, false) + 0.01f), Vec3(tl.width, tl.height, 0.07f), p.tail);
  }
  for (float x : l.exhausts.x)
    s.Box(Vec3(x, l.exhausts.y, HullEnd(h, l.exhausts.y, false) - 0.05f), Vec3(0.13f, 0.1f, 0.16f), p.exhaust);
  // The spoiler: a lip on the tail's edge, or a wing on two stands with end plates.
  const CarSpoilerDef& sp = l.spoiler;
  const float deckZ = tail + 0.5f * sp.chord + 0.02f;
  const float deck = HullTop(h, deckZ);
  const Color wingPaint = Mix(p.paint, p.trim, 0.35f);
  switch (sp.kind) {
    case CarSpoilerDef::Kind::Lip:
      s.Box(Vec3(0, deck + 0.5f * sp.height, deckZ), Vec3(sp.width, sp.height, sp.chord), wingPaint);
      break;
    case CarSpoilerDef::Kind::Wing: {
      const float plateY = deck + sp.height;
      s.Box(Vec3(0, plateY, deckZ - 0.05f), Vec3(sp.width, 0.05f, sp.chord), wingPaint);
      for (float side : {-1.0f, 1.0f}) {
        s.Box(Vec3(side * 0.3f * sp.width, deck + 0.5f * sp.height, deckZ), Vec3(0.06f, sp.height, 0.12f), p.trim);
        s.Box(Vec3(side * 0.5f * sp.width, plateY + 0.03f, deckZ - 0.05f), Vec3(0.03f, 0.16f, sp.chord + 0.04f),
              p.trim);
      }
      break;
    }
    case CarSpoilerDef::Kind::None:
      break;
  }
}

// Only the high tier draws these: mirrors, the grille, number plates.
void Detail(TriangleSoup& s, const CarLookDef& l, const Paints& p) {
  const CarHullDef& h = l.shape.hull;
  const CarCabinDef& c = l.shape.cabin;
  const float mirrorZ = c.line.front().x - 0.2f;
  const float mirrorY = HullTop(h, mirrorZ) + 0.12f;
  for (float side : {-1.0f, 1.0f})
    s.Box(Vec3(side * (c.halfWidth + 0.1f), mirrorY, mirrorZ), Vec3(0.16f, 0.1f, 0.1f), p.roofRail);
  const float grilleY = 0.5f * (h.bottom + 0.2f + l.headlights.y);
  s.Box(Vec3(0, grilleY, HullEnd(h, grilleY, true) - 0.01f), Vec3(0.7f, 0.09f, 0.05f), Rgb(0x101215));
  const float plateY = h.bottom + 0.1f;
  s.Box(Vec3(0, plateY, h.line.front().x + 0.09f), Vec3(0.46f, 0.11f, 0.02f), Rgb(0xEDEDE4));
  s.Box(Vec3(0, plateY + 0.16f, HullEnd(h, plateY + 0.16f, false) - 0.02f), Vec3(0.46f, 0.11f, 0.02f),
        Rgb(0xEDEDE4));
}

// One wheel in its pivot's frame, axle along x, its outer face towards `side`: the tread, the tyre's
// wall and the rim with its spokes (every other slice of the rim in the rim's colour).
void Wheel(TriangleSoup& s, const CarWheelsDef& w, float side) {
  const int spokes = std::clamp(w.spokes, 3, 8);
  const int n = spokes >= 4 ? 2 * spokes : 4 * spokes;
  const float r = w.radius, rim = 0.62f * w.radius;
  const float inner = -side * 0.5f * w.width, outer = side * 0.5f * w.width;
  const Color tyre = Rgb(0x1C1C1E), wall = Rgb(0x2B2B2E), rimColour = Rgb(w.rim), gap = Rgb(w.rim, 0.3f);
  auto at = [](float x, float radius, float a) { return Vec3(x, radius * std::cos(a), radius * std::sin(a)); };
  for (int i = 0; i < n; ++i) {
    const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
    s.Quad(at(inner, r, a0), at(outer, r, a0), at(outer, r, a1), at(inner, r, a1), tyre);
    s.Quad(at(outer, r, a0), at(outer, rim, a0), at(outer, rim, a1), at(outer, r, a1), wall);
    const Color spoke = (i * spokes * 2 / n) % 2 == 0 ? rimColour : gap;
    s.Tri(Vec3(outer - side * 0.04f, 0, 0), at(outer - side * 0.01f, rim, a0), at(outer - side * 0.01f, rim, a1),
          rimColour, spoke, spoke);
  }
}

// The sun's soft shadow: a dark see-through ellipse just above the road, under the whole car.
void Shadow(SceneObject& identity, const CarLookDef& l) {
  const CarHullDef& h = l.shape.hull;
  const float ax = h.halfWidth + 0.2f, az = 0.5f * (h.line.front().x - h.line.back().x) + 0.3f;
  const float cz = 0.5f * (h.line.front().x + h.line.back().x);
  TriangleSoup s;
  constexpr int kSlices = 14;
  const Color dark{0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < kSlices; ++i) {
    const float a0 = 2.0f * kPi * static_cast<float>(i) / kSlices, a1 = 2.0f * kPi * static_cast<float>(i + 1) / kSlices;
    s.Tri(Vec3(0, 0, 0), Vec3(ax * std::cos(a0), 0, az * std::sin(a0)), Vec3(ax * std::cos(a1), 0, az * std::sin(a1)),
          dark);
  }
  AddSoup(identity, "Shadow", s, Vec3(0, 0.04f - kLookHeight, cz), Color{0.0f, 0.0f, 0.0f, 0.5f});
}

}  // namespace

void AddCarLook(SceneObject& identity, const CarDef& c) {
  const CarLookDef& l = c.look;
  const Paints p = PaintsOf(c);
  identity.localPosition = Vec3(0, kLookHeight, 0);

  TriangleSoup body;
  Hull(body, l, p);
  Cabin(body, l, p);
  Trim(body, l, p);
  AddSoup(identity, "Body", body);
  TriangleSoup detail;
  Detail(detail, l, p);
  AddSoup(identity, "Body Detail", detail)->detail = true;

  // Brake lights: lit copies of the taillights, a touch larger and proud of them, shown while braking.
  const CarHullDef& h = l.shape.hull;
  TriangleSoup brake;
  for (float side : {-1.0f, 1.0f}) {
    const CarLampsDef& tl = l.taillights;
    brake.Box(Vec3(side * tl.x, tl.y, HullEnd(h, tl.y, false) - 0.01f), Vec3(tl.width + 0.04f, tl.height + 0.03f, 0.06f),
              Color{1.8f, 0.22f, 0.12f, 1.0f});  // brighter than red: lit, it glows even in shade
  }
  MeshRenderer* brakeMesh = AddSoup(identity, "Brake Lights", brake);
  brakeMesh->SetEnabled(false);
  auto* lights = identity.AddComponent<CarLights>();
  lights->brake = brakeMesh;

  // Wheels: a pivot that steers, a tyre that rolls.
  auto* wheels = identity.AddComponent<CarWheels>();
  wheels->radius = l.wheels.radius;
  const char* wheelNames[] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
  const CarAxlesDef& axles = l.shape.axles;
  for (int i = 0; i < 4; ++i) {
    const float side = (i % 2 == 0) ? -1.0f : 1.0f;
    SceneObject* pivot = identity.CreateChild(wheelNames[i]);
    // The wheel stands on the ground whatever its size.
    pivot->localPosition = Vec3(side * axles.track, l.wheels.radius - kLookHeight - 0.02f, i < 2 ? axles.front : axles.rear);
    TriangleSoup tyre;
    Wheel(tyre, l.wheels, side);
    MeshRenderer* m = AddSoup(*pivot, "Tyre", tyre);
    wheels->pivots[static_cast<std::size_t>(i)] = pivot;
    wheels->tyres[static_cast<std::size_t>(i)] = &m->gameObject();
  }
  Shadow(identity, l);

  // The race's effects at the car: the flame at its exhausts, the sparks, its tyres' marks and smoke.
  CarEffectsDef fx;
  for (float x : l.exhausts.x) fx.exhausts.push_back(Vec3(x, l.exhausts.y, HullEnd(h, l.exhausts.y, false) - 0.13f));
  fx.halfWidth = h.halfWidth;
  fx.front = h.line.front().x;
  fx.back = h.line.back().x;
  fx.rearWheels = {Vec3(-axles.track, -kLookHeight, axles.rear), Vec3(axles.track, -kLookHeight, axles.rear)};
  AddCarEffects(identity, fx);
}

}  // namespace zv
