/*
 * Checks the path from font file to laid-out text: packing boxes on a sheet, baking glyphs as
 * distance fields, keeping the bake in a cache file, and placing glyphs in a screen box. The
 * packer is tried alone, and the cache tests bake a few glyphs into temporary folders and compare
 * whole atlases. The FontTest cases share one full atlas through a static pointer, set before the
 * first of them runs and freed after the last. Tests that need the fonts skip when they are not
 * installed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop/model/font_atlas.h"
#include "desktop/model/shelf_packer.h"
#include "desktop/model/text_layout.h"
#include "../../support/temp_dir.h"

using namespace zv;
using namespace zv::desktop;

namespace {

struct Box {
  int x, y, w, h;
};

// Edges are half open, so boxes that only touch do not overlap: x 0 to 10 beside x 10 to 15 fails
// 10 < 10. The packer test relies on this when it grows a box by one pixel to demand a gap.
bool Overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool HaveFonts() { return std::filesystem::exists(kBoldFontFile) && std::filesystem::exists(kRegularFontFile); }

// One bake for the whole suite, in whichever of its processes comes first (ctest runs each test in a
// process of its own): the others wait for it and read the cache it writes in the build folder.
class FontTest : public ::testing::Test {
 protected:
  // The atlas outlives each test because gtest builds a new fixture object per test; release()
  // hands it to the static pointer, and TearDownTestSuite must delete it.
  static void SetUpTestSuite() {
    if (!HaveFonts()) return;
    const std::filesystem::path cache = std::filesystem::path(ZV_BIN_DIR) / "test-font-atlas.bin";
    // The lock is a file beside the cache, so it can be held before the cache exists. If it cannot
    // be opened, the bake goes ahead without it.
    const int lock = open((cache.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    std::string error;
    atlas_ = FontAtlas::BakeCached({kBoldFontFile, kRegularFontFile}, FontAtlas::DefaultCharset(), cache, &error)
                 .release();
    // Closing the descriptor drops the lock. It comes before the assertion because a failed ASSERT
    // returns at once and would leave the lock held.
    if (lock >= 0) close(lock);
    ASSERT_NE(atlas_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete atlas_;
    atlas_ = nullptr;
  }
  // Skipping here keeps the test body from running, so the bodies may use atlas_ and Bold()
  // without a null check.
  void SetUp() override {
    if (!atlas_) GTEST_SKIP() << "DejaVu fonts not installed (fonts-dejavu-core)";
  }
  // Face order follows the order of the font list given to BakeCached, where bold comes first.
  static const FontFace& Bold() { return atlas_->face(0); }
  static FontAtlas* atlas_;
};
FontAtlas* FontTest::atlas_ = nullptr;

}  // namespace

TEST(ShelfPacker, PlacesWithoutOverlapInsideTheSheetUntilFull) {
  ShelfPacker packer(256, 128, 2);
  std::vector<Box> placed;
  // Deterministic mixed sizes, tallest first as the atlas feeds them.
  std::vector<std::pair<int, int>> sizes;
  // Widths run from 8 to 36 and heights fall from 40 to 1, one step every five boxes: i = 1 gives
  // 16 x 40. Together they cover about 90,000 pixels against the sheet's 32,768, so some must be
  // refused.
  for (int i = 0; i < 200; ++i) sizes.push_back({8 + (i * 37) % 29, 40 - (i * 40) / 200});
  bool full = false;
  for (auto [w, h] : sizes) {
    auto p = packer.Add(w, h);
    // A refused box does not end the loop: later ones are shorter and may still fit, and they must
    // keep the same gaps.
    if (!p) {
      full = true;
      continue;
    }
    const Box b{p->x, p->y, w, h};
    // The packer's third argument, 2, is the margin that must stay free along all four edges of
    // the sheet.
    EXPECT_GE(b.x, 2);
    EXPECT_GE(b.y, 2);
    EXPECT_LE(b.x + b.w + 2, 256);
    EXPECT_LE(b.y + b.h + 2, 128);
    for (const Box& o : placed)
      ASSERT_FALSE(Overlap({b.x - 1, b.y - 1, b.w + 2, b.h + 2}, o)) << "keeps a gap between neighbours";
    placed.push_back(b);
  }
  EXPECT_TRUE(full) << "200 glyph-sized boxes cannot all fit 256 x 128";
  EXPECT_GT(placed.size(), 30u);
  EXPECT_LE(packer.usedHeight(), 128);
  EXPECT_FALSE(packer.Add(300, 10)) << "wider than the sheet";
  EXPECT_FALSE(packer.Add(0, 10));
}

TEST(FontAtlasBake, NamesTheMissingFontFile) {
  std::string error;
  const auto atlas = FontAtlas::Bake({"/nonexistent/NoSuchFont.ttf"}, {U'A'}, &error);
  EXPECT_EQ(atlas, nullptr);
  EXPECT_NE(error.find("/nonexistent/NoSuchFont.ttf"), std::string::npos) << error;
  EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
}

namespace {

// An ASSERT in here returns only from this helper, not from the calling test. Numbers are compared
// exactly, since a cache read must give back the very values that were baked.
void ExpectSameAtlas(const FontAtlas& a, const FontAtlas& b) {
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  EXPECT_TRUE(a.pixels() == b.pixels());
  ASSERT_EQ(a.faceCount(), b.faceCount());
  for (int f = 0; f < a.faceCount(); ++f) {
    const FontFace &x = a.face(f), &y = b.face(f);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.ascent, y.ascent);
    EXPECT_EQ(x.descent, y.descent);
    EXPECT_EQ(x.lineGap, y.lineGap);
    EXPECT_EQ(x.capHeight, y.capHeight);
    // With equal counts, finding each of x's characters in y proves the two sets are the same, so
    // y need not be walked as well.
    ASSERT_EQ(x.glyphs.size(), y.glyphs.size());
    for (const auto& [cp, g] : x.glyphs) {
      const Glyph* h = y.Find(cp);
      ASSERT_NE(h, nullptr) << static_cast<int>(cp);
      EXPECT_TRUE(g.u0 == h->u0 && g.v0 == h->v0 && g.u1 == h->u1 && g.v1 == h->v1 && g.x0 == h->x0 &&
                  g.y0 == h->y0 && g.x1 == h->x1 && g.y1 == h->y1 && g.advance == h->advance)
          << static_cast<int>(cp);
    }
    EXPECT_EQ(x.Kerning(U'A', U'V'), y.Kerning(U'A', U'V')) << "the font file is kept for kerning";
  }
}

// A few glyphs: baked in a moment, enough to tell a cache read from a bake.
const std::vector<char32_t> kFewGlyphs = {U'A', U'V', U'g', U' '};

}  // namespace

TEST(FontAtlasCache, ReadsBackExactlyWhatItBakedAndBakesAgainForOtherFontsOrGlyphs) {
  if (!HaveFonts()) GTEST_SKIP() << "DejaVu fonts not installed (fonts-dejavu-core)";
  test::TempDir dir;
  const auto cache = dir.path / "sub" / "atlas.bin";
  std::string error;
  // Starts as true so that the false expected below can only come from BakeCached writing it.
  bool cached = true;
  const auto baked = FontAtlas::BakeCached({kBoldFontFile, kRegularFontFile}, kFewGlyphs, cache, &error, &cached);
  ASSERT_NE(baked, nullptr) << error;
  EXPECT_FALSE(cached);
  ASSERT_TRUE(std::filesystem::exists(cache)) << "the folder is made and the bake written";
  const auto read = FontAtlas::BakeCached({kBoldFontFile, kRegularFontFile}, kFewGlyphs, cache, &error, &cached);
  ASSERT_NE(read, nullptr) << error;
  EXPECT_TRUE(cached);
  ExpectSameAtlas(*baked, *read);
  // Guards the kerning comparison in ExpectSameAtlas, which would also pass if both atlases
  // answered zero.
  EXPECT_NE(read->face(0).Kerning(U'A', U'V'), 0.0f);

  // Other fonts, or other glyphs, are not the cached bake.
  const auto swapped = FontAtlas::BakeCached({kRegularFontFile, kBoldFontFile}, kFewGlyphs, cache, &error, &cached);
  ASSERT_NE(swapped, nullptr) << error;
  EXPECT_FALSE(cached);
  EXPECT_EQ(swapped->face(0).name, std::filesystem::path(kRegularFontFile).filename().string());
  // Keeps the swapped font order, so only the glyph list differs from the call before. The missing
  // 'g' then shows the new list was used, not the old bake.
  const auto more = FontAtlas::BakeCached({kRegularFontFile, kBoldFontFile}, {U'A', U'V'}, cache, &error, &cached);
  ASSERT_NE(more, nullptr) << error;
  EXPECT_FALSE(cached);
  EXPECT_EQ(more->face(0).Find(U'g'), nullptr);
}

TEST(FontAtlasCache, ADamagedCacheFileIsBakedOverAndAnUnwritableOneOnlyCostsTheBake) {
  if (!HaveFonts()) GTEST_SKIP() << "DejaVu fonts not installed (fonts-dejavu-core)";
  test::TempDir dir;
  const auto cache = dir.path / "atlas.bin";
  const std::vector<std::filesystem::path> fonts = {kBoldFontFile};
  std::string error;
  // Baked without a cache, as the reference for every atlas made below.
  const auto fresh = FontAtlas::Bake(fonts, kFewGlyphs, &error);
  ASSERT_NE(fresh, nullptr) << error;
  ASSERT_NE(FontAtlas::BakeCached(fonts, kFewGlyphs, cache, &error), nullptr);
  const std::string good = test::ReadAll(cache);
  // Makes sure the file is long enough for the damage below: byte 10 must exist and half the file
  // must be a real cut.
  ASSERT_GT(good.size(), 100u);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  flipped[10] = static_cast<char>(flipped[10] ^ 0x5a);  // inside the key
  // The first three cases differ from the good file in length. The last two keep its exact length,
  // so a size check alone would not turn them away.
  const Case cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"a byte too long", good + "x"},
      {"another key", flipped},
      {"not a cache", std::string(good.size(), '\x7f')},
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the damaged bytes are on
    // disk before BakeCached opens the file. Truncating makes each case independent of the one
    // before.
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << c.bytes;
    bool cached = true;
    const auto atlas = FontAtlas::BakeCached(fonts, kFewGlyphs, cache, &error, &cached);
    ASSERT_NE(atlas, nullptr) << c.what << ": " << error;
    EXPECT_FALSE(cached) << c.what;
    ExpectSameAtlas(*fresh, *atlas);
    // Equal bytes also require the bake to be repeatable: the same fonts and glyphs must give the
    // same file each time.
    EXPECT_EQ(test::ReadAll(cache), good) << c.what << ": the bake is written over it";
  }
  // A cache path under a plain file can be neither made nor written: the atlas is baked all the same.
  std::ofstream(dir.path / "plain") << "x";
  bool cached = true;
  const auto atlas = FontAtlas::BakeCached(fonts, kFewGlyphs, dir.path / "plain" / "atlas.bin", &error, &cached);
  ASSERT_NE(atlas, nullptr) << error;
  EXPECT_FALSE(cached);
  ExpectSameAtlas(*fresh, *atlas);
}

TEST_F(FontTest, EveryGlyphHasItsOwnCellAndTheWholeCharsetIsThere) {
  ASSERT_EQ(atlas_->faceCount(), 2);
  // Cells of both faces go into one list because the faces share a sheet, so a bold glyph must not
  // overlap a regular one either.
  std::vector<Box> cells;
  for (int f = 0; f < atlas_->faceCount(); ++f)
    for (const auto& [cp, g] : atlas_->face(f).glyphs) {
      if (g.u1 <= g.u0) continue;  // the space has no cell
      // Texture coordinates are fractions of the sheet; adding 0.5 before the cast rounds to the
      // nearest texel, so 36.9999 becomes 37 and not 36.
      const Box b{static_cast<int>(g.u0 * static_cast<float>(atlas_->width()) + 0.5f),
                  static_cast<int>(g.v0 * static_cast<float>(atlas_->height()) + 0.5f),
                  static_cast<int>((g.u1 - g.u0) * static_cast<float>(atlas_->width()) + 0.5f),
                  static_cast<int>((g.v1 - g.v0) * static_cast<float>(atlas_->height()) + 0.5f)};
      EXPECT_LE(b.x + b.w, atlas_->width());
      EXPECT_LE(b.y + b.h, atlas_->height());
      // The cell holds the glyph plus its distance-field margin.
      EXPECT_NEAR(g.x1 - g.x0, static_cast<float>(b.w), 0.01f);
      cells.push_back(b);
    }
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (std::size_t j = i + 1; j < cells.size(); ++j) ASSERT_FALSE(Overlap(cells[i], cells[j])) << i << " " << j;
  // Covers the 95 printable ASCII characters, space to '~'; 0x7f itself is a control character and
  // is left out.
  for (char32_t c = U' '; c < 0x7f; ++c) EXPECT_NE(Bold().Find(c), nullptr) << static_cast<int>(c);
  for (char32_t c : {U'é', U'ß', U'€', U'→'}) EXPECT_NE(Bold().Find(c), nullptr) << static_cast<int>(c);

  // The middle of the 'I' stroke is inside the outline, the cell's corner far outside.
  const Glyph* I = Bold().Find(U'I');
  ASSERT_NE(I, nullptr);
  // Reads the one-byte texel under a texture coordinate, row by row from the start of the sheet.
  // The clamp matters at u or v = 1, which would otherwise index one past the last column or row.
  auto texel = [&](float u, float v) {
    const int x = std::min(static_cast<int>(u * static_cast<float>(atlas_->width())), atlas_->width() - 1);
    const int y = std::min(static_cast<int>(v * static_cast<float>(atlas_->height())), atlas_->height() - 1);
    return atlas_->pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas_->width()) +
                            static_cast<std::size_t>(x)];
  };
  EXPECT_GT(texel((I->u0 + I->u1) / 2, (I->v0 + I->v1) / 2), 160);
  EXPECT_LT(texel(I->u0, I->v0), 40);
}

TEST_F(FontTest, AlignmentPutsTheLineAtTheLeftCentreOrRight) {
  // The box spans x 100 to 700, so its centre is 100 + 600 / 2 = 400; the three expected positions
  // below come from this.
  const ScreenRect box{100, 50, 600, 80};
  TextStyle style;
  style.emPixels = 36;
  for (auto align : {TextLabel::Align::Left, TextLabel::Align::Center, TextLabel::Align::Right}) {
    style.align = align;
    const TextBlock b = LayOutText(Bold(), "POSITION: 1 / 6", style, box);
    ASSERT_EQ(b.lineWidths.size(), 1u);
    const float w = b.lineWidths[0];
    EXPECT_NEAR(b.inkRight - b.inkLeft, w, 1e-3f);
    switch (align) {
      case TextLabel::Align::Left: EXPECT_NEAR(b.inkLeft, 100.0f, 1e-3f); break;
      case TextLabel::Align::Center: EXPECT_NEAR((b.inkLeft + b.inkRight) / 2, 400.0f, 1e-3f); break;
      case TextLabel::Align::Right: EXPECT_NEAR(b.inkRight, 700.0f, 1e-3f); break;
    }
  }
}

TEST_F(FontTest, CapitalsSitInTheMiddleOfTheBoxAtAnySize) {
  for (float em : {16.0f, 36.0f, 96.0f}) {
    const ScreenRect box{0, 200, 400, 120};
    TextStyle style;
    style.emPixels = em;
    const TextBlock b = LayOutText(Bold(), "H", style, box);
    ASSERT_EQ(b.glyphs.size(), 1u);
    // The cell has the same distance-field margin above and below the letter.
    const float mid = (b.glyphs[0].y0 + b.glyphs[0].y1) / 2;
    // The box's middle is 200 + 120 / 2 = 260. The tolerance grows with the text, from 1.32 pixels
    // at em 16 to 2.92 at em 96.
    EXPECT_NEAR(mid, 260.0f, 1.0f + em * 0.02f) << "em " << em;
  }
}

TEST_F(FontTest, WidthScalesWithSizeAndLongTextWrapsAtWordGaps) {
  const std::u32string line = U"LEVEL COMPLETE";
  const float w36 = MeasureLine(Bold(), line, 36), w72 = MeasureLine(Bold(), line, 72);
  EXPECT_GT(w36, 100.0f);
  // Doubling the size must double the whole width, so advances and any kerning have to scale
  // together.
  EXPECT_NEAR(w72, 2 * w36, 1e-3f);

  const std::string text = "Race against five rivals and finish first to unlock the next track";
  TextStyle style;
  style.emPixels = 24;
  style.align = TextLabel::Align::Left;
  const ScreenRect narrow{0, 0, 260, 300};
  const TextBlock b = LayOutText(Bold(), text, style, narrow);
  EXPECT_GE(b.lineWidths.size(), 3u);
  for (float w : b.lineWidths) EXPECT_LE(w, 260.0f);
  style.wrap = false;
  EXPECT_EQ(LayOutText(Bold(), text, style, narrow).lineWidths.size(), 1u);

  // Explicit breaks always break; a word longer than the box keeps a line of its own.
  style.wrap = true;
  // Without this the long word below would be shrunk towards the box width instead of sticking out
  // of it.
  style.fit = false;
  // The empty line between the two adjacent breaks counts: A, B, nothing, C.
  EXPECT_EQ(LayOutText(Bold(), "A\nB\n\nC", style, narrow).lineWidths.size(), 4u);
  const TextBlock longWord = LayOutText(Bold(), "SUPERCALIFRAGILISTIC GO", style, ScreenRect{0, 0, 120, 100});
  ASSERT_EQ(longWord.lineWidths.size(), 2u);
  EXPECT_GT(longWord.lineWidths[0], 120.0f);
}

TEST_F(FontTest, Utf8DecodesAndUnknownCharactersDrawAsQuestionMarks) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  // A bad byte costs one U+FFFD and decoding resumes at the next byte. So the two bytes of the
  // cut-short sequence give two marks, and the '(' after a stray lead byte survives.
  const Case cases[] = {
      {"Ab", U"Ab"},
      {"\xc3\xa9", U"é"},
      {"\xe2\x82\xac 5", U"€ 5"},
      {"\xf0\x9f\x8f\x81", U"\U0001F3C1"},
      {"a\xffz", U"a\uFFFDz"},
      {"\xe2\x82", U"\uFFFD\uFFFD"},  // cut short
      {"\xc3(", U"\uFFFD("},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;

  // A flag emoji is not in the atlas: it takes the place (and width) of '?'.
  TextStyle style;
  style.emPixels = 30;
  const ScreenRect box{0, 0, 500, 60};
  const TextBlock flag = LayOutText(Bold(), "\xf0\x9f\x8f\x81", style, box);
  const TextBlock q = LayOutText(Bold(), "?", style, box);
  ASSERT_EQ(flag.glyphs.size(), 1u);
  EXPECT_FLOAT_EQ(flag.lineWidths[0], q.lineWidths[0]);
  // Equal widths could be chance; the same texture coordinate shows that the '?' cell itself is
  // drawn.
  EXPECT_FLOAT_EQ(flag.glyphs[0].u0, q.glyphs[0].u0);
}

TEST_F(FontTest, OverflowingTextShrinksToFitItsBoxAndNoFurther) {
  TextStyle style;
  style.emPixels = 32;
  struct Case {
    const char* name;
    const char* text;
    ScreenRect box;
    bool shrinks;
  };
  const Case cases[] = {
      {"fits as it is", "RACE", {0, 0, 270, 80}, false},
      {"a word wider than its button", "CHAMPIONSHIP", {0, 0, 270, 80}, true},
      {"wrapped lines taller than the box", "one two three four five six seven", {0, 0, 120, 60}, true},
      {"no box to fit (a point anchor)", "CHAMPIONSHIP", {0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    const TextBlock b = LayOutText(Bold(), c.text, style, c.box);
    // Text that fits, or has no box, must keep the requested size exactly, so the width checks
    // below apply only to shrunk text.
    if (!c.shrinks) {
      EXPECT_FLOAT_EQ(b.emPixels, 32.0f) << c.name;
      continue;
    }
    EXPECT_LT(b.emPixels, 32.0f) << c.name;
    for (float w : b.lineWidths) EXPECT_LE(w, c.box.w + 0.5f) << c.name;
    for (const PlacedGlyph& g : b.glyphs) EXPECT_GE(g.x0, c.box.x - 8.0f) << c.name;  // the SDF margin only
  }
  // Hopeless overflow stops at half size and then overflows.
  const TextBlock tiny = LayOutText(Bold(), "CHAMPIONSHIP", style, ScreenRect{0, 0, 20, 80});
  // No size down to the limit fits the word in 20 pixels, so the text stays at the limit, 32 *
  // kMinFit.
  EXPECT_FLOAT_EQ(tiny.emPixels, 32.0f * kMinFit);
  // With fitting off the same hopeless box leaves the size at 32.
  style.fit = false;
  EXPECT_FLOAT_EQ(LayOutText(Bold(), "CHAMPIONSHIP", style, ScreenRect{0, 0, 20, 80}).emPixels, 32.0f);
}
