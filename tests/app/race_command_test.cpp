/*
 * Drives the race and prefs commands in-process through zv::RunCli and checks exit codes, the JSON
 * report and the cash left on disk. The fixture gives each test its own data directory and Run
 * passes it to every command, so successive calls in one test share saved progress until the test
 * deletes the directory. Races whose report or winnings are checked fix their seed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "platform/log/log.h"

namespace {

struct RaceCommandTest : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    zv::log::SetEchoToStderr(false);
    dir = std::filesystem::temp_directory_path() /
          ("zv_racecmd_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));  // two test runs at once (two builds) keep apart
    // Process ids get reused, so a directory left by a run that died could carry old cash into
    // this test.
    std::filesystem::remove_all(dir);
  }
  void TearDown() override {
    zv::log::Close();
    std::filesystem::remove_all(dir);
  }
  // Returns the exit code and replaces out and err on each call, so a test must parse a report
  // before its next Run.
  int Run(std::vector<std::string> args, std::string& out, std::string& err) {
    std::vector<const char*> argv{"zorvanta"};
    for (auto& a : args) argv.push_back(a.c_str());
    argv.push_back("--data-dir");
    // argv holds bare pointers, so this string and args must both outlive the RunCli call.
    const std::string d = dir.string();
    argv.push_back(d.c_str());
    std::ostringstream o, e;
    const int code = zv::RunCli(static_cast<int>(argv.size()), argv.data(), o, e);
    out = o.str();
    err = e.str();
    return code;
  }
};

}  // namespace

TEST_F(RaceCommandTest, JsonReportsTheRaceAndSavesTheWinnings) {
  std::string out, err;
  ASSERT_EQ(Run({"race", "--type", "time", "--level", "2", "--car", "1", "--seed", "7", "--json"}, out, err), 0) << err;
  const auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["type"], "time");
  EXPECT_EQ(j["level"], 2);
  EXPECT_EQ(j["car"], 1);
  EXPECT_EQ(j["seed"], 7);
  EXPECT_EQ(j["level_object"], 2);
  EXPECT_EQ(j["outcome"], "won");
  EXPECT_GE(j["place"].get<int>(), 1);
  EXPECT_EQ(j["cash_before"], 300) << "a new data dir starts as a new install";
  EXPECT_EQ(j["cash_after"].get<int>(), 300 + j["score"].get<int>());
  EXPECT_EQ(j["results"].size(), 5u);
  EXPECT_EQ(j["finish_order"].size(), 5u);
  EXPECT_EQ(j["standings"].size(), 5u);
  EXPECT_GT(j["sim"]["frames"].get<int>(), 0);

  // The winnings are in the saved progress.
  ASSERT_EQ(Run({"prefs", "get", "Cash"}, out, err), 0);
  // j was parsed from the race's output, so it still holds the score although out now carries the
  // prefs answer.
  EXPECT_EQ(out, std::to_string(300 + j["score"].get<int>()) + "\n");
}

TEST_F(RaceCommandTest, SameSeedSameRace) {
  std::string a, b, err;
  ASSERT_EQ(Run({"race", "--type", "race", "--level", "0", "--car", "0", "--seed", "11", "--json"}, a, err), 0);
  // Without this the second race would start from the first one's winnings, and cash_before and
  // cash_after would differ.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(Run({"race", "--type", "race", "--level", "0", "--car", "0", "--seed", "11", "--json"}, b, err), 0);
  auto ja = nlohmann::json::parse(a), jb = nlohmann::json::parse(b);
  ja.erase("sim");
  jb.erase("sim");
  EXPECT_EQ(ja, jb);
}

TEST_F(RaceCommandTest, ACarOutsideTheFleetIsAClearError) {
  std::string out, err;
  EXPECT_NE(Run({"race", "--type", "race", "--level", "0", "--car", "99"}, out, err), 0);
  EXPECT_NE(err.find("car"), std::string::npos) << err;
}

// Cash put in place before the first race is kept: the first run seeds only missing keys.
TEST_F(RaceCommandTest, FirstRaceKeepsCashSetBefore) {
  std::string out, err;
  ASSERT_EQ(Run({"prefs", "set", "Cash", "5000"}, out, err), 0) << err;
  ASSERT_EQ(Run({"race", "--type", "race", "--level", "0", "--car", "0", "--seed", "3", "--json"}, out, err), 0) << err;
  const auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["cash_before"], 5000);
  EXPECT_EQ(j["cash_after"], 5000 + j["score"].get<int>());
}

// A race's progress is in the file itself when the command ends, not in a WAL beside it, where damage
// to that one file would take it away without a word.
TEST_F(RaceCommandTest, TheRacesProgressIsFoldedIntoTheFile) {
  std::string out, err;
  ASSERT_EQ(Run({"race", "--type", "race", "--level", "0", "--car", "0", "--seed", "3", "--json"}, out, err), 0) << err;
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.db"));
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.db-wal"));
  ASSERT_EQ(Run({"prefs", "get", "Cash"}, out, err), 0) << err;
  // stoi stops at the newline that prefs get prints. This Run comes after the WAL check, so that
  // check sees the files just as the race left them.
  EXPECT_GT(std::stoi(out), 300);
}

TEST_F(RaceCommandTest, UnreadableProgressOrUnwritableOutputIsAnError) {
  std::string out, err;
  // A directory where the database file belongs makes the progress impossible to open.
  std::filesystem::create_directories(dir / "prefs.db");
  EXPECT_EQ(Run({"race", "--type", "race", "--level", "0", "--car", "0"}, out, err), 1);
  EXPECT_NE(err.find("cannot be used"), std::string::npos) << err;
  // Clears the blocked path so that the second half can fail only on its output.
  std::filesystem::remove_all(dir);

  struct FullBuf : std::streambuf {
    // No buffer is set, so every character written lands here, and eof makes the ostream go bad.
    int overflow(int) override { return traits_type::eof(); }
  } full;
  std::ostream o(&full);
  std::ostringstream e;
  const std::string d = dir.string();
  // Run always captures into string streams, so this call builds its own arguments; the 11 below
  // must match their number.
  const char* argv[] = {"zorvanta", "race", "--type", "race", "--level", "0", "--car", "0", "--json", "--data-dir", d.c_str()};
  EXPECT_EQ(zv::RunCli(11, argv, o, e), 1);
  EXPECT_NE(e.str().find("standard output"), std::string::npos) << e.str();
}
