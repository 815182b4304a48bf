#include "platform/vehicle/car_grid.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {
constexpr std::int64_t kCellLimit = std::int64_t{1} << 30;  // cells beyond this are the edge one
}  // namespace

std::int64_t CarGrid::Cell(float v) {
  const double c = std::floor(static_cast<double>(v) / static_cast<double>(kCell));
  return static_cast<std::int64_t>(std::clamp(c, -static_cast<double>(kCellLimit), static_cast<double>(kCellLimit)));
}

std::int64_t CarGrid::Key(std::int64_t cx, std::int64_t cz) {
  return cz * (std::int64_t{1} << 32) + (cx + (std::int64_t{1} << 31));
}

void CarGrid::Build(const std::vector<Vec2>& places) {
  entries_.clear();
  unplaced_.clear();
  count_ = places.size();
  entries_.reserve(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Vec2 p = places[i];
    if (std::isnan(p.x) || std::isnan(p.y))
      unplaced_.push_back(static_cast<int>(i));
    else
      entries_.push_back({Key(Cell(p.x), Cell(p.y)), static_cast<int>(i)});
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
}

void CarGrid::Query(Vec2 at, float radius, std::vector<int>& out) const {
  QueryAnyOrder(at, radius, out);
  std::sort(out.begin(), out.end());
}

void CarGrid::QueryAnyOrder(Vec2 at, float radius, std::vector<int>& out) const {
  out.clear();
  const auto all = [&] {
    for (std::size_t i = 0; i < count_; ++i) out.push_back(static_cast<int>(i));
  };
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(radius)) return all();
  // A metre, and more far from the origin, for the rounding of the callers' own measure.
  const float reach = std::abs(radius) + 1.0f + 1e-4f * (std::abs(at.x) + std::abs(at.y));
  const std::int64_t x0 = Cell(at.x - reach), x1 = Cell(at.x + reach);
  const std::int64_t z0 = Cell(at.y - reach), z1 = Cell(at.y + reach);
  // A window of more rows than there are cars is read faster as a whole.
  if (z1 - z0 + 1 > static_cast<std::int64_t>(entries_.size())) return all();
  auto keyLess = [](const Entry& e, std::int64_t k) { return e.key < k; };
  for (std::int64_t z = z0; z <= z1; ++z) {
    const std::int64_t hi = Key(x1, z);
    for (auto it = std::lower_bound(entries_.begin(), entries_.end(), Key(x0, z), keyLess);
         it != entries_.end() && it->key <= hi; ++it)
      out.push_back(it->index);
  }
  out.insert(out.end(), unplaced_.begin(), unplaced_.end());
}

}  // namespace zv
