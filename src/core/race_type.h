// Race types and menu pages. The integer value of a race type is its mode number in saved keys and
// analytics keys.
#pragma once

#include <cstdint>

namespace zv {

enum class RaceType : std::int32_t { Race = 0, Time = 1, CheckPoint = 2, ChampionLeague = 3 };
enum class MenuType : std::int32_t { MainMenu = 0, LevelSelection = 1, CarSelection = 2, Settings = 3 };

inline int ModeNumber(RaceType t) { return static_cast<int>(t); }
inline bool IsRaceType(RaceType t) { return static_cast<int>(t) >= 0 && static_cast<int>(t) <= 3; }

}  // namespace zv
