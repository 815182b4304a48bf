/*
 * Checks how frame times become a median, a 99th percentile and a mean, and how that summary is
 * written as JSON or as text.
 */
#include "desktop/model/frame_stats.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zv::desktop {
namespace {

TEST(FrameStats, QuantilesByNearestRank) {
  struct Case {
    std::vector<double> values;
    double q, want;
  };
  // The rank is q times the count, rounded up: 0.99 of four values is 3.96, so the fourth. No
  // values give 0, and q = 0 gives the smallest.
  const Case cases[] = {{{}, 0.5, 0},           {{7}, 0.99, 7},          {{3, 1, 2}, 0.5, 2},
                        {{1, 2, 3, 4}, 0.5, 2}, {{1, 2, 3, 4}, 0.99, 4}, {{5, 1}, 0.0, 1}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Quantile(c.values, c.q), c.want) << c.q;
}

TEST(FrameStats, SummaryAndItsJson) {
  FrameStats stats;
  for (int i = 1; i <= 100; ++i) stats.Add(i, i / 10.0);  // 1..100 ms, a tenth of it our own
  const FrameSummary s = stats.Summary(42.5);
  // The mean is 5050 / 100 = 50.5, while the median is the 50th value itself, not the midpoint of
  // 50 and 51.
  EXPECT_EQ(s.frames, 100);
  EXPECT_DOUBLE_EQ(s.medianMs, 50);
  EXPECT_DOUBLE_EQ(s.p99Ms, 99);
  EXPECT_DOUBLE_EQ(s.meanMs, 50.5);
  EXPECT_DOUBLE_EQ(s.ownMedianMs, 5);
  const auto j = nlohmann::json::parse(FormatSummary(s, "1280x720", 0.6f, "low", true));
  EXPECT_EQ(j["median_frame_ms"], 50);
  EXPECT_EQ(j["p99_frame_ms"], 99);
  EXPECT_EQ(j["peak_memory_mb"], 42.5);
  EXPECT_EQ(j["size"], "1280x720");
  EXPECT_EQ(j["tier"], "low");
  const std::string text = FormatSummary(s, "1280x720", 0.6f, "low", false);
  EXPECT_NE(text.find("median 50.00 ms"), std::string::npos);
  EXPECT_NE(text.find("low tier"), std::string::npos);
}

}  // namespace
}  // namespace zv::desktop
