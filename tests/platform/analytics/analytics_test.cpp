/*
 * Drives the analytics module through its static calls and checks the results from outside: the
 * file tests read the file back and parse its lines as JSON, others look at the counters, the log
 * or the events held in memory. CustomEvent queues an event, and a full batch, the interval, Flush
 * or Close gets it written, so a test reads the file only after Flush or Close, or once the
 * writing process has ended. The open sink is shared by the whole process, so the fixture closes
 * it around each test. Two tests fork to get writers in processes of their own.
 */
#include "platform/analytics/analytics.h"

#include <gtest/gtest.h>

#include "../../support/temp_dir.h"
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/log.h"

using namespace zv;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A directory of this test's own.
struct TempDir : zv::test::TempDir {
  TempDir() : zv::test::TempDir("zv-analytics") {}
};
using zv::test::ReadAll;

// The file's lines (without their newlines) and whatever follows the last newline.
struct Lines {
  std::vector<std::string> whole;
  std::string tail;
};
// Text that ends in a newline gives an empty tail, and so does empty text. "a\nb" gives one whole
// line "a" and the tail "b", so a non-empty tail means a line was cut short.
Lines SplitLines(const std::string& text) {
  Lines out;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    out.whole.push_back(text.substr(at, nl - at));
  out.tail = text.substr(at);
  return out;
}

// Every line parses as one event object; returns them.
std::vector<json> ParseAll(const std::vector<std::string>& lines) {
  std::vector<json> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With exceptions off, a line that does not parse comes back as a discarded value, which is
    // not an object. It is reported and skipped, so the result can be shorter than the input, and
    // callers check the count as well.
    json j = json::parse(lines[i], nullptr, /*allow_exceptions=*/false);
    EXPECT_TRUE(j.is_object()) << "line " << i << ": " << lines[i];
    if (!j.is_object()) continue;
    EXPECT_TRUE(j.contains("t") && j["t"].is_number()) << lines[i];
    EXPECT_TRUE(j.contains("event") && j["event"].is_string()) << lines[i];
    EXPECT_TRUE(j.contains("params") && j["params"].is_object()) << lines[i];
    out.push_back(std::move(j));
  }
  return out;
}

// Captures log lines and gives each test a fresh directory. The sink lambda holds a pointer to
// this fixture, so it must be gone before the fixture is destroyed.
struct AnalyticsTest : ::testing::Test {
  TempDir dir;
  std::vector<std::string> logs;
  fs::path file() const { return dir.path / "analytics.jsonl"; }
  void SetUp() override {
    // Analytics state is static and outlives a test, and some tests rely on starting with nothing
    // open.
    Analytics::Close();
    log::SetSink([this](log::Level, std::string_view l) { logs.emplace_back(l); });
  }
  void TearDown() override {
    // Close runs while the log sink is still installed, so what it logs still lands in logs.
    Analytics::Close();
    log::SetSink(nullptr);
  }
  // Options that never write on their own: only Flush and Close do.
  static AnalyticsOptions Lazy() { return {.batchEvents = 1u << 20, .interval = std::chrono::hours(1)}; }
};

}  // namespace

TEST_F(AnalyticsTest, LinesCarryTimeNameAndTypedParams) {
  const AnalyticsEvent e{12.3456, "Game\"Play",
                         {{"level", 3}, {"ratio", 0.25f}, {"who", std::string("a \"b\"\n\xc3\xa9")}, {"ok", true}}};
  const std::string line = Analytics::ToJsonLine(e);
  // A newline separates records in the file, so one inside a string has to be escaped.
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line, whatever the strings hold";
  const json j = json::parse(line);
  // Times are written with three decimals: 12.3456 becomes 12.346.
  EXPECT_DOUBLE_EQ(j["t"].get<double>(), 12.346);
  EXPECT_EQ(j["event"], "Game\"Play");
  EXPECT_EQ(j["params"]["level"], 3);
  EXPECT_TRUE(j["params"]["level"].is_number_integer());
  // 0.25 is exact in both float and double, so plain equality holds here.
  EXPECT_EQ(j["params"]["ratio"], 0.25);
  EXPECT_EQ(j["params"]["who"], "a \"b\"\n\xc3\xa9");
  EXPECT_EQ(j["params"]["ok"], true);

  // Values JSON cannot hold still make a valid line.
  const AnalyticsEvent odd{0, "odd", {{"nan", std::numeric_limits<float>::quiet_NaN()}, {"bad", std::string("\xff")}}};
  // JSON has no NaN, so it turns into null. The byte 0xff is not valid UTF-8; only the fact that
  // some string comes back is checked, not its contents.
  const json k = json::parse(Analytics::ToJsonLine(odd));
  EXPECT_TRUE(k["params"]["nan"].is_null());
  EXPECT_TRUE(k["params"]["bad"].is_string());
}

TEST_F(AnalyticsTest, FileSinkAppendsOneWholeLinePerEventAcrossRuns) {
  Analytics::Open(dir.path, {.batchEvents = 4, .interval = std::chrono::milliseconds(5)});
  EXPECT_EQ(Analytics::FilePath(), file());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Analytics::CustomEvent("GamePlay", {{"M0_LevelStart", i}}), AnalyticsResult::Ok);
  // Ten events in batches of 4 leave two over, so the counters are exact only after a flush.
  Analytics::Flush();
  const AnalyticsStats s = Analytics::Stats();
  EXPECT_EQ(s.written, 10u);
  // The batch size decides when events are written, not how many lines go into one call: ten
  // events make ten calls even with batches of 4.
  EXPECT_EQ(s.writeCalls, 10u) << "each line is one write()";
  Analytics::Close();

  // Opening the same directory again must append, so this run's single event becomes line eleven.
  Analytics::Open(dir.path, Lazy());
  Analytics::CustomEvent("GamePlay", {{"M0_LevelComplete", 9}});
  Analytics::Close();

  const Lines lines = SplitLines(ReadAll(file()));
  EXPECT_EQ(lines.tail, "");
  const auto events = ParseAll(lines.whole);
  ASSERT_EQ(events.size(), 11u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(events[static_cast<std::size_t>(i)]["params"]["M0_LevelStart"], i);
  EXPECT_EQ(events[10]["params"]["M0_LevelComplete"], 9);
  // The loop stops at index 9, so times are compared only within the first run and not across the
  // second Open.
  for (std::size_t i = 1; i < 10; ++i) EXPECT_LE(events[i - 1]["t"].get<double>(), events[i]["t"].get<double>());
}

TEST_F(AnalyticsTest, CloseDrainsWhatIsQueued) {
  // Lazy waits for 1048576 events or an hour, so the 500 events can reach the file only through
  // Close.
  Analytics::Open(dir.path, Lazy());
  for (int i = 0; i < 500; ++i) Analytics::CustomEvent("e", {{"i", i}});
  Analytics::Close();
  EXPECT_EQ(SplitLines(ReadAll(file())).whole.size(), 500u);
  EXPECT_EQ(Analytics::CustomEvent("late", {}), AnalyticsResult::NotStarted) << "nothing open after Close";
  EXPECT_EQ(Analytics::FilePath(), fs::path());
}

TEST_F(AnalyticsTest, EventsFromManyThreadsAllArrive) {
  // Small batches and a short interval let writing overlap with the threads that are still
  // queueing.
  Analytics::Open(dir.path, {.batchEvents = 16, .interval = std::chrono::milliseconds(2)});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 250; ++i) Analytics::CustomEvent("e", {{"thread", t}, {"i", i}});
    });
  // Joining first means all 4 * 250 events are queued before Flush is called.
  for (auto& th : threads) th.join();
  Analytics::Flush();
  const auto events = ParseAll(SplitLines(ReadAll(file())).whole);
  ASSERT_EQ(events.size(), 1000u);
  // next[t] is the sequence number expected from thread t. Threads may interleave freely: if
  // thread 2 comes first, its event must hold 0, and next[2] then becomes 1.
  std::vector<int> next(4, 0);
  for (const json& e : events) {
    const int t = e["params"]["thread"];
    EXPECT_EQ(e["params"]["i"].get<int>(), next[static_cast<std::size_t>(t)]++) << "each thread's events in order";
  }
}

TEST_F(AnalyticsTest, ATornLastLineIsCutWhenTheFileIsOpened) {
  // before is what the file holds when it is opened, and kept is the part that must survive:
  // everything up to and including the last newline. A fragment with no newline before it leaves
  // nothing.
  struct Case {
    std::string before, kept;
  };
  const std::string good = R"({"t":1.000,"event":"GamePlay","params":{"M0_LevelStart":0}})" "\n";
  const Case cases[] = {
      {good + R"({"t":2.000,"event":"Game)", good},
      {R"({"t":2.000,"ev)", ""},
      {good + good, good + good},
      {"", ""},
  };
  for (const Case& c : cases) {
    {
      // The inner block closes the stream, so the bytes are in the file before OpenFile looks at
      // it.
      std::ofstream out(file(), std::ios::binary | std::ios::trunc);
      out << c.before;
    }
    Analytics::OpenFile(file(), Lazy());
    Analytics::CustomEvent("GamePlay", {{"M1_LevelFailed", 3}});
    Analytics::Close();
    const std::string text = ReadAll(file());
    ASSERT_EQ(text.substr(0, c.kept.size()), c.kept);
    const Lines lines = SplitLines(text);
    EXPECT_EQ(lines.tail, "");
    const auto events = ParseAll(lines.whole);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["params"]["M1_LevelFailed"], 3) << "new events start on a line of their own";
  }
}

TEST_F(AnalyticsTest, WriteFailuresAreLoggedOnceAndTheGameGoesOn) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // /dev/full can be opened, but writes to it fail as if the disk were full, so this reaches the
  // write error path and not the open error path.
  Analytics::OpenFile("/dev/full", {.batchEvents = 2, .interval = std::chrono::milliseconds(1)});
  for (int i = 0; i < 6; ++i) {
    // The result is Ok even though the write fails later; the loss shows only in the counters and
    // the log.
    EXPECT_EQ(Analytics::CustomEvent("e", {{"i", i}}), AnalyticsResult::Ok);
    Analytics::Flush();  // one batch at a time: several failed batches
  }
  const AnalyticsStats s = Analytics::Stats();
  EXPECT_EQ(s.dropped, 6u);
  EXPECT_EQ(s.written, 0u);
  Analytics::Close();
  int errors = 0;
  for (const auto& l : logs) errors += l.find("analytics: cannot write /dev/full") != std::string::npos;
  EXPECT_EQ(errors, 1) << "one report per run of failures";
}

TEST_F(AnalyticsTest, AFileThatCannotBeOpenedIsLoggedAndEventsAreDropped) {
  // The parent directory does not exist and Open does not create it. Events are still accepted
  // with Ok and then counted as dropped.
  Analytics::Open(dir.path / "missing" / "dir", Lazy());
  EXPECT_EQ(Analytics::CustomEvent("e", {{"i", 1}}), AnalyticsResult::Ok);
  Analytics::Flush();
  EXPECT_EQ(Analytics::Stats().dropped, 1u);
  int errors = 0;
  for (const auto& l : logs) errors += l.find("analytics: cannot open") != std::string::npos;
  EXPECT_EQ(errors, 1);
}

TEST_F(AnalyticsTest, MemorySinkKeepsEventsForTests) {
  EXPECT_EQ(Analytics::CustomEvent("before", {}), AnalyticsResult::NotStarted);
  Analytics::UseMemorySink();
  Analytics::CustomEvent("GamePlay", {{"M2_LevelStart", 1}});
  Analytics::CustomEvent("Other", {{"flag", true}, {"name", std::string("x")}});
  const auto events = Analytics::Events();
  // The event sent before UseMemorySink was refused and not held back for later, so only two are
  // here. No Flush is needed with this sink.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "GamePlay");
  EXPECT_EQ(events[0].params, (AnalyticsParams{{"M2_LevelStart", 1}}));
  EXPECT_EQ(events[1].params, (AnalyticsParams{{"flag", true}, {"name", std::string("x")}}));
  Analytics::ClearEvents();
  EXPECT_TRUE(Analytics::Events().empty());
}

// A run killed in the middle of a race leaves whole lines only: every line written parses, in order and
// without gaps, and reopening the file cuts whatever a write cut short.
TEST_F(AnalyticsTest, AKilledWriterLeavesValidJsonLines) {
  const fs::path path = file();
  // SetUp closed analytics, so the child inherits no open sink and opens its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    log::SetSink([](log::Level, std::string_view) {});
    Analytics::OpenFile(path, {.batchEvents = 8, .interval = std::chrono::milliseconds(1)});
    const std::string pad(300, 'x');
    // The loop has no end: only the kill stops the child, so it never runs on into the parent's
    // part of the test.
    for (int i = 0;; ++i) {
      Analytics::CustomEvent("GamePlay", {{"seq", i}, {"pad", pad}, {"ratio", 0.5f}});
      if (i % 64 == 63) Analytics::Flush();  // keeps the queue short so no event is dropped
    }
  }
  // Wait until the child has written a good amount (a generous deadline only guards a hung child).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The file may not exist until the child opens it; that error counts as size 0 and the wait goes
  // on.
  auto written = [&] {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? 0 : n;
  };
  // 512 KB is half of the 1 MB at which the file rotates. A rotation would move the first events
  // away, and the check below that line i holds seq i would fail.
  while (written() < 512 * 1024 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(child, SIGKILL);
  int status = 0;
  // Once waitpid returns the child is gone, so the file no longer changes while it is read.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  const Lines before = SplitLines(ReadAll(path));
  ASSERT_GT(before.whole.size(), 100u);
  const auto events = ParseAll(before.whole);
  ASSERT_EQ(events.size(), before.whole.size());
  for (std::size_t i = 0; i < events.size(); ++i) ASSERT_EQ(events[i]["params"]["seq"].get<std::size_t>(), i);

  // Opening again keeps every whole line and leaves the file ending on a newline.
  Analytics::OpenFile(path, Lazy());
  Analytics::Close();
  const Lines after = SplitLines(ReadAll(path));
  EXPECT_EQ(after.tail, "");
  EXPECT_EQ(after.whole, before.whole);
}

// Another process's torn line (cut short by a full disk or a kill) lands at the end of the file while
// this sink is open: the next batch cuts it before appending, so no line runs on from a fragment, and
// whole lines of the other process are never cut.
TEST_F(AnalyticsTest, ATornLineOfAnotherWriterIsCutBeforeTheNextBatch) {
  Analytics::OpenFile(file(), Lazy());
  Analytics::CustomEvent("GamePlay", {{"seq", 1}});
  // Puts seq 1 on disk but keeps the sink open, so the other writer's bytes arrive behind its
  // back.
  Analytics::Flush();
  const std::string other = R"({"t":0.500,"event":"Other","params":{}})" "\n";
  {
    std::ofstream out(file(), std::ios::binary | std::ios::app);
    out << other << R"({"t":0.600,"event":"Oth)";
  }
  Analytics::CustomEvent("GamePlay", {{"seq", 2}});
  Analytics::Close();
  const Lines lines = SplitLines(ReadAll(file()));
  EXPECT_EQ(lines.tail, "");
  const auto events = ParseAll(lines.whole);
  // Seq 1, the other writer's whole line and seq 2 remain; only the fragment is gone.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1]["event"], "Other");
  EXPECT_EQ(events[2]["params"]["seq"], 2);
}

// Processes writing one file at once keep every event, each on a whole line of its own.
TEST_F(AnalyticsTest, ParallelProcessesKeepEveryLine) {
  constexpr int kProcesses = 3;
  constexpr int kEvents = 400;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      log::SetSink([](log::Level, std::string_view) {});
      Analytics::OpenFile(file(), {.batchEvents = 16, .interval = std::chrono::milliseconds(1)});
      for (int i = 0; i < kEvents; ++i) Analytics::CustomEvent("GamePlay", {{"p", p}, {"seq", i}});
      // The queue lives in the child's memory, so it must be drained before _exit.
      Analytics::Close();
      // _exit ends the child without running the rest of the test or its teardown, which belong to
      // the parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  const Lines lines = SplitLines(ReadAll(file()));
  EXPECT_EQ(lines.tail, "");
  const auto events = ParseAll(lines.whole);
  EXPECT_EQ(events.size(), static_cast<std::size_t>(kProcesses * kEvents));
}

// The file is capped: at 1 MB it moves to analytics.jsonl.1 and a new file starts; no event is lost.
TEST_F(AnalyticsTest, TheFileRotatesAtOneMegabyte) {
  Analytics::OpenFile(file(), {.batchEvents = 64, .interval = std::chrono::milliseconds(1)});
  const std::string pad(500, 'x');
  constexpr int kEvents = 3000;  // about 1.6 MB of lines
  for (int i = 0; i < kEvents; ++i) {
    Analytics::CustomEvent("GamePlay", {{"seq", i}, {"pad", pad}});
    if (i % 256 == 255) Analytics::Flush();
  }
  Analytics::Close();
  const fs::path old = file().string() + ".1";
  ASSERT_TRUE(fs::exists(old));
  // At most 256 events are queued between flushes, each line under 600 bytes, so the old file may
  // pass the cap by no more than 153600 bytes.
  EXPECT_LT(fs::file_size(old), 1024u * 1024u + 256u * 600u) << "rotated at the first batch past the cap";
  EXPECT_LT(fs::file_size(file()), 1024u * 1024u);
  const Lines a = SplitLines(ReadAll(old)), b = SplitLines(ReadAll(file()));
  EXPECT_EQ(a.tail, "");
  EXPECT_EQ(b.tail, "");
  const auto first = ParseAll(a.whole), second = ParseAll(b.whole);
  // The 1.6 MB of lines is enough for one rotation but not two, so both files together must hold
  // all 3000 events.
  EXPECT_EQ(first.size() + second.size(), static_cast<std::size_t>(kEvents));
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.back()["params"]["seq"], kEvents - 1);
}
