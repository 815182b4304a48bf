/*
 * Checks the preference key strings, the reading of flags, the first-run seeding and the cash sum
 * against an in-memory store. The fixture makes that store the Prefs backend and records, in
 * order, what is written through the keys functions, so a test can compare the sequence of writes
 * as well as the final contents. Values put straight into the store with SetInt go round the
 * recorder, which is how a test prepares earlier state without it showing up in the list.
 */
#include "core/prefs_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/prefs/prefs_store.h"

using namespace zv;

namespace {

struct PrefsKeysTest : ::testing::Test {
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  std::vector<std::pair<std::string, int>> writes;
  void SetUp() override {
    Prefs::Use(store.get());
    keys::ObserveWrites([this](std::string_view k, int v) { writes.emplace_back(std::string(k), v); });
  }
  void TearDown() override {
    // The observer captures this fixture and Prefs was handed a raw pointer to its store, so both
    // are detached before the members are destroyed.
    keys::ObserveWrites(nullptr);
    Prefs::Use(nullptr);
  }
};

}  // namespace

TEST(PrefsKeys, BuiltKeysUsePlainDecimalWithoutSeparators) {
  struct Case {
    std::string built, expected;
  };
  const Case cases[] = {
      {keys::LevelKey(0, 0), "0Level0"},
      {keys::LevelKey(RaceType::ChampionLeague, 12), "3Level12"},
      {keys::LevelCompletedKey(2, 5), "2LevelCompleted5"},
      {keys::LevelCompletedKey(RaceType::Time, 0), "1LevelCompleted0"},
      {keys::CarKey(0), "Car0"},
      {keys::CarKey(11), "Car11"},
      {keys::ModeUnlockedKey(3), "M3_Unlocked"},
      {keys::ModeUnlockedKey(RaceType::Race), "M0_Unlocked"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
  EXPECT_EQ(keys::kFirstPlay, "FirstPlay");
  EXPECT_EQ(keys::kPrivacyOnce, "privace_once");
  EXPECT_EQ(keys::kSelectedCar, "SelectedCar");
}

TEST_F(PrefsKeysTest, MissingKeysReadZeroAndOnlyOneCountsAsSet) {
  EXPECT_EQ(keys::Read(keys::kCash), 0);
  EXPECT_FALSE(store->HasKey(keys::kCash)) << "a read must not create the key";
  EXPECT_FALSE(keys::IsSet(keys::CarKey(3)));
  // A flag is set only when it holds exactly 1; 2 and -1 read as unset although they are not zero.
  const std::pair<int, bool> flags[] = {{1, true}, {2, false}, {-1, false}, {0, false}};
  for (auto [stored, set] : flags) {
    keys::Write(keys::ModeUnlockedKey(1), stored);
    EXPECT_EQ(keys::IsSet(keys::ModeUnlockedKey(1)), set) << "stored " << stored;
  }
}

TEST_F(PrefsKeysTest, FirstRunSeedsFourKeysInOrderThenSkips) {
  EXPECT_TRUE(keys::SeedFirstRun());
  const std::vector<std::pair<std::string, int>> seeded = {
      {"FirstPlay", 1}, {"0Level0", 1}, {"Car0", 1}, {"Cash", 300}};
  EXPECT_EQ(writes, seeded);
  EXPECT_EQ(store->All(), (std::map<std::string, int>{{"0Level0", 1}, {"Car0", 1}, {"Cash", 300}, {"FirstPlay", 1}}));

  // A later run keeps what the player has earned or spent.
  keys::Write(keys::kCash, 45);
  // Writing 45 was recorded too, so the list is emptied to leave only what the second seeding
  // might write.
  writes.clear();
  EXPECT_FALSE(keys::SeedFirstRun());
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(keys::Read(keys::kCash), 45);
}

TEST_F(PrefsKeysTest, AnyNonZeroFirstPlaySkipsSeeding) {
  // Seeding asks a looser question than IsSet: 2 does not count as a set flag, yet it marks the
  // first run as done.
  store->SetInt("FirstPlay", 2);
  EXPECT_FALSE(keys::SeedFirstRun());
  EXPECT_FALSE(store->HasKey("Cash"));
  EXPECT_FALSE(store->HasKey("Car0"));
}

// Keys put in place before the first run (by `prefs set`, or another process) are not overwritten; the
// seeding still counts as the first run.
TEST_F(PrefsKeysTest, FirstRunSeedsOnlyMissingKeys) {
  store->SetInt("Cash", 5000);
  // Presence decides, not value: a stored 0 still counts as there, so Car0 stays 0 and is missing
  // from the writes.
  store->SetInt("Car0", 0);
  EXPECT_TRUE(keys::SeedFirstRun());
  EXPECT_EQ(writes, (std::vector<std::pair<std::string, int>>{{"FirstPlay", 1}, {"0Level0", 1}}));
  EXPECT_EQ(store->All(), (std::map<std::string, int>{{"0Level0", 1}, {"Car0", 0}, {"Cash", 5000}, {"FirstPlay", 1}}));
}

// The sum stops at the ends of int instead of wrapping: 2147483600 + 300 would be 2147483900, so
// 2147483647 is stored. Each call makes exactly one write, even when the clamped result equals the
// old value.
TEST_F(PrefsKeysTest, AddCashClampsToTheIntRange) {
  struct Case {
    int start, delta, want;
  } cases[] = {
      {300, 250, 550},
      {2147483600, 300, 2147483647},
      {2147483647, 2147483647, 2147483647},
      {1500, -1500, 0},
      {-2147483600, -300, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    keys::Write(keys::kCash, c.start);
    writes.clear();
    EXPECT_EQ(keys::AddCash(c.delta), c.want) << c.start << " + " << c.delta;
    EXPECT_EQ(keys::Read(keys::kCash), c.want);
    EXPECT_EQ(writes, (std::vector<std::pair<std::string, int>>{{"Cash", c.want}}));
  }
}
