#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {

constexpr float kStraightRadius = 1.0e4f;
constexpr float kCurvatureSpan = 6.0f;  // m before and after a point over which its bend is measured

float Dist2D(const Vec3& a, const Vec3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Radius of the circle through three points (x,z); large when they are nearly in line.
float CircleRadius(const Vec3& a, const Vec3& b, const Vec3& c) {
  const float ab = Dist2D(a, b), bc = Dist2D(b, c), ca = Dist2D(c, a);
  const float cross = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
  const float area2 = std::abs(cross);
  if (area2 < 1e-6f) return kStraightRadius;
  return std::min(kStraightRadius, ab * bc * ca / (2.0f * area2));
}

}  // namespace

std::vector<Vec3> WaypointPath::Points() const {
  if (cache_.built) return cache_.line.p;
  std::vector<Vec3> out;
  const SceneObject& o = gameObject();
  out.reserve(o.childCount());
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    const SceneObject* c = o.GetChild(i);
    if (c->activeSelf() && !c->destroyPending()) out.push_back(c->position());
  }
  return out;
}

void WaypointPath::Rebuild() const {
  cache_.built = false;
  Line l;
  l.p = Points();
  const std::size_t n = l.p.size();
  l.s.assign(n, 0.0f);
  for (std::size_t i = 1; i < n; ++i) l.s[i] = l.s[i - 1] + Dist2D(l.p[i - 1], l.p[i]);
  l.length = n ? l.s[n - 1] : 0.0f;
  if (closedLoop && n > 2) l.length += Dist2D(l.p[n - 1], l.p[0]);
  l.radius.assign(n, kStraightRadius);
  if (n >= 3) {
    const bool loop = closedLoop;
    const int ni = static_cast<int>(n);
    auto at = [&](int k) -> const Vec3& { return l.p[static_cast<std::size_t>(((k % ni) + ni) % ni)]; };
    for (int i = 0; i < ni; ++i) {
      // Neighbours about kCurvatureSpan away on each side.
      int a = i, b = i;
      float da = 0, db = 0;
      while (da < kCurvatureSpan && (loop ? i - a < ni / 2 : a > 0)) {
        da += Dist2D(at(a - 1), at(a));
        --a;
      }
      while (db < kCurvatureSpan && (loop ? b - i < ni / 2 : b < ni - 1)) {
        db += Dist2D(at(b), at(b + 1));
        ++b;
      }
      if (a == i || b == i) continue;
      l.radius[static_cast<std::size_t>(i)] = CircleRadius(at(a), at(i), at(b));
    }
  }
  l.seg.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Segment& g = l.seg[i];
    const Vec3& a = l.p[i];
    const Vec3& b = l.p[i + 1 < n ? i + 1 : 0];
    g.a = a;
    g.d = b - a;
    g.len = (i + 1 < n ? l.s[i + 1] : l.length) - l.s[i];
    const Vec2 d(b.x - a.x, b.z - a.z);
    const float len = glm::length(d);
    g.dir = len > 1e-6f ? d / len : Vec2(0, 1);
  }
  l.ordered = true;
  for (std::size_t i = 0; i < n; ++i)
    if (std::isnan(l.s[i]) || (i > 0 && l.s[i] < l.s[i - 1])) l.ordered = false;
  if (std::isnan(l.length) || (n > 0 && l.length < l.s[n - 1])) l.ordered = false;
  if (l.ordered && n >= 2 && std::isfinite(l.length) && l.length > 0.0f) {
    // About four spans per segment; where a span's start falls is only where a lookup starts (it then
    // steps to the right segment), so the rounding of these figures cannot mislead it.
    const std::size_t spans = std::min<std::size_t>(4 * n, std::size_t{1} << 20);
    l.spansPerMetre = static_cast<float>(spans) / l.length;
    l.spanSegment.resize(spans);
    std::size_t i = 0;
    for (std::size_t k = 0; k < spans; ++k) {
      const float at = static_cast<float>(k) / l.spansPerMetre;
      while (i + 1 < n && !(at < l.s[i + 1])) ++i;
      l.spanSegment[k] = static_cast<std::uint32_t>(i);
    }
  }
  cache_.line = std::move(l);
  cache_.built = true;
}

const WaypointPath::Line& WaypointPath::line() const {
  if (!cache_.built) Rebuild();
  return cache_.line;
}

namespace {

// Segment i runs from p[i] (at s[i]) to p[i+1]: the last point at or before s (the first, before them
// all), as a halving search over the whole line finds it; from `near` outwards when asked.
std::size_t SegmentOf(const WaypointPath::Line& l, float s) {
  const std::size_t i = static_cast<std::size_t>(std::upper_bound(l.s.begin(), l.s.end(), s) - l.s.begin());
  return i == 0 ? 0 : i - 1;
}

std::size_t SegmentNear(const WaypointPath::Line& l, float s, std::size_t near) {
  const std::size_t n = l.s.size();
  if (!l.ordered) return SegmentOf(l, s);
  const auto begin = l.s.begin();
  std::size_t lo, hi;  // the answer's upper bound lies in (lo, hi]
  if (near >= n) near = n - 1;
  if (!(s < l.s[near])) {
    // Forwards, in growing strides, to a point beyond s.
    lo = near;
    std::size_t stride = 1;
    while (true) {
      hi = lo + stride;
      if (hi >= n) {
        hi = n;
        break;
      }
      if (s < l.s[hi]) break;
      lo = hi;
      stride *= 2;
    }
    const std::size_t i = static_cast<std::size_t>(std::upper_bound(begin + static_cast<std::ptrdiff_t>(lo) + 1,
                                                                    begin + static_cast<std::ptrdiff_t>(hi), s) - begin);
    return i - 1;
  }
  // Backwards, in growing strides, to a point at or before s (or the first point).
  hi = near;
  std::size_t stride = 1;
  while (true) {
    if (hi < stride) {
      lo = 0;
      if (s < l.s[0]) return 0;
      break;
    }
    lo = hi - stride;
    if (!(s < l.s[lo])) break;
    hi = lo;
    stride *= 2;
  }
  const std::size_t i = static_cast<std::size_t>(std::upper_bound(begin + static_cast<std::ptrdiff_t>(lo) + 1,
                                                                  begin + static_cast<std::ptrdiff_t>(hi), s) - begin);
  return i - 1;
}

// The segment of an s (a number, in [0, length]) on a line with spans: from its span's segment, back
// while the segment starts beyond s, then on while the next one starts at or before it. On an
// ordered line that is the last point at or before s, as SegmentOf finds it.
inline std::size_t SegmentBySpan(const WaypointPath::Line& l, float s) {
  const std::size_t n = l.s.size();
  const std::size_t spans = l.spanSegment.size();
  std::size_t k = static_cast<std::size_t>(std::max(0.0f, s * l.spansPerMetre));
  if (k >= spans) k = spans - 1;
  std::size_t i = l.spanSegment[k];
  while (i > 0 && l.s[i] > s) --i;
  while (i + 1 < n && !(s < l.s[i + 1])) ++i;
  return i;
}

// The first index in [0, count) at which `before` is false, `before` being true on a run from the
// start and false after it: searched outwards from `hint`, in growing strides, then by halving.
template <class Before>
std::size_t FirstNotBefore(std::size_t count, std::size_t hint, Before before) {
  if (count == 0) return 0;
  if (hint >= count) hint = count - 1;
  std::size_t lo, hi;  // the answer lies in [lo, hi]
  if (before(hint)) {
    lo = hint + 1;
    std::size_t stride = 1;
    hi = std::min(count, lo + stride);
    while (hi < count && before(hi)) {
      lo = hi + 1;
      stride *= 2;
      hi = std::min(count, lo + stride);
    }
  } else {
    hi = hint;
    lo = 0;
    std::size_t stride = 1;
    while (hi > 0) {
      const std::size_t probe = hi > stride ? hi - stride : 0;
      if (before(probe)) {
        lo = probe + 1;
        break;
      }
      hi = probe;
      stride *= 2;
    }
  }
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (before(mid)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// `s` brought onto a loop of length `length` (> 0), as fmod and a lap added below zero bring it; the
// laps either side of the first are done by one exact addition or subtraction.
inline float WrapOnLoop(float s, float length) {
  if (s >= 0.0f && s < length) return s;
  if (s >= length && s < 2.0f * length) return s - length;  // exact: s is within a factor 2 of length
  if (s < 0.0f && s >= -length) return s + length;         // fmod leaves such an s as it is
  s = std::fmod(s, length);
  if (s < 0) s += length;
  return s;
}

}  // namespace

WaypointPath::Spot WaypointPath::Locate(float s) const { return LocateNear(s, std::numeric_limits<std::size_t>::max()); }

namespace {

// LocateNear on a line of at least two points; `loop`: closed, of more than two points and a length.
inline WaypointPath::Spot LocateOnLine(const WaypointPath::Line& l, bool loop, float s, std::size_t near) {
  const std::size_t n = l.p.size();
  WaypointPath::Spot spot;
  if (loop)
    s = WrapOnLoop(s, l.length);
  else
    s = std::clamp(s, 0.0f, l.length);
  std::size_t i;
  if (!l.spanSegment.empty() && !std::isnan(s))
    i = SegmentBySpan(l, s);
  else
    i = near == std::numeric_limits<std::size_t>::max() ? SegmentOf(l, s) : SegmentNear(l, s, near);
  if (!loop && i >= n - 1) {
    spot.pastEnd = true;
    i = n - 2;
  }
  spot.i = i;
  spot.j = i + 1 < n ? i + 1 : 0;
  const float segLen = l.seg[i].len;
  spot.t = segLen > 1e-6f ? std::clamp((s - l.s[i]) / segLen, 0.0f, 1.0f) : 0.0f;
  return spot;
}

}  // namespace

WaypointPath::Spot WaypointPath::LocateNear(float s, std::size_t near) const {
  const Line& l = line();
  const std::size_t n = l.p.size();
  if (n < 2) return Spot{};
  return LocateOnLine(l, closedLoop && n > 2 && l.length > 0, s, near);
}

Vec3 WaypointPath::PointAt(float s, Vec2* dir) const {
  return PointAtNear(s, std::numeric_limits<std::size_t>::max(), dir);
}

Vec3 WaypointPath::PointAtNear(float s, std::size_t near, Vec2* dir, Spot* where) const {
  const Line& l = line();
  const std::size_t n = l.p.size();
  if (where) *where = Spot{};
  if (n == 0) {
    if (dir) *dir = Vec2(0, 1);
    return Vec3(0.0f);
  }
  if (n == 1) {
    if (dir) *dir = Vec2(0, 1);
    return l.p[0];
  }
  const Spot spot = LocateNear(s, near);
  if (where) *where = spot;
  const Segment& g = l.seg[spot.i];
  if (dir) *dir = g.dir;
  return g.a + g.d * spot.t;
}

void WaypointPath::PointsAt(const float* s, std::size_t count, Vec3* at, Vec2* dir) const {
  const Line& l = line();
  const std::size_t n = l.p.size();
  const bool spans = !l.spanSegment.empty();
  if (n < 2 || !spans) {
    for (std::size_t k = 0; k < count; ++k) at[k] = PointAtNear(s[k], 0, &dir[k]);
    return;
  }
  const bool loop = closedLoop && n > 2 && l.length > 0;
  for (std::size_t k = 0; k < count; ++k) {
    // LocateOnLine's steps, kept in this loop.
    const float sk = loop ? WrapOnLoop(s[k], l.length) : std::clamp(s[k], 0.0f, l.length);
    if (std::isnan(sk)) {
      at[k] = PointAtNear(s[k], 0, &dir[k]);
      continue;
    }
    std::size_t i = SegmentBySpan(l, sk);
    if (!loop && i >= n - 1) i = n - 2;
    const Segment& g = l.seg[i];
    const float t = g.len > 1e-6f ? std::clamp((sk - l.s[i]) / g.len, 0.0f, 1.0f) : 0.0f;
    dir[k] = g.dir;
    at[k] = g.a + g.d * t;
  }
}

float WaypointPath::Project(Vec2 xz, float sFrom, float sTo, float* distance) const {
  return ProjectNear(xz, sFrom, sTo, std::numeric_limits<std::size_t>::max(), distance);
}

float WaypointPath::ProjectNear(Vec2 xz, float sFrom, float sTo, std::size_t near, float* distance) const {
  const Line& l = line();
  const std::size_t n = l.p.size();
  if (distance) *distance = std::numeric_limits<float>::max();
  if (n == 0) return 0.0f;
  if (n == 1) {
    if (distance) *distance = std::hypot(xz.x - l.p[0].x, xz.y - l.p[0].z);
    return 0.0f;
  }
  const bool loop = closedLoop && n > 2 && l.length > 0;
  const std::size_t segs = loop ? n : n - 1;
  float best = std::numeric_limits<float>::max();
  float bestS = 0.0f;
  // Halving from the middle of the line without a hint; outwards from the hint with one (the same
  // answer on an ordered line).
  const bool hinted = near != std::numeric_limits<std::size_t>::max() && l.ordered;
  auto test = [&](std::size_t i, float sOffset) {
    const Segment& g = l.seg[i];
    const Vec3& a = g.a;
    const float dx = g.d.x, dz = g.d.z;
    const float len2 = dx * dx + dz * dz;
    float t = len2 > 1e-9f ? ((xz.x - a.x) * dx + (xz.y - a.z) * dz) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float px = a.x + t * dx - xz.x, pz = a.z + t * dz - xz.y;
    const float d2 = px * px + pz * pz;
    if (d2 < best) {
      best = d2;
      bestS = sOffset + l.s[i] + t * std::sqrt(len2);
    }
  };
  if (!loop) {
    // Segments whose span meets [sFrom, sTo].
    std::size_t i = hinted ? FirstNotBefore(n, near, [&](std::size_t k) { return l.s[k] < sFrom; })
                           : static_cast<std::size_t>(std::lower_bound(l.s.begin(), l.s.end(), sFrom) - l.s.begin());
    i = i == 0 ? 0 : i - 1;
    for (; i < segs && l.s[i] <= sTo; ++i) test(i, 0.0f);
    if (best == std::numeric_limits<float>::max())
      for (std::size_t j = 0; j < segs; ++j) test(j, 0.0f);
  } else {
    // Unwrapped: a window may run past either end of the loop. A lap's segments that meet the window
    // are one run (both ends of a segment grow along the loop), found by halving.
    for (int lap = -1; lap <= 1; ++lap) {
      const float off = static_cast<float>(lap) * l.length;
      // A lap wholly outside the window has no segment in it (and the search below would find none).
      if (l.ordered && (sTo < off || sFrom > off + l.length)) continue;
      auto start = [&](std::size_t i) { return off + l.s[i]; };
      auto end = [&](std::size_t i) { return off + (i + 1 < n ? l.s[i + 1] : l.length); };
      std::size_t lo = 0, hi = segs;  // the first segment that ends at or after sFrom
      if (hinted) {
        lo = FirstNotBefore(segs, near, [&](std::size_t k) { return end(k) < sFrom; });
      } else {
        while (lo < hi) {
          const std::size_t mid = lo + (hi - lo) / 2;
          if (end(mid) < sFrom) lo = mid + 1;
          else hi = mid;
        }
      }
      for (std::size_t i = lo; i < segs && !(start(i) > sTo); ++i) test(i, off);
    }
    if (best == std::numeric_limits<float>::max())
      for (std::size_t i = 0; i < segs; ++i) test(i, 0.0f);
  }
  if (distance) *distance = std::sqrt(best);
  return bestS;
}

}  // namespace zv
