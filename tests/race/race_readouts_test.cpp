/*
 * Checks two helpers behind the race readouts: ComposeRect, which folds an inner rectangle and its
 * outer one into a single UiRect, and GateReadout::ArrowText, which turns a bearing and a distance
 * into an arrow with metres. Both tests walk a table of cases and need no engine or scene.
 */
#include "race/race_readouts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/layout.h"

using namespace zv;

// A rectangle inside another, composed into one, lands where the two nested would on any screen.
TEST(RaceReadouts, ComposedRectanglesLandWhereNestedOnesDo) {
  struct Case {
    const char* name;
    UiRect outer, inner;
  };
  const Case cases[] = {
      {"corner box, line across its top", {{0, 0}, {0, 0}, {24, 340}, {264, 584}}, {{0, 0}, {1, 0}, {14, 46}, {-8, 84}}},
      {"stretched outer", {{0.1f, 0.2f}, {0.9f, 0.8f}, {10, -5}, {-10, 5}}, {{0.25f, 0.5f}, {0.75f, 1}, {3, 4}, {-6, -2}}},
      {"centred outer, centred inner", UiRect::At(0.5f, 0.5f, 300, 200), UiRect::At(0.5f, 0.25f, 100, 40)},
  };
  // 800x600 is narrower and 1680x720 wider than the 16:9 of the other two, so a composition that
  // holds for one screen shape alone fails.
  const Vec2 screens[] = {{1280, 720}, {800, 600}, {1680, 720}, {1920, 1080}};
  for (const Case& c : cases)
    for (Vec2 screen : screens) {
      const float s = UiLayout::Scale(screen);
      const ScreenRect whole{0, 0, screen.x, screen.y};
      const ScreenRect nested = UiLayout::Anchor(c.inner, UiLayout::Anchor(c.outer, whole, s), s);
      const ScreenRect composed = UiLayout::Anchor(ComposeRect(c.outer, c.inner), whole, s);
      const std::string at = std::string(c.name) + " at " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
      EXPECT_NEAR(composed.x, nested.x, 1e-3f) << at;
      EXPECT_NEAR(composed.y, nested.y, 1e-3f) << at;
      EXPECT_NEAR(composed.w, nested.w, 1e-3f) << at;
      EXPECT_NEAR(composed.h, nested.h, 1e-3f) << at;
    }
}

TEST(RaceReadouts, ArrowPointsTheWayToTheGate) {
  struct Case {
    float bearing, metres;
    const char* text;
  };
  // Up covers -30 to 30 with both ends included, the sides reach to 150 either way, and beyond
  // that the arrow points down. Metres are rounded, 42.6 to 43, and -2 reads as 0.
  const Case cases[] = {
      {0, 85.4f, "↑ 85 m"},   {29.9f, 10, "↑ 10 m"},   {-30, 10, "↑ 10 m"},    {31, 10, "→ 10 m"},
      {90, 200, "→ 200 m"},   {150, 3, "→ 3 m"},       {-90, 42.6f, "← 43 m"}, {-150, 1, "← 1 m"},
      {151, 7, "↓ 7 m"},      {180, 7, "↓ 7 m"},       {-179, 7, "↓ 7 m"},     {0, -2, "↑ 0 m"},
  };
  for (const Case& c : cases) EXPECT_EQ(GateReadout::ArrowText(c.bearing, c.metres), c.text) << c.bearing;
}
