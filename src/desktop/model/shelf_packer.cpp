/*
 * Places rectangles left to right on shelves stacked downwards, opening a new shelf only when no
 * existing one has room.
 */
#include "desktop/model/shelf_packer.h"

namespace zv::desktop {

std::optional<ShelfPacker::Place> ShelfPacker::Add(int w, int h) {
  if (w <= 0 || h <= 0 || w + 2 * gap_ > width_ || h + 2 * gap_ > height_) return std::nullopt;
  // The lowest shelf the rectangle fits on, wasting as little height as possible.
  Shelf* best = nullptr;
  for (Shelf& s : shelves_)
    if (h <= s.height && s.x + w + gap_ <= width_ && (!best || s.height < best->height)) best = &s;
  if (!best) {
    // A shelf's height is fixed by its first rectangle: with gap 1, a first shelf 10 high starts
    // at y 1, the next at 12.
    const int y = shelves_.empty() ? gap_ : shelves_.back().y + shelves_.back().height + gap_;
    if (y + h + gap_ > height_) return std::nullopt;
    shelves_.push_back({y, h, gap_});
    best = &shelves_.back();
  }
  const Place p{best->x, best->y};
  best->x += w + gap_;
  return p;
}

int ShelfPacker::usedHeight() const {
  return shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height + gap_;
}

}  // namespace zv::desktop
