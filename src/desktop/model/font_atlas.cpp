/*
 * Bakes fonts into one distance-field sheet and answers glyph and kerning lookups. Bake first
 * renders each face's glyphs into separate stb bitmaps, then packs their rectangles, and only then
 * allocates the sheet and copies the bitmaps in, since the height is unknown until packing
 * succeeds. The faces keep their font data alive afterwards because Kerning still reads it on
 * demand.
 */
#include "desktop/model/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "desktop/model/shelf_packer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace zv::desktop {

// stbtt_fontinfo holds a raw pointer into bytes, so bytes must not be changed or reallocated after
// stbtt_InitFont. Faces hold this through a shared_ptr, which keeps the address fixed when they
// are moved or copied.
struct FontFile {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
};

namespace {

// One glyph between rendering and packing. sdf stays null for a glyph without an outline, such as
// a space, which then needs only its advance.
struct Baked {
  int face;
  char32_t cp;
  int w = 0, h = 0;
  int xoff = 0, yoff = 0;
  float advance = 0;
  unsigned char* sdf = nullptr;  // stb-owned, freed after copying
};

}  // namespace

const Glyph* FontFace::Find(char32_t c) const {
  auto it = glyphs.find(c);
  return it == glyphs.end() ? nullptr : &it->second;
}

float FontFace::Kerning(char32_t a, char32_t b) const {
  if (!file) return 0.0f;
  // The order of the pair matters, so a takes the upper 32 bits: 'A' then 'V' gives
  // 0x0000004100000056.
  const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint64_t>(b);
  if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
  const stbtt_fontinfo* info = &file->info;
  const float scale = stbtt_ScaleForMappingEmToPixels(info, FontAtlas::kBaseEm);
  const float k =
      scale * static_cast<float>(stbtt_GetCodepointKernAdvance(info, static_cast<int>(a), static_cast<int>(b)));
  // Zero results are stored as well, so unkerned pairs are not searched for again. This writes to
  // the cache from a const method without a lock.
  kerning_.emplace(key, k);
  return k;
}

std::vector<char32_t> FontAtlas::DefaultCharset() {
  std::vector<char32_t> cs;
  // The two ranges leave out the control codes 0x7f to 0x9f.
  for (char32_t c = 0x20; c < 0x7f; ++c) cs.push_back(c);
  for (char32_t c = 0xa0; c <= 0xff; ++c) cs.push_back(c);
  for (char32_t c : {U'–', U'—', U'‘', U'’', U'“', U'”', U'…', U'•', U'€', U'™', U'←', U'↑', U'→', U'↓', U'▶',
                     U'★', U'✓', U'✗', U'⏸'})
    cs.push_back(c);
  return cs;
}

std::unique_ptr<FontAtlas> FontAtlas::Bake(const std::vector<std::filesystem::path>& fontFiles,
                                           const std::vector<char32_t>& charset, std::string* error) {
  std::vector<Baked> baked;
  // The bitmaps are raw stb allocations, so error returns go through here to free those made so
  // far.
  auto fail = [&](const std::string& msg) -> std::unique_ptr<FontAtlas> {
    for (auto& b : baked) stbtt_FreeSDF(b.sdf, nullptr);
    if (error) *error = msg;
    return nullptr;
  };
  auto atlas = std::unique_ptr<FontAtlas>(new FontAtlas());
  for (std::size_t f = 0; f < fontFiles.size(); ++f) {
    const auto& file = fontFiles[f];
    std::ifstream in(file, std::ios::binary);
    if (!in)
      return fail("font file " + file.string() +
                  " is missing (Debian package fonts-dejavu-core; ./dev installs it)");
    FontFace face;
    face.name = file.filename().string();
    auto data = std::make_shared<FontFile>();
    data->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stbtt_fontinfo* info = &data->info;
    // A TrueType header takes 12 bytes; shorter data is refused before stb reads it, as stb does
    // not check bounds.
    const int offset = data->bytes.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(data->bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(info, data->bytes.data(), offset))
      return fail("font file " + file.string() + " is not a TrueType font");
    const float scale = stbtt_ScaleForMappingEmToPixels(info, kBaseEm);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &asc, &desc, &gap);
    face.ascent = static_cast<float>(asc) * scale;
    face.descent = static_cast<float>(desc) * scale;
    face.lineGap = static_cast<float>(gap) * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Cap height is the top of the 'H' box, or 0.7 of the ascent when the font has no 'H' outline.
    face.capHeight = stbtt_GetCodepointBox(info, 'H', &x0, &y0, &x1, &y1) ? static_cast<float>(y1) * scale
                                                                                 : face.ascent * 0.7f;
    for (char32_t cp : charset) {
      const int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
      // Index 0 is the font's missing-glyph shape; skipping it makes Find return null for this
      // code point.
      if (index == 0 && cp != U' ') continue;  // not in this font
      Baked b{static_cast<int>(f), cp};
      int adv = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(info, index, &adv, &lsb);
      b.advance = static_cast<float>(adv) * scale;
      // The edge value is 128 and each pixel of distance changes it by 128 / 6, about 21.3: 3
      // pixels outside gives 64, and 6 pixels outside reaches 0, where the padding ends.
      b.sdf = stbtt_GetGlyphSDF(info, scale, index, kSdfPadding, 128, 128.0f / kSdfPadding, &b.w, &b.h,
                                &b.xoff, &b.yoff);
      baked.push_back(b);
    }
    face.file = std::move(data);
    atlas->faces_.push_back(std::move(face));
  }

  // Tallest first packs shelves tightly; grow the sheet until everything fits.
  std::vector<std::size_t> order(baked.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices are sorted instead of the glyphs, so places[i] keeps belonging to baked[i].
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return baked[a].h > baked[b].h; });
  const int width = 1024;
  std::vector<ShelfPacker::Place> places(baked.size());
  int height = 512;
  // Each round repacks everything into an empty sheet, from 512 rows doubling up to 8192, so
  // positions left by a failed round are overwritten.
  for (;; height *= 2) {
    if (height > 8192) return fail("font atlas: the glyphs do not fit an atlas of 1024 x 8192");
    ShelfPacker packer(width, height, 2);
    bool ok = true;
    for (std::size_t i : order) {
      if (!baked[i].sdf) continue;
      auto p = packer.Add(baked[i].w, baked[i].h);
      if (!p) {
        ok = false;
        break;
      }
      places[i] = *p;
    }
    if (ok) break;
  }
  atlas->width_ = width;
  atlas->height_ = height;
  atlas->pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (std::size_t i = 0; i < baked.size(); ++i) {
    Baked& b = baked[i];
    Glyph g;
    g.advance = b.advance;
    if (b.sdf) {
      const auto& p = places[i];
      for (int y = 0; y < b.h; ++y)
        std::copy_n(b.sdf + static_cast<std::ptrdiff_t>(y) * b.w, b.w,
                    atlas->pixels_.begin() + static_cast<std::ptrdiff_t>(p.y + y) * width + p.x);
      // Texture coordinates run along the cell's outer edges: x 512 with width 32 in a 1024 sheet
      // gives u0 0.5 and u1 0.53125.
      g.u0 = static_cast<float>(p.x) / static_cast<float>(width);
      g.v0 = static_cast<float>(p.y) / static_cast<float>(height);
      g.u1 = static_cast<float>(p.x + b.w) / static_cast<float>(width);
      g.v1 = static_cast<float>(p.y + b.h) / static_cast<float>(height);
      g.x0 = static_cast<float>(b.xoff);
      g.y0 = static_cast<float>(b.yoff);
      g.x1 = static_cast<float>(b.xoff + b.w);
      g.y1 = static_cast<float>(b.yoff + b.h);
      stbtt_FreeSDF(b.sdf, nullptr);
      b.sdf = nullptr;
    }
    // Glyphs without a bitmap are stored too, with an empty quad and their advance, so that text
    // layout still moves the pen.
    atlas->faces_[static_cast<std::size_t>(b.face)].glyphs[b.cp] = g;
  }
  return atlas;
}

}  // namespace zv::desktop
