// A fresh install played headless through the real scenes, from the boot screen: the default autoplay
// wins the Race mode's six levels and opens the Time mode; a second start asks nothing again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "core/prefs_keys.h"
#include "../support/temp_dir.h"

namespace zv {
namespace {

// Runs the command-line game in-process and judges it by its exit code, its printed JSON and the
// cash values written on the way. The fixture holds a temporary directory; Autoplay builds an
// argument list around a data directory inside it, and Script supplies the file for --script.
// Calls to Autoplay within one test share that data directory, so a later run starts from what an
// earlier one saved unless the test deletes it first.
struct FrontEndPlay : ::testing::Test {
  test::TempDir dir{"zv-frontend"};
  struct Run {
    int code;
    std::string out, err;
  };
  // argv borrows the characters of dd and args, so both must stay alive and unchanged until RunCli
  // returns.
  Run Autoplay(std::vector<std::string> args) {
    const std::string dd = (dir.path / "data").string();
    std::vector<const char*> argv{"zorvanta", "autoplay", "--data-dir", dd.c_str()};
    for (auto& a : args) argv.push_back(a.c_str());
    std::ostringstream o, e;
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), o, e);
    return {code, o.str(), e.str()};
  }
  // The temporary stream closes at the end of its statement, so the text is written out before the
  // path is returned. The file name is fixed: a second call in one test overwrites the first
  // script.
  std::string Script(const std::string& text) {
    const auto p = dir.path / "script.txt";
    std::ofstream(p) << text;
    return p.string();
  }
};

// Gives JSON null when nothing matches. Subscripting that result yields null again, so a missing
// label or button fails the caller's comparison instead of throwing.
nlohmann::json FindByPath(const nlohmann::json& list, const std::string& path) {
  for (const auto& item : list)
    if (item["path"] == path) return item;
  return nullptr;
}

TEST_F(FrontEndPlay, AFreshInstallWinsTheRaceModeAndOpensTheTimeMode) {
  std::vector<int> cashWrites;
  keys::ObserveWrites([&](std::string_view k, int v) {
    if (k == keys::kCash) cashWrites.push_back(v);
  });
  const Run r = Autoplay({"--seed", "5"});
  // Removed before the first ASSERT, which may leave the test early: the observer refers to the
  // local cashWrites and must not outlive it.
  keys::ObserveWrites(nullptr);
  // Shows the last 2000 characters of the errors; the size test keeps the unsigned subtraction
  // from wrapping on shorter text.
  ASSERT_EQ(r.code, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);

  const auto prefs = nlohmann::json::parse(r.out);
  EXPECT_EQ(prefs["M0_Unlocked"], 1);
  EXPECT_EQ(prefs["1Level0"], 1);
  EXPECT_EQ(prefs["0LevelCompleted5"], 1);
  EXPECT_EQ(prefs["privace_once"], 1);
  // The seed, then one payment per win, each a place's score.
  ASSERT_EQ(cashWrites.size(), 7u);
  EXPECT_EQ(cashWrites[0], 300);
  int paid = 0;
  for (std::size_t i = 1; i < cashWrites.size(); ++i) {
    // Writes hold running totals, so neighbours are subtracted: 300, 600, 850 would mean wins
    // paying 300 and then 250.
    const int score = cashWrites[i] - cashWrites[i - 1];
    EXPECT_TRUE(score == 300 || score == 250 || score == 200 || score == 150 || score == 100) << score;
    paid += score;
  }
  EXPECT_EQ(prefs["Cash"], 300 + paid);

  // A second start: no first-run panel, no consent; the Race mode reads "100 %", Time is open.
  const Run again = Autoplay({"--script", Script("screen\n"
                                                 "until-scene Consent 10\n"
                                                 "screen\n"
                                                 "until-scene Menu 10\n"
                                                 "tap \"Main Menu/Play Button\"\n"
                                                 "wait 1\n"
                                                 "screen\n")});
  ASSERT_EQ(again.code, 0) << again.err.substr(again.err.size() > 2000 ? again.err.size() - 2000 : 0);
  // The script's three screen commands print one JSON line apiece, read here in script order.
  std::istringstream lines(again.out);
  std::string boot, consent, modes;
  std::getline(lines, boot);
  std::getline(lines, consent);
  std::getline(lines, modes);
  for (const std::string& line : {boot, consent}) {
    const auto shown = nlohmann::json::parse(line);
    for (const auto& panel : shown["panels"]) {
      EXPECT_NE(panel, "Canvas/First Run Panel");
      EXPECT_NE(panel, "Canvas/Privacy Panel");
    }
  }
  const auto screen = nlohmann::json::parse(modes);
  const std::string chooser = "Canvas/Level Selection/Mode Selection/";
  EXPECT_EQ(FindByPath(screen["labels"], chooser + "Race Mode/Percentage")["text"], "100 %");
  EXPECT_EQ(FindByPath(screen["buttons"], chooser + "Time Mode")["interactable"], true);
  EXPECT_EQ(FindByPath(screen["buttons"], chooser + "CheckPoint Mode")["interactable"], false);
}

// The win panel's double reward through a rewarded video: a video watched to its end pays the score once
// more and moves on; a skipped or failed one pays nothing and leaves the panel up.
TEST_F(FrontEndPlay, TheDoubleRewardPaysOnlyForAFinishedVideo) {
  struct Case {
    const char* ads;
    bool pays;
  };
  for (const Case c : {Case{"finish", true}, Case{"skip", false}, Case{"fail", false}}) {
    // Without this, the second case would inherit the first one's cash and consent, and neither
    // the 300 start nor the first-run taps would fit.
    std::filesystem::remove_all(dir.path / "data");
    const Run r = Autoplay({"--seed", "3", "--script",
                            Script(std::string("tap START\nuntil-scene Consent 10\ntap ACCEPT\nuntil-scene Menu 10\n"
                                               "tap PLAY\ntap RACE\ntap \"Race Levels/Level 1\"\n"
                                               "drive autopilot\nuntil-visible \"2X REWARD\" 600\n"
                                               "drive idle\nads ") +
                                   c.ads +
                                   "\ntap \"2X REWARD\"\nwait 8\nscreen\nprefs\n")});
    ASSERT_EQ(r.code, 0) << c.ads << ": " << r.err.substr(r.err.size() > 1500 ? r.err.size() - 1500 : 0);
    std::istringstream lines(r.out);
    std::string screenLine, prefsLine;
    std::getline(lines, screenLine);
    std::getline(lines, prefsLine);
    const auto screen = nlohmann::json::parse(screenLine);
    const auto prefs = nlohmann::json::parse(prefsLine);
    bool winPanel = false;
    for (const auto& p : screen["panels"]) winPanel = winPanel || p == "Canvas/Level Complete UI";
    const int cash = prefs["Cash"];
    // Works back from the total to one win's score: 900 after a finished video gives (900 - 300) /
    // 2 = 300, and 600 after a skipped one gives 300.
    const int score = (cash - 300) / (c.pays ? 2 : 1);
    EXPECT_TRUE(score >= 100 && score <= 300) << c.ads << ": cash " << cash;
    // The division above drops a remainder, so rebuilding the total catches an uneven double
    // payment: 851 gives 275, which rebuilds to 850.
    EXPECT_EQ(cash, 300 + (c.pays ? 2 : 1) * score) << c.ads;
    EXPECT_EQ(winPanel, !c.pays) << c.ads << ": a paid reward moves on to the next level";
  }
}

}  // namespace
}  // namespace zv
