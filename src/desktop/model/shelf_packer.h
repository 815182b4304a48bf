// Packs rectangles into a fixed-size sheet, row by row ("shelves"): good enough for glyphs of a few
// sizes, and simple to reason about. Rectangles keep a `gap` of empty pixels between them so that
// bilinear sampling of one never bleeds into its neighbour.
#pragma once

#include <optional>
#include <vector>

namespace zv::desktop {

class ShelfPacker {
 public:
  struct Place {
    int x = 0, y = 0;
  };
  ShelfPacker(int width, int height, int gap = 1) : width_(width), height_(height), gap_(gap) {}

  // Where a w x h rectangle goes, or none when it does not fit any more.
  std::optional<Place> Add(int w, int h);

  int width() const { return width_; }
  int height() const { return height_; }
  // Rows used so far (the sheet could be cropped to this height).
  int usedHeight() const;

 private:
  struct Shelf {
    int y, height, x;
  };
  int width_, height_, gap_;
  std::vector<Shelf> shelves_;
};

}  // namespace zv::desktop
