// Every key of the saved progress, in one place. Lifetime: saved.
//
// All values are 32-bit integers in the platform store (Prefs); every read passes the default 0, so a
// missing key reads as 0. Flags use 1 for yes, and most readers test for exactly 1 (IsSet): a stored 2
// is not "set". Keys built from numbers use plain decimal, no padding, no separator ("0Level0",
// "2LevelCompleted5", "Car11", "M3_Unlocked").
//
//   key                      meaning                                   written by
//   FirstPlay                1 once the first-run seeding has run      boot scene (SeedFirstRun)
//   privace_once             consent answered: 0 not yet, 1 accepted   consent screen
//   Sound / Music            switch: 1 on, 0 off                       sound manager start, toggles
//   Cash                     the player's money                        first run, wins, garage
//   SelectedCar              car last shown in the garage              garage
//   Car<i>                   car i owned                               first run (Car0), garage
//   <m>Level<l>              level l of mode m open                    first run, mode page, unlock
//   <m>LevelCompleted<l>     level l of mode m won                     unlock
//   M<m>_Unlocked            last level of mode m won                  unlock
// The mode number m is the integer value of RaceType.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/race_type.h"

namespace zv::keys {

inline constexpr std::string_view kFirstPlay = "FirstPlay";
inline constexpr std::string_view kPrivacyOnce = "privace_once";
inline constexpr std::string_view kSound = "Sound";
inline constexpr std::string_view kMusic = "Music";
inline constexpr std::string_view kCash = "Cash";
inline constexpr std::string_view kSelectedCar = "SelectedCar";

// "Car" + car index.
std::string CarKey(int car);
// mode + "Level" + level.
std::string LevelKey(int mode, int level);
inline std::string LevelKey(RaceType mode, int level) { return LevelKey(ModeNumber(mode), level); }
// mode + "LevelCompleted" + level.
std::string LevelCompletedKey(int mode, int level);
inline std::string LevelCompletedKey(RaceType mode, int level) { return LevelCompletedKey(ModeNumber(mode), level); }
// "M" + mode + "_Unlocked".
std::string ModeUnlockedKey(int mode);
inline std::string ModeUnlockedKey(RaceType mode) { return ModeUnlockedKey(ModeNumber(mode)); }

// Reads with the default 0.
int Read(std::string_view key);
void Write(std::string_view key, int value);
// The flag reading most readers use: exactly 1 is yes.
bool IsSet(std::string_view key);
// Whether the store holds the key at all (only the consent screen asks).
bool Exists(std::string_view key);

// Adds `delta` to "Cash" in 64 bits, clamped to the int range (a win, the double reward, a purchase with
// a negative delta). The store adds it to what the file holds when it writes, so a race run beside
// another keeps both winnings. Returns the cash now. Observed as a Write of the new value.
int AddCash(int delta);

// Sees every Write of this module, in order (traces and tests); nullptr removes it.
using WriteObserver = std::function<void(std::string_view key, int value)>;
void ObserveWrites(WriteObserver observer);

// Starting values of a fresh install: if "FirstPlay" reads 0, writes FirstPlay = 1, then 0Level0 = 1,
// Car0 = 1 and Cash = 300, in that order, each only where the key is missing (cash set before the first
// run, by another process or the command line, is kept), and returns true; otherwise writes nothing and
// returns false.
inline constexpr int kStartingCash = 300;
bool SeedFirstRun();

}  // namespace zv::keys
