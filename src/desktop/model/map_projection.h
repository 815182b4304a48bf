// Where a world point lands on the corner map: the map shows the ground from straight above around a
// centre, north (+z) up and +x to the right, `radius` metres to the nearer edges of its rectangle, as
// TopDownViewProjection draws it. The icons painted over the map use the same numbers as the map pass.
#pragma once

#include <algorithm>

#include "platform/engine/math.h"
#include "platform/ui/widgets.h"

namespace zv::desktop {

struct MapProjection {
  Vec3 centre{0.0f};
  float radius = 120.0f;
  ScreenRect rect;  // window pixels, y down

  // Metres per pixel on both axes (the map is never stretched).
  float MetresPerPixel() const;
  // Window pixel of a world point (outside the rectangle for points off the map).
  Vec2 ToScreen(Vec3 world) const;
  // Whether a window pixel lies inside the rectangle, `margin` pixels in from its edges.
  bool Inside(Vec2 p, float margin = 0.0f) const;
  // The point pulled in along the line from the map's middle until it is `margin` pixels inside the
  // rectangle: a far-off target shown at the map's rim, in its direction.
  Vec2 ClampToRim(Vec2 p, float margin) const;
};

// The map kept as a picture larger than the window's map: drawn from above around `origin`, with `pad`
// pixels of slack on every side of a `view`-sized map at `mpp` metres per pixel. While the followed
// car stays within the slack, each frame shows a part of it, pixel for pixel.
struct MapPicture {
  Vec3 origin{0.0f};
  glm::ivec2 view{0, 0};
  int pad = 0;
  float mpp = 1.0f;

  glm::ivec2 Size() const { return view + glm::ivec2(2 * pad); }
  // The radius to draw the whole picture with (TopDownViewProjection, the picture's aspect).
  float Radius() const;
  // Where the part for a map centred on `centre` starts, in the picture's pixels from its bottom left
  // (rows up, as GL counts them), rounded to whole pixels; false when that part is not all inside.
  bool PartFor(Vec3 centre, glm::ivec2& offset) const;
};

// A rectangle grown to whole pixels, as a GL viewport covers it.
ScreenRect SnapToPixels(const ScreenRect& r);

}  // namespace zv::desktop
