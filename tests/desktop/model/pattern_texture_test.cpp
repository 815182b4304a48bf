#include "desktop/model/pattern_texture.h"

#include <gtest/gtest.h>

using zv::MeshRenderer;
using zv::desktop::MakePattern;

// Each surface pattern is a tile of multipliers around 1 (stored at half scale): the same every time,
// varied enough to read as grain, and never so dark or bright that it swallows the surface's colour.
TEST(PatternTexture, PatternsAreStableTilesOfMultipliersAroundOne) {
  using P = MeshRenderer::Pattern;
  EXPECT_TRUE(MakePattern(P::None).rgba.empty());
  for (P p : {P::Asphalt, P::Grass, P::Sand, P::Gravel, P::Kerb}) {
    const auto img = MakePattern(p, 32);
    ASSERT_EQ(img.rgba.size(), 32u * 32u * 4u);
    EXPECT_EQ(img.rgba, MakePattern(p, 32).rgba);
    long sum = 0;
    int lo = 255, hi = 0;
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
      sum += img.rgba[i + 1];
      lo = std::min<int>(lo, img.rgba[i + 1]);
      hi = std::max<int>(hi, img.rgba[i + 1]);
      EXPECT_EQ(img.rgba[i + 3], 255);
    }
    const double mean = static_cast<double>(sum) / (32.0 * 32.0);
    EXPECT_GT(hi - lo, 10) << static_cast<int>(p);
    if (p != P::Kerb) {
      EXPECT_NEAR(mean, 128.0, 20.0) << static_cast<int>(p);
    }
    EXPECT_GT(img.metres, 0.0f);
    EXPECT_EQ(img.alongRibbon, p == P::Kerb);
  }
}
