/*
 * Converts between world metres and map pixels, for the window's map and for the larger cached
 * picture. Both take their scale from the shorter side, so the radius fits whatever the aspect.
 */
#include "desktop/model/map_projection.h"

#include <cmath>

namespace zv::desktop {

float MapProjection::MetresPerPixel() const {
  const float r = std::max(radius, 1.0f);
  const float shorter = std::min(rect.w, rect.h);
  // A 200 x 100 rectangle with radius 120 gives 120 / 50 = 2.4 metres per pixel. An empty one
  // gives 0, which ToScreen answers with the middle.
  return shorter > 0 ? r / (0.5f * shorter) : 0.0f;
}

Vec2 MapProjection::ToScreen(Vec3 world) const {
  const float mpp = MetresPerPixel();
  const float cx = rect.x + rect.w * 0.5f, cy = rect.y + rect.h * 0.5f;
  if (mpp <= 0) return Vec2(cx, cy);
  return Vec2(cx + (world.x - centre.x) / mpp, cy - (world.z - centre.z) / mpp);
}

bool MapProjection::Inside(Vec2 p, float margin) const {
  return p.x >= rect.x + margin && p.x <= rect.x + rect.w - margin && p.y >= rect.y + margin &&
         p.y <= rect.y + rect.h - margin;
}

Vec2 MapProjection::ClampToRim(Vec2 p, float margin) const {
  const float cx = rect.x + rect.w * 0.5f, cy = rect.y + rect.h * 0.5f;
  const float hx = std::max(rect.w * 0.5f - margin, 0.0f), hy = std::max(rect.h * 0.5f - margin, 0.0f);
  const float dx = p.x - cx, dy = p.y - cy;
  // One factor scales both axes to keep the direction: with half sizes of 40, an offset of (80,
  // 20) gets k 0.5 and becomes (40, 10).
  float k = 1.0f;
  if (std::abs(dx) > hx && dx != 0) k = std::min(k, hx / std::abs(dx));
  if (std::abs(dy) > hy && dy != 0) k = std::min(k, hy / std::abs(dy));
  return Vec2(cx + dx * k, cy + dy * k);
}

float MapPicture::Radius() const {
  const glm::ivec2 s = Size();
  return mpp * 0.5f * static_cast<float>(std::min(s.x, s.y));
}

bool MapPicture::PartFor(Vec3 centre, glm::ivec2& offset) const {
  if (mpp <= 0) return false;
  // World +x runs right and +z up the picture, as on the window's map.
  offset = glm::ivec2(pad) + glm::ivec2(static_cast<int>(std::lround((centre.x - origin.x) / mpp)),
                                        static_cast<int>(std::lround((centre.z - origin.z) / mpp)));
  // The slack is pad on each side, so offsets from 0 to 2 * pad keep the whole view inside. With
  // pad 16 and mpp 2, a centre 10 metres along +x gives x offset 21.
  return offset.x >= 0 && offset.y >= 0 && offset.x <= 2 * pad && offset.y <= 2 * pad;
}

ScreenRect SnapToPixels(const ScreenRect& r) {
  const float x = std::floor(r.x), y = std::floor(r.y);
  // The far edge is rounded, not the width: x 10.6 with width 5 ends at 15.6, so it covers 10 to
  // 16.
  return ScreenRect{x, y, std::ceil(r.x + r.w) - x, std::ceil(r.y + r.h) - y};
}

}  // namespace zv::desktop
