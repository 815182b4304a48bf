// Race types and menu pages. The integer value of a race type is its mode number in saved keys and
// analytics keys.
#pragma once

#include <cstdint>

namespace zv {

enum class RaceType : std::int32_t { Race = 0, Time = 1, CheckPoint = 2, ChampionLeague = 3 };
enum class MenuType : std::int32_t { MainMenu = 0, LevelSelection = 1, CarSelection = 2, Settings = 3 };

inline int ModeNumber(RaceType t) { return static_cast<int>(t); }
inline bool IsRaceType(RaceType t) { return static_cast<int>(t) >= 0 && static_cast<int>(t) <= 3; }

// The level object (index under the race scene's "Levels") a race of this type and level is raced on:
// the level itself, except in the championship, which alternates two tracks: odd levels race on level
// object 0, even ones (and any other) on level object 19.
inline constexpr int kChampionshipOddLevelObject = 0;
inline constexpr int kChampionshipEvenLevelObject = 19;
constexpr int LevelObjectFor(RaceType type, int level) {
  if (type != RaceType::ChampionLeague) return level;
  return level % 2 != 0 ? kChampionshipOddLevelObject : kChampionshipEvenLevelObject;
}

}  // namespace zv
