/*
 * Checks how race clocks are loaded from JSON: the shipped file must give six clocks that agree
 * with the per-level lookup, and each malformed file must throw an error that names both the file
 * and the fault.
 */
#include "content/time_race.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::filesystem::path Write(const std::string& name, const std::string& text) {
  auto p = std::filesystem::temp_directory_path() / name;
  std::ofstream(p) << text;
  return p;
}

}  // namespace

TEST(TimeRaceClocks, TheShippedFileGivesEveryLevelAClock) {
  const auto clocks = zv::LoadTimeRaceClocks(std::filesystem::path(ZV_DATA_DIR) / "time_race.json");
  ASSERT_EQ(clocks.size(), 6u);
  for (int l = 0; l < 6; ++l) EXPECT_EQ(zv::TimeRaceClockForLevel(l), clocks[static_cast<std::size_t>(l)]);
  EXPECT_EQ(zv::TimeRaceClockForLevel(9), 120.0f) << "a level without a clock stays winnable";
}

TEST(TimeRaceClocks, BadFilesNameTheFileAndField) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {"{", "not valid JSON"},
      {"{}", "clock_by_level: missing"},
      {R"({"clock_by_level": [50, 60]})", "clock_by_level: needs 6"},
      {R"({"clock_by_level": [50, 60, "x", 1, 1, 1]})", "clock_by_level[2]"},
      {R"({"clock_by_level": [50, 60, 70, 80, 90, 1]})", "clock_by_level[5]"},
  };
  // One file name is reused, rewritten for each case and removed at the end of it. In the third
  // case the message must point at index 2, the string, although a 1 at index 5 is also refused
  // when it stands alone, as the last case shows.
  for (auto& c : cases) {
    const auto p = Write("zv_time_race_bad.json", c.text);
    try {
      zv::LoadTimeRaceClocks(p);
      // ADD_FAILURE does not return, so the file is still removed and the remaining cases still
      // run.
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("zv_time_race_bad.json"), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.field), std::string::npos) << msg;
    }
    std::filesystem::remove(p);
  }
}
