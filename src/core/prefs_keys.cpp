/*
 * Builds the saved-progress key names and passes reads and writes on to Prefs. One process-wide
 * observer, shared by all the writing functions here, is called after the store has changed, so it
 * can already read the new value back.
 */
#include "core/prefs_keys.h"

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"

namespace zv::keys {

namespace {
WriteObserver& Observer() {
  static WriteObserver observer;
  return observer;
}
}  // namespace

std::string CarKey(int car) { return "Car" + std::to_string(car); }

std::string LevelKey(int mode, int level) { return std::to_string(mode) + "Level" + std::to_string(level); }

std::string LevelCompletedKey(int mode, int level) {
  return std::to_string(mode) + "LevelCompleted" + std::to_string(level);
}

std::string ModeUnlockedKey(int mode) { return "M" + std::to_string(mode) + "_Unlocked"; }

int Read(std::string_view key) { return Prefs::GetInt(key, 0); }

void Write(std::string_view key, int value) {
  Prefs::SetInt(key, value);
  if (auto& obs = Observer()) obs(key, value);
}

void ObserveWrites(WriteObserver observer) { Observer() = std::move(observer); }

bool IsSet(std::string_view key) { return Read(key) == 1; }

bool Exists(std::string_view key) { return Prefs::HasKey(key); }

int AddCash(int delta) {
  // The observer gets the new total, not the change: 300 with a delta of -100 reports 200.
  const int now = Prefs::AddInt(kCash, delta);
  if (auto& obs = Observer()) obs(kCash, now);
  return now;
}

namespace {
void SeedIfMissing(std::string_view key, int value) {
  // A key that already exists keeps its value, and the observer hears nothing.
  if (!Prefs::SetIfMissing(key, value)) return;
  if (auto& obs = Observer()) obs(key, value);
}
}  // namespace

bool SeedFirstRun() {
  // Any non-zero value counts as seeded, unlike IsSet, which wants exactly 1.
  if (Read(kFirstPlay) != 0) return false;
  Write(kFirstPlay, 1);
  SeedIfMissing(LevelKey(RaceType::Race, 0), 1);
  SeedIfMissing(CarKey(0), 1);
  SeedIfMissing(kCash, kStartingCash);
  log::Info("first run: progress seeded (", kCash, " = ", Read(kCash), ")");
  return true;
}

}  // namespace zv::keys
