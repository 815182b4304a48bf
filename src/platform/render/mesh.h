// What the painter draws for a scene object: a simple shape in the object's local frame, coloured.
// The desktop renderer draws every active MeshRenderer as seen from the render camera; nothing else in
// the game draws, so headless runs simply ignore these.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

class MeshRenderer : public Component {
  ZV_COMPONENT(MeshRenderer)
 public:
  enum class Shape {
    Box,       // a box of `size` centred on the object (local axes)
    Cylinder,  // upright, diameter size.x, height size.y
    Sphere,    // diameter size.x
    Ribbon,    // a flat strip of `width` along `path` (local points), e.g. a road; `closed` joins the ends
    Plane,     // a flat rectangle size.x by size.z at the object's height (ground)
    Wall,      // an upright wall size.y high and `width` thick along `path` (local points: its foot)
    Prism,     // a side profile drawn across the object: `path` is a convex loop in the y-z plane, each
               // point's x its half-width there (a car's body with its nose and sloped glass)
    Triangles,  // any shape: each three points of `path` are a triangle (local points, either winding),
                // lit flat; `colors`, when as long as `path`, colours each point (times `color`)
  };
  Shape shape = Shape::Box;
  Vec3 size{1.0f};
  Color color = Color::White();
  std::vector<Vec3> path;
  std::vector<Color> colors;  // Triangles: a colour per point, else none
  float width = 1.0f;
  bool closed = false;
  // Painted above overlapping flat shapes (road markings over the road over the ground).
  int layer = 0;
  // A ribbon laid as bands side by side, from its left edge to its right (verge, kerb, asphalt, lane
  // lines): one mesh without overlaps, coloured per vertex, `color` tinting all of it. Without bands a
  // ribbon is one band of `width`.
  struct Band {
    float width = 1.0f;
    Color color = Color::White();
    Color alternate = Color::White();  // every other dash
    float dash = 0.0f;                 // metres of each colour along the ribbon; 0: `color` all along
    float grain = 0.0f;                // how far the colour wanders from vertex to vertex (0..0.5)
  };
  std::vector<Band> bands;
  // Planes: the colour wanders this much (0..0.5) from cell to cell of a grid of `cell` metres.
  float grain = 0.0f;
  float cell = 16.0f;
  // A surface's fine grain, laid over its colour where the renderer affords it (a GPU): asphalt, grass,
  // sand and gravel in world space, a kerb's stripes along a ribbon.
  enum class Pattern { None, Asphalt, Grass, Sand, Gravel, Kerb };
  Pattern pattern = Pattern::None;
  // Fine detail that only a renderer with pixels to spare draws (a GPU); a software renderer leaves it out.
  bool detail = false;
};

// The sky over a scene and the haze towards it (a track's weather): the renderer takes it from the
// first active one, else a clear day.
class Atmosphere : public Component {
  ZV_COMPONENT(Atmosphere)
 public:
  Color zenith{0.30f, 0.52f, 0.86f, 1.0f};
  Color horizon{0.74f, 0.84f, 0.94f, 1.0f};
  float clouds = 0.55f;  // 0: overcast .. 1: clear
};

// A new child of `parent` at `localPos` that draws `shape` of `size` in `colour`.
inline MeshRenderer* AddMesh(SceneObject& parent, std::string name, MeshRenderer::Shape shape, Vec3 localPos,
                             Vec3 size, Color colour) {
  SceneObject* o = parent.CreateChild(std::move(name));
  o->localPosition = localPos;
  auto* m = o->AddComponent<MeshRenderer>();
  m->shape = shape;
  m->size = size;
  m->color = colour;
  return m;
}

}  // namespace zv
