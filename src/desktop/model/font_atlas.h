// A signed-distance-field font atlas baked with stb_truetype from TrueType files.
//
// Every glyph is baked once at `kBaseEm` pixels per em into one 8-bit sheet: a texel holds 0.5 on the
// outline, more inside, less outside, changing by 0.5 over `kSdfPadding` pixels. Sampled bilinearly and
// thresholded in a shader, one sheet draws crisp text at any size, with outlines and soft shadows for
// free. The atlas itself is plain data (no GL), so its packing and metrics are testable anywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/model/shelf_packer.h"

namespace zv::desktop {

struct FontFile;  // a font file's bytes and stb_truetype's view of them (font_atlas.cpp)

struct Glyph {
  // Texture coordinates of the glyph's cell, 0..1.
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  // The cell relative to the pen on the baseline, in base pixels, y down.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float advance = 0;  // base pixels
};

struct FontFace {
  std::string name;
  // Base-pixel metrics (y up: ascent > 0 > descent).
  float ascent = 0, descent = 0, lineGap = 0, capHeight = 0;
  std::map<char32_t, Glyph> glyphs;
  const Glyph* Find(char32_t c) const;
  // Kerning between two code points in base pixels (0 when the font has none).
  float Kerning(char32_t a, char32_t b) const;
  float LineHeight() const { return ascent - descent + lineGap; }

  // The font file and stb_truetype's view of it, kept for kerning lookups.
  std::shared_ptr<const FontFile> file;

 private:
  mutable std::unordered_map<std::uint64_t, float> kerning_;  // looked-up pairs (game thread only)
};

class FontAtlas {
 public:
  static constexpr float kBaseEm = 48.0f;  // pixels per em at which glyphs are baked
  static constexpr int kSdfPadding = 6;    // pixels of distance field around each glyph
  static constexpr float kOnEdge = 128.0f / 255.0f;

  // The code points every face bakes: printable ASCII, Latin-1 and a few signs a HUD uses.
  static std::vector<char32_t> DefaultCharset();

  // Bakes the fonts in order (face 0, 1, ...). On a missing or unreadable file returns null and sets
  // `error` to a message naming the file.
  static std::unique_ptr<FontAtlas> Bake(const std::vector<std::filesystem::path>& fontFiles,
                                         const std::vector<char32_t>& charset, std::string* error);

  // The same atlas, read from `cacheFile` when that holds the bake of these very font files (their
  // bytes), charset and baking, else baked and written there for the next start (baking takes a
  // quarter of a second; reading, a few milliseconds). A damaged, foreign or stale cache file is
  // baked over; one that cannot be written costs only the next start's bake. `fromCache` (optional)
  // says which happened. An empty `cacheFile` bakes.
  static std::unique_ptr<FontAtlas> BakeCached(const std::vector<std::filesystem::path>& fontFiles,
                                               const std::vector<char32_t>& charset,
                                               const std::filesystem::path& cacheFile, std::string* error,
                                               bool* fromCache = nullptr);
  // Where the window keeps its baked atlas: zorvanta/font-atlas.bin under $XDG_CACHE_HOME, else under
  // $HOME/.cache; empty (no cache) when neither is set.
  static std::filesystem::path DefaultCacheFile();

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }  // width * height, row 0 on top
  int faceCount() const { return static_cast<int>(faces_.size()); }
  const FontFace& face(int i) const { return faces_.at(static_cast<std::size_t>(i)); }

 private:
  struct Baked;  // one glyph's distance field, before it is packed into the sheet
  bool BakeFonts(const std::vector<std::filesystem::path>& fontFiles, const std::vector<std::shared_ptr<FontFile>>& fonts,
                 const std::vector<char32_t>& charset, std::string& error);
  static FontFace BakeFace(std::string name, const std::shared_ptr<FontFile>& font, int index,
                           const std::vector<char32_t>& charset, std::vector<Baked>& baked);
  bool Pack(const std::vector<Baked>& baked, std::vector<ShelfPacker::Place>& places);
  void Blit(const std::vector<Baked>& baked, const std::vector<ShelfPacker::Place>& places);
  bool Load(const std::filesystem::path& cacheFile, std::uint64_t key);
  void Save(const std::filesystem::path& cacheFile, std::uint64_t key) const;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<FontFace> faces_;
};

// Where the game looks for its fonts (Debian's fonts-dejavu-core).
inline const char* kBoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* kRegularFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace zv::desktop
