// The race's analytics: one event name, "GamePlay", with one parameter whose key tells the mode and what
// happened (M<mode>_LevelStart / _LevelComplete / _LevelFailed) and whose value is the level.
#pragma once

namespace zv {

enum class RaceEvent { Start, Complete, Failed };

// Sends the event for `what` under `mode` with `level` as its value; a mode outside 0..3 sends nothing
// (returns false). The race passes the mode last chosen in level selection, not the race type raced.
bool SendRaceEvent(RaceEvent what, int mode, int level);

}  // namespace zv
