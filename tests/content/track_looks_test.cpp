/*
 * Feeds track-looks JSON to LoadTrackLooks through temporary files and checks both outcomes: looks
 * with defaults for the parts left out, or a DataError whose message says what was wrong and, for
 * a bad field, where it stands. The last test reads the shipped file instead and asks it for a
 * look for each level that names a track file. The tests share only the Write helper, so their
 * order does not matter.
 */
#include "content/track_looks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/track_builder.h"

namespace zv {
namespace {

// A file of its own for each case: the tests run in parallel processes.
std::filesystem::path Write(const std::string& text) {
  // The test's name keeps processes apart and the counter keeps apart the files of one test: the
  // refusal loop writes ..._0.json, ..._1.json and so on. Call this only inside a running test,
  // since current_test_info() is null elsewhere.
  static int n = 0;
  const std::string name = std::string("zv_track_looks_") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           std::to_string(n++) + ".json";
  const auto p = std::filesystem::temp_directory_path() / name;
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the path is handed out.
  std::ofstream(p) << text;
  return p;
}

const char* kGood = R"({"type": "track looks", "tracks": [
  {"track": "a.json", "sky": {"zenith": "#102030", "horizon": "#405060", "clouds": 0.3},
   "ground": {"kind": "sand", "colour": "#c0a060"},
   "road": {"asphalt": "#333333", "verge": "#444444", "kerb": "#ff0000", "kerbAlternate": "#ffffff"}},
  {"track": "b.json"}]})";

TEST(TrackLooks, ReadsEachTracksSkyGroundAndRoadAndKeepsDefaultsForWhatIsLeftOut) {
  const TrackLooks looks = LoadTrackLooks(Write(kGood));
  ASSERT_EQ(looks.looks.size(), 2u);
  const TrackLook* a = looks.For("a.json");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->zenith, 0x102030u);
  EXPECT_FLOAT_EQ(a->clouds, 0.3f);
  EXPECT_EQ(a->ground, "sand");
  // Compared with a fresh TrackLook rather than a literal, so changing a default does not break
  // the test.
  EXPECT_FLOAT_EQ(a->grain, TrackLook{}.grain);
  EXPECT_EQ(a->kerbAlternate, 0xFFFFFFu);
  const TrackLook* b = looks.For("b.json");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->asphalt, TrackLook{}.asphalt);
  // A track the file does not list gives null, not a default look; b.json, listed with nothing but
  // its name, gives the defaults.
  EXPECT_EQ(looks.For("c.json"), nullptr);
}

TEST(TrackLooks, RefusesWhatItDoesNotKnowByName) {
  struct Case {
    std::string text, says;
  };
  // Fields are named by their path, with indices from 0, so the test also pins which entry is
  // blamed. A repeated track and cut-off JSON are matched by the reason alone.
  const Case cases[] = {
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "skye": {}}]})", "tracks[0].skye: unknown field"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "ground": {"kind": "lava", "colour": "#000000"}}]})",
       "tracks[0].ground.kind: must be one of"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "sky": {"zenith": "#1", "horizon": "#000000", "clouds": 0}}]})",
       "tracks[0].sky.zenith: must be a colour"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "sky": {"zenith": "#000000", "horizon": "#000000", "clouds": 2}}]})",
       "tracks[0].sky.clouds: must be between 0 and 1"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json"}, {"track": "a.json"}]})", "has a look already"},
      {R"({"type": "car looks", "tracks": []})", "type: must be"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "scenery": [{"kind": "dragon", "count": 3}]}]})",
       "tracks[0].scenery[0].kind: \"dragon\" is not a kind of scenery"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "scenery": [{"kind": "pine", "count": 3, "colour": "#000000"}]}]})",
       "tracks[0].scenery[0].colour: unknown field"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "scenery": [{"kind": "pine", "count": 3, "colours": ["green"]}]}]})",
       "tracks[0].scenery[0].colours[0].colour: must be a colour"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "scenery": [{"kind": "pine", "count": 2.5}]}]})",
       "tracks[0].scenery[0].count: must be a whole number"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "scenery": [{"kind": "pine", "count": 3, "near": 20, "far": 10}]}]})",
       "tracks[0].scenery[0].far: must not be less than near"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "backdrop": {"kind": "volcano", "colour": "#000000"}}]})",
       "tracks[0].backdrop.kind: must be one of"},
      {R"({"type": "track looks", "tracks": [{"track": "a.json", "backdrop": {"kind": "hills", "colour": "#000000", "peaks": 3}}]})",
       "tracks[0].backdrop.peaks: unknown field"},
      {R"({"type": "track looks", "tracks": [], "extra": 1})", "extra: unknown field"},
      {R"({"type": "track looks", "tracks": [)", "not valid JSON"},
  };
  for (const Case& c : cases) {
    try {
      LoadTrackLooks(Write(c.text));
      // Reached only when nothing was thrown. ADD_FAILURE does not leave the test, so the
      // remaining cases still run.
      ADD_FAILURE() << "took " << c.text;
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// The shipped file reads, and every track the levels race has a look of its own.
TEST(TrackLooks, ShippedFileGivesEveryRacedTrackItsOwnLook) {
  const TrackLooks looks = LoadTrackLooks(std::filesystem::path(ZV_DATA_DIR) / "looks" / "tracks.json");
  for (int level = 0; level < 24; ++level) {
    const std::string track = TrackFileForLevel(level);
    // An empty name means the level has no track file to look up, so it is passed over.
    if (!track.empty()) {
      const TrackLook* look = looks.For(track);
      ASSERT_NE(look, nullptr) << track;
      EXPECT_FALSE(look->scenery.empty()) << track;
      EXPECT_TRUE(look->hasBackdrop) << track;
    }
  }
}

}  // namespace
}  // namespace zv
