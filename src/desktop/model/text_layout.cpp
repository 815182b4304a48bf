/*
 * Turns UTF-8 text into positioned glyph quads. The layout decodes the text, breaks it into lines
 * at a trial size, repeats at smaller sizes until the block fits or the limit is reached, then
 * walks a pen along each line. Measuring and placing use the same advances, kerning and '?'
 * fallback, and must stay in step, or wrapping and alignment would disagree with what is drawn.
 */
#include "desktop/model/text_layout.h"

#include <algorithm>

namespace zv::desktop {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // The whole sequence must lie inside the string: a three-byte lead that is second to last
    // fails here, before any read past the end.
    bool ok = i + static_cast<std::size_t>(extra) < s.size();
    // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC, the euro sign.
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xc0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3f);
    }
    // Only the lead byte is skipped, so the bytes after it are decoded afresh: E2 41 gives U+FFFD,
    // then 'A'.
    if (!ok) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

namespace {

// Null when the face lacks '?' as well, so callers must test the result.
const Glyph* GlyphOf(const FontFace& face, char32_t c) {
  if (const Glyph* g = face.Find(c)) return g;
  return face.Find(U'?');
}

// Splits at '\n', then wraps each paragraph at spaces so that no line is wider than maxWidth (a single
// word wider than that keeps its own line).
std::vector<std::u32string> BreakLines(const FontFace& face, const std::u32string& text, float em, float maxWidth,
                                       bool wrap) {
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  // Runs at least once, so there is always a line, and a trailing '\n' adds an empty one. The
  // block height relies on this when it subtracts 1 from the line count.
  while (true) {
    const std::size_t nl = text.find(U'\n', start);
    std::u32string para = text.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
    if (!wrap || maxWidth <= 0 || MeasureLine(face, para, em) <= maxWidth) {
      lines.push_back(std::move(para));
    } else {
      std::u32string line;
      std::size_t pos = 0;
      // After the last word pos becomes size + 1, which ends the loop; pos equal to size is still
      // a pass, for the empty word after a trailing space.
      while (pos <= para.size()) {
        std::size_t sp = para.find(U' ', pos);
        if (sp == std::u32string::npos) sp = para.size();
        const std::u32string word = para.substr(pos, sp - pos);
        const std::u32string candidate = line.empty() ? word : line + U' ' + word;
        if (!line.empty() && MeasureLine(face, candidate, em) > maxWidth) {
          lines.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        pos = sp + 1;
      }
      lines.push_back(line);
    }
    if (nl == std::u32string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

float MeasureLine(const FontFace& face, std::u32string_view line, float emPixels) {
  const float k = emPixels / FontAtlas::kBaseEm;
  float w = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (const Glyph* g = GlyphOf(face, line[i])) w += g->advance;
    // Kerning belongs to a pair, so the last character adds none.
    if (i + 1 < line.size()) w += face.Kerning(line[i], line[i + 1]);
  }
  return w * k;
}

TextBlock LayOutText(const FontFace& face, std::string_view text, const TextStyle& style, ScreenRect box) {
  TextBlock out;
  const float em = std::max(style.emPixels, 0.0f);
  if (text.empty() || em <= 0) return out;
  const std::u32string decoded = DecodeUtf8(text);
  std::vector<std::u32string> lines;
  float k = 0, lineHeight = 0, cap = 0, blockHeight = 0;
  bool padded = false;
  // Lines at a size; shrinks in 5% steps while the text overflows a box that has a size.
  for (float f = 1.0f;; f *= 0.95f) {
    // The clamp makes the final pass land exactly on kMinFit: an em of 40 tries 40, 38, 36.1 and
    // so on down to 20, and that last size is kept even if the text still overflows.
    const float e = em * std::max(f, kMinFit);
    k = e / FontAtlas::kBaseEm;
    lines = BreakLines(face, decoded, e, box.w, style.wrap);
    lineHeight = face.LineHeight() * k * style.lineSpacing;
    cap = face.capHeight * k;
    // The capitals of the first line's top to the last baseline.
    blockHeight = cap + lineHeight * static_cast<float>(lines.size() - 1);
    out.emPixels = e;
    if (!style.fit || f <= kMinFit || box.w <= 0 || box.h <= 0) break;
    float widest = 0;
    for (const auto& l : lines) widest = std::max(widest, MeasureLine(face, l, e));
    // Descenders of the last line may hang out of the box's bottom padding; the capitals may not.
    if (widest <= box.w + 0.5f && blockHeight <= box.h + 0.5f) break;
    // Shrunk text keeps a quarter em clear at each side, so that it does not touch a button's rim.
    if (!padded) box = ScreenRect{box.x + e * 0.25f, box.y, std::max(box.w - e * 0.5f, 1.0f), box.h};
    // The box narrows once only, by the em of the first failed pass: 200 wide at em 40 becomes
    // 180, starting 10 further right. Later passes and the alignment below use the narrowed box.
    padded = true;
  }
  const float emUsed = out.emPixels;
  // Centres the capitals, with y down: a box at y 100, 60 high, and one line with capitals of 20
  // give a baseline of 140, the capitals spanning 120 to 140.
  float baseline = box.y + (box.h - blockHeight) * 0.5f + cap;
  out.inkLeft = box.x + box.w;
  out.inkRight = box.x;
  for (const std::u32string& line : lines) {
    const float w = MeasureLine(face, line, emUsed);
    out.lineWidths.push_back(w);
    float pen = box.x;
    switch (style.align) {
      case TextLabel::Align::Left: pen = box.x; break;
      case TextLabel::Align::Center: pen = box.x + (box.w - w) * 0.5f; break;
      case TextLabel::Align::Right: pen = box.x + box.w - w; break;
    }
    out.inkLeft = std::min(out.inkLeft, pen);
    out.inkRight = std::max(out.inkRight, pen + w);
    for (std::size_t i = 0; i < line.size(); ++i) {
      const Glyph* g = GlyphOf(face, line[i]);
      if (!g) continue;
      // A glyph with no width in the atlas gets no quad but still moves the pen.
      if (g->u1 > g->u0)
        out.glyphs.push_back({pen + g->x0 * k, baseline + g->y0 * k, pen + g->x1 * k, baseline + g->y1 * k, g->u0,
                              g->v0, g->u1, g->v1});
      pen += g->advance * k;
      if (i + 1 < line.size()) pen += face.Kerning(line[i], line[i + 1]) * k;
    }
    baseline += lineHeight;
  }
  return out;
}

}  // namespace zv::desktop
