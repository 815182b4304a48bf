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

// A rectangle grown to whole pixels, as a GL viewport covers it.
ScreenRect SnapToPixels(const ScreenRect& r);

}  // namespace zv::desktop
