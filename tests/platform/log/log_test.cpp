/*
 * Checks the process-wide log: messages joined from mixed arguments go to zorvanta.log in the
 * opened directory behind a level tag, or to a sink while one is set. The tests log, call Close,
 * then read the file back and search its text. As this state outlives a single test, the fixture
 * resets file, sink and echo after each one.
 */
#include "platform/log/log.h"

#include <gtest/gtest.h>

#include "../../support/temp_dir.h"
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A directory of this test's own.
struct LogDir : zv::test::TempDir {
  LogDir() : zv::test::TempDir("zv-log") {}
};
using zv::test::ReadAll;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { zv::log::SetEchoToStderr(false); }
  // gtest runs this before the fixture's members are destroyed, so the log closes while `dir`
  // still exists. A sink left set could hold references to a finished test's locals.
  void TearDown() override {
    zv::log::Close();
    zv::log::SetSink(nullptr);
    zv::log::SetEchoToStderr(true);
  }
  LogDir dir;
};

TEST_F(LogTest, FileInDataDirIsAppendedAcrossRunsWithLevelPrefixes) {
  const fs::path file = dir.path / "zorvanta.log";
  zv::log::Open(dir.path);
  EXPECT_EQ(zv::log::FilePath(), file);
  zv::log::Info("first run ", 1);
  zv::log::Close();
  zv::log::Info("after close");  // goes nowhere but stderr

  zv::log::Open(dir.path);
  zv::log::Warn("second run ", 2.5);
  zv::log::Error("bad ", 'x');
  zv::log::Close();

  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("[info] first run 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[warn] second run 2.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[error] bad x\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("after close"), std::string::npos) << text;
  EXPECT_LT(text.find("first run"), text.find("second run"));
}

TEST_F(LogTest, OversizedFileStartsAfreshAtOpenButSmallOneIsKept) {
  const fs::path file = dir.path / "zorvanta.log";
  {
    std::ofstream out(file, std::ios::binary);
    // 9 bytes of text plus 1,048,576 of filler make 1,048,585 bytes, which the next Open must
    // drop.
    out << "old line\n" << std::string(1024 * 1024, 'x');  // just over 1 MiB
  }
  zv::log::Open(dir.path);
  zv::log::Info("fresh");
  zv::log::Close();
  std::string text = ReadAll(file);
  EXPECT_EQ(text.find("old line"), std::string::npos);
  EXPECT_NE(text.find("[info] fresh"), std::string::npos);

  zv::log::Open(dir.path);
  zv::log::Info("again");
  zv::log::Close();
  text = ReadAll(file);
  EXPECT_NE(text.find("[info] fresh"), std::string::npos);
  EXPECT_NE(text.find("[info] again"), std::string::npos);
}

TEST_F(LogTest, SinkCapturesLinesInsteadOfFileUntilReset) {
  std::vector<std::pair<zv::log::Level, std::string>> got;
  zv::log::Open(dir.path);
  // The line arrives as a view without a level tag, and is copied so that it can be compared after
  // the call.
  zv::log::SetSink([&](zv::log::Level l, std::string_view line) { got.emplace_back(l, std::string(line)); });
  zv::log::Info("cash=", 300, " car=", 2);
  zv::log::Warn("w");
  zv::log::Error("e", "", "!");
  zv::log::SetSink(nullptr);
  zv::log::Info("to the file");
  zv::log::Close();

  using L = zv::log::Level;
  const std::vector<std::pair<L, std::string>> want = {
      {L::Info, "cash=300 car=2"}, {L::Warn, "w"}, {L::Error, "e!"}};
  EXPECT_EQ(got, want);
  const std::string text = ReadAll(dir.path / "zorvanta.log");
  EXPECT_EQ(text.find("cash="), std::string::npos);
  EXPECT_NE(text.find("[info] to the file"), std::string::npos);
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole) {
  zv::log::Open(dir.path);
  constexpr int kThreads = 4;
  constexpr int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // The padding differs by thread: thread 2 ends its lines with 60 times 'c', so lines mixed
      // together show in the tail.
      for (int i = 0; i < kLines; ++i) zv::log::Info("thread ", t, " line ", i, " ", std::string(60, 'a' + t));
    });
  }
  for (auto& th : threads) th.join();
  zv::log::Close();

  std::istringstream in(ReadAll(dir.path / "zorvanta.log"));
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    const auto at = line.find("[info] thread ");
    ASSERT_NE(at, std::string::npos) << line;
    // "[info] thread " is 14 characters long, so the digit sits at at + 14; this needs kThreads to
    // be at most 10.
    const int t = line[at + 14] - '0';
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_TRUE(line.size() > 60 && line.substr(line.size() - 60) == std::string(60, 'a' + t)) << line;
  }
  // 4 * 300 = 1200; a lost line or a stray line break changes the count.
  EXPECT_EQ(lines, kThreads * kLines);
}

}  // namespace
