/*
 * Turns font files into one sheet of distance fields plus per-face metrics, or reads that result
 * back from a cache. BakeCached drives it: the fonts are read first in either case, because their
 * bytes go into the cache key and kerning needs them later. On a miss, BakeFace collects the
 * glyphs of each font into one list, Pack gives each a place and settles the sheet's size, and
 * Blit copies the texels and fills the faces' glyph tables. Glyphs and places are matched by
 * index, so neither list may be reordered between those steps.
 */
#include "desktop/model/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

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

// `info` points into `bytes`, so the bytes must not change once the font is initialised. Sharing
// the whole struct by pointer keeps the two together for as long as a face needs them.
struct FontFile {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
};

// `face` indexes faces_ and is how Blit finds the owner again. A glyph with nothing to draw, such
// as a space, has a null `sdf` and zero size but still carries its advance.
struct FontAtlas::Baked {
  int face;
  char32_t cp;
  int w = 0, h = 0;
  int xoff = 0, yoff = 0;
  float advance = 0;
  unsigned char* sdf = nullptr;  // stb-owned, freed after copying
};

const Glyph* FontFace::Find(char32_t c) const {
  auto it = glyphs.find(c);
  return it == glyphs.end() ? nullptr : &it->second;
}

float FontFace::Kerning(char32_t a, char32_t b) const {
  if (!file) return 0.0f;
  // The pair is ordered: the first code point fills the high 32 bits, so 'A' then 'V' gives
  // 0x0000004100000056 and 'V' then 'A' another key. Zero results are stored too, which spares
  // pairs without kerning a second lookup.
  const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint64_t>(b);
  if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
  const stbtt_fontinfo* info = &file->info;
  const float scale = stbtt_ScaleForMappingEmToPixels(info, FontAtlas::kBaseEm);
  const float k =
      scale * static_cast<float>(stbtt_GetCodepointKernAdvance(info, static_cast<int>(a), static_cast<int>(b)));
  kerning_.emplace(key, k);
  return k;
}

std::vector<char32_t> FontAtlas::DefaultCharset() {
  std::vector<char32_t> cs;
  for (char32_t c = 0x20; c < 0x7f; ++c) cs.push_back(c);
  for (char32_t c = 0xa0; c <= 0xff; ++c) cs.push_back(c);
  for (char32_t c : {U'–', U'—', U'‘', U'’', U'“', U'”', U'…', U'•', U'€', U'™', U'←', U'↑', U'→', U'↓', U'▶',
                     U'★', U'✓', U'✗', U'⏸'})
    cs.push_back(c);
  return cs;
}

namespace {

// The font files read and opened, in order; false with `error` naming the file that cannot be.
bool ReadFonts(const std::vector<std::filesystem::path>& fontFiles, std::vector<std::shared_ptr<FontFile>>& fonts,
               std::string& error) {
  for (const auto& file : fontFiles) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error = "font file " + file.string() + " is missing (Debian package fonts-dejavu-core; ./dev installs it)";
      return false;
    }
    auto data = std::make_shared<FontFile>();
    data->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // stb_truetype is not told the length, so a file shorter than the 12-byte font header is
    // turned away before it looks.
    const int offset = data->bytes.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(data->bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&data->info, data->bytes.data(), offset)) {
      error = "font file " + file.string() + " is not a TrueType font";
      return false;
    }
    fonts.push_back(std::move(data));
  }
  return true;
}

// Written at the head of a cache file; a change to how glyphs are baked or to the file's layout changes
// it, so an older cache is baked over.
constexpr char kCacheMagic[8] = {'Z', 'V', 'F', 'O', 'N', 'T', '0', '1'};

// FNV-1a over everything the bake depends on: its constants, the charset, each font's bytes.
struct Fnv {
  std::uint64_t h = 14695981039346656037ull;
  void Add(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    // Exclusive-or first, then multiply, wrapping at 64 bits; the order is what makes this FNV-1a.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
};

std::uint64_t CacheKey(const std::vector<std::shared_ptr<FontFile>>& fonts, const std::vector<char32_t>& charset) {
  Fnv f;
  f.Add(kCacheMagic, sizeof kCacheMagic);
  f.Add(FontAtlas::kBaseEm);
  f.Add(FontAtlas::kSdfPadding);
  // Each length is hashed ahead of its data, so moving bytes from one font to the next changes the
  // key even if the joined bytes stay the same.
  f.Add(charset.size());
  f.Add(charset.data(), charset.size() * sizeof(char32_t));
  for (const auto& font : fonts) {
    f.Add(font->bytes.size());
    f.Add(font->bytes.data(), font->bytes.size());
  }
  return f.h;
}

// Plain values in and out of a cache file, in the machine's own byte order (the cache never travels).
template <class T>
void Put(std::ostream& out, const T& v) {
  out.write(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
bool Get(std::istream& in, T& v) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

}  // namespace

std::unique_ptr<FontAtlas> FontAtlas::Bake(const std::vector<std::filesystem::path>& fontFiles,
                                           const std::vector<char32_t>& charset, std::string* error) {
  // The empty path switches off both reading and writing the cache.
  return BakeCached(fontFiles, charset, {}, error);
}

std::filesystem::path FontAtlas::DefaultCacheFile() {
#ifdef __EMSCRIPTEN__
  return {};  // the page's files live in memory: a cache would cost the write and save nothing
#else
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path dir;
  // Only an absolute XDG_CACHE_HOME counts; a relative or empty one falls through to HOME.
  if (xdg && *xdg == '/')
    dir = xdg;
  else if (home && *home)
    dir = std::filesystem::path(home) / ".cache";
  else
    return {};
  return dir / "zorvanta" / "font-atlas.bin";
#endif
}

// Everything is read into locals and moved into the members only after the last check, so a false
// return leaves the atlas as it was.
bool FontAtlas::Load(const std::filesystem::path& cacheFile, std::uint64_t key) {
  std::ifstream in(cacheFile, std::ios::binary);
  char magic[sizeof kCacheMagic] = {};
  std::uint64_t storedKey = 0;
  std::uint32_t w = 0, h = 0, faces = 0;
  if (!in.read(magic, sizeof magic) || !std::equal(magic, magic + sizeof magic, kCacheMagic)) return false;
  if (!Get(in, storedKey) || storedKey != key || !Get(in, w) || !Get(in, h) || !Get(in, faces)) return false;
  // The sizes are checked before anything is allocated from them: at the limits the sheet takes
  // 8192 * 8192 bytes, which is 64 MiB.
  if (w == 0 || w > 8192 || h == 0 || h > 8192 || faces > 16) return false;
  std::vector<FontFace> read(faces);
  for (FontFace& face : read) {
    std::uint32_t nameSize = 0, glyphs = 0;
    if (!Get(in, nameSize) || nameSize > 4096) return false;
    face.name.resize(nameSize);
    if (!in.read(face.name.data(), nameSize)) return false;
    if (!Get(in, face.ascent) || !Get(in, face.descent) || !Get(in, face.lineGap) || !Get(in, face.capHeight) ||
        !Get(in, glyphs) || glyphs > 65536)
      return false;
    for (std::uint32_t i = 0; i < glyphs; ++i) {
      char32_t cp = 0;
      Glyph g;
      // A Glyph is stored as its raw bytes, nine floats in declaration order. The key does not
      // cover that layout, so changing the struct calls for a new kCacheMagic.
      if (!Get(in, cp) || !Get(in, g)) return false;
      face.glyphs[cp] = g;
    }
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()))) return false;
  if (in.peek() != std::char_traits<char>::eof()) return false;  // longer than it says: not ours
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  pixels_ = std::move(pixels);
  faces_ = std::move(read);
  return true;
}

void FontAtlas::Save(const std::filesystem::path& cacheFile, std::uint64_t key) const {
  std::error_code ec;
  // The error code is ignored: if the directory could not be made, opening the file below fails
  // and Save gives up quietly.
  std::filesystem::create_directories(cacheFile.parent_path(), ec);
  // Written beside and renamed over, so a reader never sees half a file.
  const std::filesystem::path part = cacheFile.string() + "." + std::to_string(std::random_device{}()) + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(kCacheMagic, sizeof kCacheMagic);
    Put(out, key);
    Put(out, static_cast<std::uint32_t>(width_));
    Put(out, static_cast<std::uint32_t>(height_));
    Put(out, static_cast<std::uint32_t>(faces_.size()));
    for (const FontFace& face : faces_) {
      Put(out, static_cast<std::uint32_t>(face.name.size()));
      out.write(face.name.data(), static_cast<std::streamsize>(face.name.size()));
      Put(out, face.ascent);
      Put(out, face.descent);
      Put(out, face.lineGap);
      Put(out, face.capHeight);
      Put(out, static_cast<std::uint32_t>(face.glyphs.size()));
      for (const auto& [cp, g] : face.glyphs) {
        Put(out, cp);
        Put(out, g);
      }
    }
    out.write(reinterpret_cast<const char*>(pixels_.data()), static_cast<std::streamsize>(pixels_.size()));
    // Flushing brings out write errors, such as a full disk, while the old cache is still in
    // place. The stream is closed before its file is removed.
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(part, ec);
      return;
    }
  }
  // The block above has closed the stream, so the file is complete before it takes the cache's
  // name.
  std::filesystem::rename(part, cacheFile, ec);
  if (ec) std::filesystem::remove(part, ec);
}

std::unique_ptr<FontAtlas> FontAtlas::BakeCached(const std::vector<std::filesystem::path>& fontFiles,
                                                 const std::vector<char32_t>& charset,
                                                 const std::filesystem::path& cacheFile, std::string* error,
                                                 bool* fromCache) {
  if (fromCache) *fromCache = false;
  std::vector<std::shared_ptr<FontFile>> fonts;
  std::string why;
  if (!ReadFonts(fontFiles, fonts, why)) {
    if (error) *error = why;
    return nullptr;
  }
  // Hashing walks through all the font bytes, so it is skipped when there is no cache to compare
  // with.
  const std::uint64_t key = cacheFile.empty() ? 0 : CacheKey(fonts, charset);
  auto atlas = std::unique_ptr<FontAtlas>(new FontAtlas());
  if (!cacheFile.empty() && atlas->Load(cacheFile, key) && atlas->faces_.size() == fonts.size()) {
    // The cache holds no font data, so each face gets its file back here; without it Kerning would
    // return 0 for every pair.
    for (std::size_t f = 0; f < fonts.size(); ++f) atlas->faces_[f].file = fonts[f];
    if (fromCache) *fromCache = true;
    return atlas;
  }
  // Starts from an empty atlas, since Load may have succeeded with the wrong number of faces and
  // BakeFonts appends to faces_.
  atlas = std::unique_ptr<FontAtlas>(new FontAtlas());
  if (!atlas->BakeFonts(fontFiles, fonts, charset, why)) {
    if (error) *error = why;
    return nullptr;
  }
  if (!cacheFile.empty()) atlas->Save(cacheFile, key);
  return atlas;
}

// The faces must exist before Blit, which writes glyphs into them. The distance fields belong to
// this method and are freed whether or not packing worked.
bool FontAtlas::BakeFonts(const std::vector<std::filesystem::path>& fontFiles,
                          const std::vector<std::shared_ptr<FontFile>>& fonts, const std::vector<char32_t>& charset,
                          std::string& error) {
  std::vector<Baked> baked;
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    faces_.push_back(BakeFace(fontFiles[f].filename().string(), fonts[f], static_cast<int>(f), charset, baked));
  }
  std::vector<ShelfPacker::Place> places;
  const bool packed = Pack(baked, places);
  if (packed) Blit(baked, places);
  for (auto& b : baked) stbtt_FreeSDF(b.sdf, nullptr);
  if (!packed) error = "font atlas: the glyphs do not fit an atlas of 1024 x 8192";
  return packed;
}

FontFace FontAtlas::BakeFace(std::string name, const std::shared_ptr<FontFile>& font, int index,
                             const std::vector<char32_t>& charset, std::vector<Baked>& baked) {
  FontFace face;
  face.name = std::move(name);
  stbtt_fontinfo* info = &font->info;
  // Converts font units to base pixels: with 2048 units per em the scale is 48 / 2048, so an
  // advance of 1024 units becomes 24 pixels.
  const float scale = stbtt_ScaleForMappingEmToPixels(info, kBaseEm);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(info, &asc, &desc, &gap);
  face.ascent = static_cast<float>(asc) * scale;
  face.descent = static_cast<float>(desc) * scale;
  face.lineGap = static_cast<float>(gap) * scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The top of 'H' serves as the capital height; a font without that letter gets 70 % of its
  // ascent instead.
  face.capHeight = stbtt_GetCodepointBox(info, 'H', &x0, &y0, &x1, &y1) ? static_cast<float>(y1) * scale
                                                                               : face.ascent * 0.7f;
  for (char32_t cp : charset) {
    const int glyph = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
    // Index 0 means the font lacks the character. It gets no entry and Find returns null for it,
    // while a space is let through regardless.
    if (glyph == 0 && cp != U' ') continue;  // not in this font
    Baked b{index, cp};
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(info, glyph, &adv, &lsb);
    b.advance = static_cast<float>(adv) * scale;
    // The outline is 128 and each pixel of distance changes the value by 128 / 6, about 21.3:
    // three pixels inside gives 192, six outside gives 0. An empty shape returns null.
    b.sdf = stbtt_GetGlyphSDF(info, scale, glyph, kSdfPadding, 128, 128.0f / kSdfPadding, &b.w, &b.h, &b.xoff,
                              &b.yoff);
    baked.push_back(b);
  }
  face.file = font;
  return face;
}

bool FontAtlas::Pack(const std::vector<Baked>& baked, std::vector<ShelfPacker::Place>& places) {
  // Tallest first packs shelves tightly; grow the sheet until everything fits.
  std::vector<std::size_t> order(baked.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices rather than glyphs, so `places` can stay parallel to `baked`. The stable sort
  // keeps glyphs of equal height in baking order, which makes the layout repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return baked[a].h > baked[b].h; });
  const int width = 1024;
  places.assign(baked.size(), {});
  for (int height = 512; height <= 8192; height *= 2) {
    // Each height, 512 doubling up to 8192, starts over with an empty packer. Places left from a
    // failed try are overwritten, because a try succeeds only once it has placed every glyph that
    // has a field.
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
    if (ok) {
      width_ = width;
      height_ = height;
      return true;
    }
  }
  return false;
}

void FontAtlas::Blit(const std::vector<Baked>& baked, const std::vector<ShelfPacker::Place>& places) {
  const int width = width_, height = height_;
  // Zero is the value farthest outside a glyph, so the unused space between cells reads as empty.
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (std::size_t i = 0; i < baked.size(); ++i) {
    const Baked& b = baked[i];
    Glyph g;
    g.advance = b.advance;
    if (b.sdf) {
      const auto& p = places[i];
      // Copies row by row, as the field is b.w bytes wide and the sheet 1024. For a cell at (100,
      // 40), row 2 starts at 42 * 1024 + 100 = 43108.
      for (int y = 0; y < b.h; ++y)
        std::copy_n(b.sdf + static_cast<std::ptrdiff_t>(y) * b.w, b.w,
                    pixels_.begin() + static_cast<std::ptrdiff_t>(p.y + y) * width + p.x);
      g.u0 = static_cast<float>(p.x) / static_cast<float>(width);
      g.v0 = static_cast<float>(p.y) / static_cast<float>(height);
      g.u1 = static_cast<float>(p.x + b.w) / static_cast<float>(width);
      g.v1 = static_cast<float>(p.y + b.h) / static_cast<float>(height);
      // The offsets run from the pen to the padded cell, so the rectangle includes the padding and
      // matches the texture coordinates. With y down, a top edge above the baseline is negative.
      g.x0 = static_cast<float>(b.xoff);
      g.y0 = static_cast<float>(b.yoff);
      g.x1 = static_cast<float>(b.xoff + b.w);
      g.y1 = static_cast<float>(b.yoff + b.h);
    }
    // Glyphs without a field are stored as well, with an empty rectangle, so text can still
    // advance over them. A code point repeated in the charset keeps its last entry.
    faces_[static_cast<std::size_t>(b.face)].glyphs[b.cp] = g;
  }
}

}  // namespace zv::desktop
