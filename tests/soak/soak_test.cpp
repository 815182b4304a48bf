// The soak: one long player session in one process, as the game runs it (saves, analytics and log in a
// data dir of its own): 500 loads of the race scene for every race type and level, and 100 races to the
// end. Run under ASan/LSan (./dev test --soak) a leak or a bad access anywhere fails it. The memory the
// game holds may grow by at most 2 MB from the end of the warm-up (20 loads, 5 races) to the end: the
// resident set in a plain build; under ASan the bytes the game has allocated and not freed, since there
// the resident set also holds the sanitizer's own records, which grow by design (a stack trace kept for
// every new place that allocates, the quarantine of freed blocks): +3 MB over a session whose plain build
// grows by 0.2 MB.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game_app.h"
#include "content/race_session.h"
#include "core/race_type.h"
#include "platform/log/log.h"
#include "race/game_manager.h"
#include "../support/temp_dir.h"

using namespace zv;

#ifdef __SANITIZE_ADDRESS__
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
// A small quarantine keeps the sanitizer's own memory modest (the default holds 256 MB of freed blocks,
// and their red zones), and a use of a block freed shortly before is still caught.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }
#endif

namespace {

constexpr int kSceneLoads = 500;
constexpr int kWarmUpLoads = 20;  // of the loads
constexpr int kWarmUpRaces = 5;   // of the races
constexpr int kRaces = 100;
constexpr long kAllowedGrowthKb = 2048;

// VmRSS of this process, in kB.
long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// What the growth is measured on: the resident set, or under ASan the bytes allocated and not yet freed.
#ifdef __SANITIZE_ADDRESS__
constexpr const char* kHeld = "live heap";
long HeldKb() { return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024); }
#else
constexpr const char* kHeld = "VmRSS";
long HeldKb() { return ResidentKb(); }
#endif

void Progress(const char* what, int done) {
  std::printf("soak: %d %s, VmRSS %ld kB, %s %ld kB\n", done, what, ResidentKb(), kHeld, HeldKb());
  std::fflush(stdout);
}

constexpr RaceType kTypes[] = {RaceType::Race, RaceType::Time, RaceType::CheckPoint, RaceType::ChampionLeague};

RaceSessionOptions Session(int i, double timeLimit) {
  RaceSessionOptions o;
  o.type = kTypes[i % 4];
  o.level = (i / 4) % 6;
  o.car = i % 3;
  o.seed = static_cast<std::uint32_t>(1000 + i);
  o.timeLimitSeconds = timeLimit;
  return o;
}

std::string Describe(const RaceSessionOptions& o) {
  std::ostringstream s;
  s << "type " << static_cast<int>(o.type) << ", level " << o.level << ", car " << o.car << ", seed " << o.seed;
  return s.str();
}

struct Soak : ::testing::Test {
  test::TempDir dir{"zv-soak"};
  void SetUp() override { log::SetEchoToStderr(false); }
  void TearDown() override { log::SetEchoToStderr(true); }
};

}  // namespace

TEST_F(Soak, ALongSessionOfSceneLoadsAndRacesHoldsItsMemory) {
  GameApp app(GameApp::Options{dir.path, 7});
  ASSERT_TRUE(app.store().OpenError().empty()) << app.store().OpenError();
  const long startKb = HeldKb();

  // A scene load: the race scene built for the request, its first frame preparing the race.
  auto loads = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      const RaceSessionOptions o = Session(i, 0.0);
      const RaceSessionResult r = RunRaceSession(app.engine(), o);
      ASSERT_TRUE(r.loaded) << Describe(o) << ": " << r.error;
      if ((i + 1) % 100 == 0) Progress("scene loads", i + 1);
    }
  };
  int won = 0;
  auto races = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      const RaceSessionOptions o = Session(i, 600.0);
      const RaceSessionResult r = RunRaceSession(app.engine(), o);
      ASSERT_TRUE(r.loaded) << Describe(o) << ": " << r.error;
      ASSERT_TRUE(r.started) << Describe(o);
      EXPECT_NE(r.outcome, "unfinished") << Describe(o) << ": the race did not come to an end";
      won += r.outcome == "won";
      if ((i + 1) % 20 == 0) Progress("races", i + 1);
    }
  };

  // The warm-up: the first loads and races fill the caches, pools and allocator classes a session keeps.
  loads(0, kWarmUpLoads);
  races(0, kWarmUpRaces);
  if (HasFatalFailure()) return;
  const long warmKb = HeldKb();
  loads(kWarmUpLoads, kSceneLoads);
  if (HasFatalFailure()) return;
  const long afterLoadsKb = HeldKb();
  races(kWarmUpRaces, kRaces);
  if (HasFatalFailure()) return;
  const long endKb = HeldKb();
  EXPECT_TRUE(app.store().Flush()) << app.store().LastError();

  std::printf(
      "soak: %s start %ld kB, after the warm-up (%d loads, %d races) %ld kB, after %d loads %ld kB, "
      "after %d races %ld kB (%d won); growth after the warm-up %+ld kB\n",
      kHeld, startKb, kWarmUpLoads, kWarmUpRaces, warmKb, kSceneLoads, afterLoadsKb, kRaces, endKb, won,
      endKb - warmKb);
  RecordProperty("held_start_kb", std::to_string(startKb));
  RecordProperty("held_warm_kb", std::to_string(warmKb));
  RecordProperty("held_after_loads_kb", std::to_string(afterLoadsKb));
  RecordProperty("held_end_kb", std::to_string(endKb));
  EXPECT_LE(endKb - warmKb, kAllowedGrowthKb) << kHeld << " grew from " << warmKb << " kB to " << endKb << " kB";
}
