// The clock a Time race starts with on each level (data/time_race.json).
#pragma once

#include <filesystem>
#include <vector>

namespace zv {

// Seconds by level; throws std::runtime_error naming the file and field when the file is bad.
std::vector<float> LoadTimeRaceClocks(const std::filesystem::path& file);
// The clock for a level from the game's data file; a bad or missing file or level is logged and
// gives a generous 120 s, so the race stays winnable.
float TimeRaceClockForLevel(int level);

}  // namespace zv
