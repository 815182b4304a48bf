// Lays text out in a widget's rectangle: UTF-8 decoding, kerning, word wrap, alignment, and vertical
// centring on the capital letters' height (so "RESUME" sits in the middle of its button).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/model/font_atlas.h"
#include "platform/ui/widgets.h"

namespace zv::desktop {

// Decodes UTF-8; a malformed byte reads as U+FFFD and decoding goes on with the next byte.
std::u32string DecodeUtf8(std::string_view s);

struct TextStyle {
  float emPixels = 28;  // screen pixels per em
  TextLabel::Align align = TextLabel::Align::Center;
  bool wrap = true;     // break lines between words that would leave the box
  // Text that still overflows the box (a word wider than it, more lines than it is tall) shrinks,
  // down to kMinFit of its size, until it fits: "CHAMPIONSHIP" stays inside its button.
  bool fit = true;
  float lineSpacing = 1.0f;
};
inline constexpr float kMinFit = 0.5f;

struct PlacedGlyph {
  float x0, y0, x1, y1;  // screen pixels, y down
  float u0, v0, u1, v1;
};

struct TextBlock {
  std::vector<PlacedGlyph> glyphs;
  float emPixels = 0;  // the size used, after fitting
  std::vector<float> lineWidths;  // screen pixels, after wrapping
  float inkLeft = 0, inkRight = 0;  // horizontal extent of the pen runs
};

// Glyphs of `text` placed in `box`. A code point the face lacks draws as '?'.
TextBlock LayOutText(const FontFace& face, std::string_view text, const TextStyle& style, ScreenRect box);

// Width of one line of text at a size (no wrapping), in screen pixels.
float MeasureLine(const FontFace& face, std::u32string_view line, float emPixels);

}  // namespace zv::desktop
