#include "app/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "app/commands.h"
#include "platform/engine/scene.h"
#include "platform/vehicle/vehicle.h"
#include "platform/log/log.h"
#include "../support/cli_run.h"

namespace {

namespace fs = std::filesystem;

zv::Replay SampleReplay() {
  zv::Replay r;
  r.gameVersion = "0.1.0";
  r.type = 2;
  r.level = 4;
  r.car = 3;
  r.seed = 4000000000u;
  r.savedKeys = {{"Cash", 300}, {"Car3", 1}, {"Sound", 0}};
  r.steps = {{0.5f, 0, -0.25f, false, true}, {1, 0, 1, true, false}, {0, 1, 0, false, false}};
  r.steps[1].reset = true;
  r.steps[1].x = 12.5f;
  r.steps[1].y = -0.75f;
  r.steps[1].z = 300.0f;
  r.steps[1].angle = -3.0f;
  r.frameHashes = {1, 0xffffffffffffffffull, 42};
  return r;
}

// The bytes with the checksum made right again, as a file written wrongly (not damaged) would be.
std::string Resealed(std::string bytes) {
  bytes.resize(bytes.size() - 8);
  const std::uint64_t h = zv::Fnv1a64(bytes);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((h >> (8 * i)) & 0xff));
  return bytes;
}

TEST(ReplayFormat, RoundTrips) {
  const zv::Replay r = SampleReplay();
  const zv::ReplayParse p = zv::ParseReplay(zv::SerializeReplay(r));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.replay, r);
  EXPECT_EQ(zv::ParseReplay(zv::SerializeReplay(zv::Replay{})).replay, zv::Replay{});
}

struct BadReplay {
  const char* name;
  std::string bytes;
  const char* says;  // part of the error
};

std::string PrintBad(const ::testing::TestParamInfo<BadReplay>& i) { return i.param.name; }

class ReplayRejects : public ::testing::TestWithParam<BadReplay> {};

TEST_P(ReplayRejects, WithAMessage) {
  const zv::ReplayParse p = zv::ParseReplay(GetParam().bytes);
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.error.find(GetParam().says), std::string::npos) << p.error;
}

const std::string kGood = zv::SerializeReplay(SampleReplay());
// Offsets into kGood: magic 8, format 4, length 4, then version (2 + 5), type, level, car.
constexpr std::size_t kFormatAt = 8, kTypeAt = 16 + 2 + 5, kLevelAt = kTypeAt + 1;

std::string With(std::size_t at, char c, bool reseal) {
  std::string b = kGood;
  b[at] = c;
  return reseal ? Resealed(b) : b;
}

// The sample changed by `change`, written with a right checksum: what anyone can make.
template <class F>
std::string Made(F change) {
  zv::Replay r = SampleReplay();
  change(r);
  return zv::SerializeReplay(r);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReplayRejects,
    ::testing::Values(
        BadReplay{"Empty", "", "not a Zorvanta replay"},
        BadReplay{"Foreign", "\x89PNG\r\n\x1a\n and then some picture", "not a Zorvanta replay"},
        BadReplay{"TextFile", "race --type race --level 0\n", "not a Zorvanta replay"},
        BadReplay{"MagicOnly", "ZVREPLAY", "truncated"},
        BadReplay{"HeaderCut", kGood.substr(0, 14), "truncated"},
        BadReplay{"LastByteMissing", kGood.substr(0, kGood.size() - 1), "truncated"},
        BadReplay{"HalfTheFile", kGood.substr(0, kGood.size() / 2), "truncated"},
        BadReplay{"TrailingBytes", kGood + "x", "after the end"},
        BadReplay{"NewerFormat", With(kFormatAt, 2, false), "format 2"},
        BadReplay{"FlippedByte", With(kGood.size() / 2, '\x5a', false), "checksum"},
        BadReplay{"ChecksumItself", With(kGood.size() - 1, '\x00', false), "checksum"},
        BadReplay{"UnknownRaceType", With(kTypeAt, 9, true), "race type 9"},
        BadReplay{"LevelOutOfRange", With(kLevelAt, 6, true), "level 6"},
        BadReplay{"MicrosecondFrames", Made([](zv::Replay& r) { r.frameSeconds = 1e-6f; }), "frame length 1e-06"},
        BadReplay{"ZeroFrames", Made([](zv::Replay& r) { r.frameSeconds = 0; }), "frame length 0"},
        BadReplay{"EndlessFrames", Made([](zv::Replay& r) { r.frameSeconds = 2; }), "frame length 2"},
        BadReplay{"MoreFramesThanARace",
                  Made([](zv::Replay& r) { r.frameHashes.assign(36003, 7); }), "36003 frames, more than a race"},
        BadReplay{"MoreStepsThanARace",
                  Made([](zv::Replay& r) { r.steps.assign(30051, zv::ReplayStep{}); }), "30051 steps"},
        BadReplay{"EscapeInTheVersion", Made([](zv::Replay& r) { r.gameVersion = "0.1\x1b[2J"; }), "printable"}),
    PrintBad);

// Every cut of a file, and every damaged byte, is refused: never read past the end, never taken as good.
TEST(ReplayFormat, EveryTruncationAndEveryFlippedByteIsRefused) {
  for (std::size_t n = 0; n < kGood.size(); ++n) EXPECT_FALSE(zv::ParseReplay(kGood.substr(0, n)).ok) << n;
  for (std::size_t i = 0; i < kGood.size(); ++i) {
    std::string b = kGood;
    b[i] = static_cast<char>(b[i] ^ 0x10);
    EXPECT_FALSE(zv::ParseReplay(b).ok) << i;
  }
}

// Counts that promise more than the file holds are caught even where the checksum was made right.
TEST(ReplayFormat, CountsBeyondTheBytesAreRefusedWithoutAllocating) {
  zv::Replay r = SampleReplay();
  r.savedKeys.clear();
  r.steps.clear();
  r.frameHashes.clear();
  std::string b = zv::SerializeReplay(r);
  const std::size_t keysAt = kTypeAt + 3 + 4 + 4;
  for (const std::size_t at : {keysAt, keysAt + 4, keysAt + 8}) {
    std::string bad = b;
    for (int i = 0; i < 4; ++i) bad[at + i] = '\xff';
    const zv::ReplayParse p = zv::ParseReplay(Resealed(bad));
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find("count"), std::string::npos) << p.error;
  }
}

// --- the command line ---

struct ReplayCommandTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    zv::log::SetEchoToStderr(false);
    dir = fs::temp_directory_path() /
          ("zv_replay_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    zv::log::Close();
    fs::remove_all(dir);
  }
  using Run = zv::test::CliRun;
  static Run Cli(const std::vector<std::string>& args) { return zv::test::RunCliWith(args); }
  static nlohmann::json Comparable(const std::string& out) {
    nlohmann::json j = nlohmann::json::parse(out);
    j.erase("sim");
    j.erase("cash_before");
    j.erase("cash_after");
    return j;
  }
  // Records the race, replays it, and expects the same race frame by frame.
  void RecordAndReplay(const std::string& type, int level) {
    SCOPED_TRACE(type + " level " + std::to_string(level));
    const std::string rep = (dir / (type + std::to_string(level) + ".rep")).string();
    const Run a = Cli({"race", "--type", type, "--level", std::to_string(level), "--car", "0", "--seed", "5", "--json",
                       "--record", rep, "--data-dir", (dir / "a").string()});
    ASSERT_EQ(a.code, 0) << a.err;
    const Run b = Cli({"race", "--replay", rep, "--json", "--data-dir", (dir / "b").string()});
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(Comparable(a.out), Comparable(b.out));
    EXPECT_TRUE(Comparable(a.out).contains("state_hash"));
  }
};

// One level of each race type: the recording and its replay agree on every frame.
TEST_F(ReplayCommandTest, EachRaceTypeReplaysFrameByFrame) {
  RecordAndReplay("race", 0);
  RecordAndReplay("time", 3);
  RecordAndReplay("checkpoint", 2);
  RecordAndReplay("championship", 5);
}

// Every raced level of every race type (label "slow").
using SlowReplay = ReplayCommandTest;
TEST_F(SlowReplay, EveryLevelOfEveryTypeReplays) {
  for (const char* type : {"race", "time", "checkpoint", "championship"})
    for (int level = 0; level <= 5; ++level) RecordAndReplay(type, level);
}

// A replay whose driving was changed no longer matches its frame hashes: exit 1, naming the frame.
TEST_F(ReplayCommandTest, ADifferentDriveIsFoundAtItsFirstFrame) {
  const std::string rep = (dir / "r.rep").string();
  ASSERT_EQ(Cli({"race", "--type", "race", "--level", "0", "--car", "0", "--record", rep, "--data-dir",
                 (dir / "a").string()})
                .code,
            0);
  std::ifstream in(rep, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  zv::ReplayParse p = zv::ParseReplay(s.str());
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_GT(p.replay.steps.size(), 100u);
  for (std::size_t i = 100; i < p.replay.steps.size(); ++i) p.replay.steps[i].throttle = 0;  // it stops driving
  std::ofstream(rep, std::ios::binary | std::ios::trunc) << zv::SerializeReplay(p.replay);
  const Run b = Cli({"race", "--replay", rep, "--data-dir", (dir / "b").string()});
  EXPECT_EQ(b.code, 1);
  EXPECT_NE(b.err.find("differs from its recording from frame "), std::string::npos) << b.err;
}

// Every frame matches, but the recording holds steps its race never used (or a frame length no race
// is run at): it is not the recording of that race.
TEST_F(ReplayCommandTest, StepsTheRaceNeverUsedAreAMismatch) {
  const std::string rep = (dir / "r.rep").string();
  ASSERT_EQ(Cli({"race", "--type", "race", "--level", "0", "--car", "0", "--record", rep, "--data-dir",
                 (dir / "a").string()})
                .code,
            0);
  std::ifstream in(rep, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  zv::ReplayParse p = zv::ParseReplay(s.str());
  ASSERT_TRUE(p.ok) << p.error;
  const std::size_t used = p.replay.steps.size();
  p.replay.steps.resize(used + 40, p.replay.steps.back());
  std::ofstream(rep, std::ios::binary | std::ios::trunc) << zv::SerializeReplay(p.replay);
  const Run b = Cli({"race", "--replay", rep, "--data-dir", (dir / "b").string()});
  EXPECT_EQ(b.code, 1);
  EXPECT_NE(b.err.find("holds " + std::to_string(used + 40) + " steps"), std::string::npos) << b.err;
  EXPECT_EQ(b.out.find("frames match"), std::string::npos) << b.out;
}

// A car that barely moves gets stuck, and the autopilot puts it back onto the track every few seconds:
// the replay makes the same resets at the same steps. Without the heavy drag, the same controls drive
// another race, and the replay says so.
TEST_F(ReplayCommandTest, ResetsOntoTheTrackReplayToo) {
  auto heavy = [](zv::SceneObject& car) { car.GetComponent<zv::VehicleController>()->linearDrag = 400; };
  zv::RaceRequest rec;
  rec.type = 1;  // a time race: its clock ends the race of a car that cannot finish
  rec.level = 0;
  rec.seed = 8;
  rec.dataDir = dir / "a";
  rec.record = dir / "stuck.rep";
  rec.atRaceStart = heavy;
  fs::create_directories(rec.dataDir);
  std::ostringstream out, err;
  ASSERT_EQ(zv::RunRaceCommand(rec, out, err), 0) << err.str();
  std::ifstream in(*rec.record, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  zv::ReplayParse p = zv::ParseReplay(bytes.str());
  ASSERT_TRUE(p.ok) << p.error;
  const auto resets = std::count_if(p.replay.steps.begin(), p.replay.steps.end(), [](auto& s) { return s.reset; });
  EXPECT_GE(resets, 2);

  zv::RaceRequest again;
  again.replay = p.replay;
  again.replayName = rec.record->string();
  again.atRaceStart = heavy;
  std::ostringstream out2, err2;
  EXPECT_EQ(zv::RunRaceCommand(again, out2, err2), 0) << err2.str();
  EXPECT_EQ(out2.str().substr(0, out2.str().find("simulated")), out.str().substr(0, out.str().find("simulated")));

  again.atRaceStart = nullptr;
  std::ostringstream out3, err3;
  EXPECT_EQ(zv::RunRaceCommand(again, out3, err3), 1);
  EXPECT_NE(err3.str().find("differs from its recording"), std::string::npos) << err3.str();
}

// A replay races on a store of its own: the data dir's progress is neither read nor paid into.
TEST_F(ReplayCommandTest, AReplayLeavesTheSavedProgressAlone) {
  const std::string rep = (dir / "r.rep").string();
  ASSERT_EQ(Cli({"race", "--type", "time", "--level", "1", "--car", "1", "--record", rep, "--data-dir",
                 (dir / "a").string()})
                .code,
            0);
  const std::string b = (dir / "b").string();
  ASSERT_EQ(Cli({"prefs", "set", "Cash", "5", "--data-dir", b}).code, 0);
  ASSERT_EQ(Cli({"race", "--replay", rep, "--data-dir", b}).code, 0);
  EXPECT_EQ(Cli({"prefs", "get", "Cash", "--data-dir", b}).out, "5\n");
}

TEST_F(ReplayCommandTest, BadReplayFilesExitTwoAndCreateNothing) {
  std::ofstream(dir / "random.rep", std::ios::binary) << std::string("\x13\x37\xfe\x00garbage", 11);
  std::ofstream(dir / "cut.rep", std::ios::binary) << kGood.substr(0, 40);
  std::ofstream(dir / "foreign.car.rep", std::ios::binary) << With(kTypeAt + 2, '\x63', true);  // car 99
  fs::create_directories(dir / "folder.rep");
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"random.rep", "not a Zorvanta replay"},
      {"cut.rep", "truncated"},
      {"missing.rep", "does not exist"},
      {"folder.rep", "not a regular file"},
      {"foreign.car.rep", "car 99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path data = dir / "data";
    const Run r = Cli({"race", "--replay", (dir / c.file).string(), "--json", "--data-dir", data.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(data));
  }
}

}  // namespace
