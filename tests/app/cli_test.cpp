#include "app/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log/log.h"

namespace {

struct Run {
  int code;
  std::string out, err;
};

Run Cli(std::vector<std::string> args) {
  std::vector<const char*> argv{"zorvanta"};
  for (auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  zv::log::SetEchoToStderr(false);
  const int code = zv::RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

struct CliTest : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("zv_cli_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
  }
  void TearDown() override {
    zv::log::Close();
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

TEST_F(CliTest, HelpAndVersion) {
  auto h = Cli({"--help"});
  EXPECT_EQ(h.code, 0);
  EXPECT_NE(h.out.find("zorvanta race --type"), std::string::npos);
  EXPECT_NE(h.out.find("prefs dump"), std::string::npos);
  EXPECT_NE(h.out.find("zorvanta autoplay [--script FILE] [--seed S]"), std::string::npos);
  EXPECT_NE(h.out.find("until-visible PATH-OR-TEXT"), std::string::npos);
  auto v = Cli({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out.rfind("zorvanta ", 0), 0u);
}

TEST_F(CliTest, WrongArgumentsAreNamedWithExitTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"fly"}, "fly"},
      {{"race", "--type", "drag", "--level", "0", "--car", "0"}, "drag"},
      {{"race", "--type", "race", "--level", "6", "--car", "0"}, "--level '6'"},
      {{"race", "--type", "race", "--level", "x", "--car", "0"}, "--level 'x'"},
      {{"race", "--type", "race", "--level", "0"}, "--car"},
      {{"race", "--type", "race", "--level", "0", "--car", "0", "--seed", "-1"}, "--seed"},
      {{"prefs", "set", "Cash", "12abc"}, "12abc"},
      {{"prefs", "set", "Cash", "4294967296"}, "4294967296"},
      {{"prefs", "frobnicate"}, "frobnicate"},
      {{"prefs", "dump", "--json"}, "--json"},
      {{"--data-dir"}, "--data-dir"},
      {{"autoplay", "--type", "race"}, "--type"},
      {{"autoplay", "--json"}, "--json"},
      {{"autoplay", "--seed", "x"}, "--seed 'x'"},
      {{"autoplay", "--seed", "4294967296"}, "--seed '4294967296'"},
      {{"autoplay", "--script", ""}, "--script"},
      {{"autoplay", "play.txt"}, "play.txt"},
  };
  for (auto& c : cases) {
    auto args = c.args;
    if (args.size() > 1 || args[0] != "--data-dir") {
      args.push_back("--data-dir");
      args.push_back(dir.string());
    }
    auto r = Cli(args);
    EXPECT_EQ(r.code, 2) << c.named;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, PrefsSetGetDumpRoundTrip) {
  const std::string d = dir.string();
  EXPECT_EQ(Cli({"prefs", "set", "Cash", "1200", "--data-dir", d}).code, 0);
  EXPECT_EQ(Cli({"prefs", "set", "0Level1", "1", "--data-dir", d}).code, 0);
  EXPECT_EQ(Cli({"prefs", "get", "Cash", "--data-dir", d}).out, "1200\n");
  EXPECT_EQ(Cli({"prefs", "get", "Missing", "--data-dir", d}).out, "0\n");
  EXPECT_EQ(Cli({"prefs", "dump", "--data-dir", d}).out, "{\"0Level1\":1,\"Cash\":1200}\n");
  EXPECT_EQ(Cli({"prefs", "set", "Cash", "-2147483648", "--data-dir=" + d}).code, 0);
  EXPECT_EQ(Cli({"prefs", "get", "Cash", "--data-dir", d}).out, "-2147483648\n");
}
