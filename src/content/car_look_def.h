// What each car looks like: its body's shape, trim, spoiler, lights, wheels and exhausts, read from
// data/looks/cars.json (one entry per car of data/cars.json, by its carname) with the checks of the car
// file: an unknown field, shape or kind is refused by name, a number out of range names its field.
//
//   {"type": "car looks",
//    "shapes": [{"name": "wedge",
//                "hull": {"halfWidth": 0.95, "shoulder": 0.84, "bottom": -0.32, "noseTaper": 0.86,
//                         "tailTaper": 0.95, "line": [[2.3, -0.12], [2.0, 0.1], [0.9, 0.3], [-2.2, 0.34]]},
//                "cabin": {"halfWidth": 0.84, "roofHalfWidth": 0.6, "line": [[0.9, 0.3], [-0.1, 0.74], ...]},
//                "axles": {"front": 1.4, "rear": -1.35, "track": 0.9}}],
//    "cars": [{"car": "Lamborghini", "shape": "wedge", "trim": "#1c1e22", "lower": "#b08a00",
//              "stripe": {"colour": "#111111", "width": 0.36},
//              "spoiler": {"kind": "wing", "height": 0.34, "chord": 0.38, "width": 1.8},
//              "headlights": {"x": 0.6, "y": -0.02, "width": 0.44, "height": 0.1},
//              "taillights": {"x": 0.62, "y": 0.18, "width": 0.46, "height": 0.12},
//              "wheels": {"radius": 0.36, "width": 0.3, "rim": "#c0c4cc", "spokes": 5},
//              "exhausts": {"x": [-0.35, 0.35], "y": -0.2}}]}
//
// Lengths are metres in the car's own frame (+z forward, y up from the look's origin, whose wheel
// centres are 0.25 below it). A line is a list of [z, y] points from front to back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace zv {

inline constexpr std::array<const char*, 3> kSpoilerKinds = {"none", "lip", "wing"};

// The painted lower body: a top line over a flat underside, narrowing a little at its shoulders and ends.
struct CarHullDef {
  float halfWidth = 0.95f;
  float shoulder = 0.86f;   // the top's half-width as a share of halfWidth
  float bottom = -0.32f;    // y of the underside
  float noseTaper = 0.88f;  // the half-width at the first point of the line, as a share
  float tailTaper = 0.94f;  // ... at the last
  std::vector<Vec2> line = {{2.25f, -0.05f}, {1.7f, 0.25f}, {-1.9f, 0.36f}, {-2.15f, 0.2f}};  // (z, y)
};

// The glasshouse on the hull: windscreen, side windows and rear window in glass, the roof in paint.
struct CarCabinDef {
  float halfWidth = 0.86f;      // at the belt (where it meets the hull)
  float roofHalfWidth = 0.64f;  // at its highest
  std::vector<Vec2> line = {{1.05f, 0.3f}, {0.0f, 0.84f}, {-0.9f, 0.84f}, {-1.75f, 0.34f}};  // (z, y)
};

struct CarAxlesDef {
  float front = 1.4f, rear = -1.35f;  // z of the axles
  float track = 0.9f;                 // x of each wheel's centre
};

struct CarShapeDef {
  std::string name = "coupe";
  CarHullDef hull;
  CarCabinDef cabin;
  CarAxlesDef axles;
};

struct CarSpoilerDef {
  enum class Kind { None, Lip, Wing } kind = Kind::None;
  float height = 0.05f;  // over the rear deck
  float chord = 0.26f;   // front to back
  float width = 1.7f;
};

// A pair of lamps, mirrored: `x` the centre of each from the middle.
struct CarLampsDef {
  float x = 0.62f, y = 0.05f, width = 0.4f, height = 0.12f;
};

struct CarWheelsDef {
  float radius = 0.36f, width = 0.3f;
  std::uint32_t rim = 0xB0B6BE;
  int spokes = 5;
};

struct CarExhaustsDef {
  std::vector<float> x = {-0.4f};
  float y = -0.2f;
};

struct CarLookDef {
  std::string car;  // the carname it dresses
  CarShapeDef shape;
  std::uint32_t trim = 0x22252A;  // bumpers, sills, mirrors
  bool twoTone = false;
  std::uint32_t lower = 0;  // the lower flanks' colour when twoTone, else a shade of the paint
  bool striped = false;
  std::uint32_t stripe = 0x111111;
  float stripeWidth = 0.3f;
  CarSpoilerDef spoiler;
  CarLampsDef headlights, taillights{0.62f, 0.1f, 0.44f, 0.12f};
  CarWheelsDef wheels;
  CarExhaustsDef exhausts;
};

}  // namespace zv
