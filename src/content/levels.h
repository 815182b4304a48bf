// The levels: which track each level object races, and how hard each level of each mode is, from
// data/levels.json:
//
//   {"type": "levels",
//    "tracks": [{"levelObject": 0, "file": "harbour_oval.json"}, ...],   level object -> track file
//    "modes": {"race": [6 levels], "time": [...], "checkpoint": [...], "championship": [...]}}
//
// A level is {"pace": P, "aggression": A, "boost": B} and, in "time" only, "timeRemaining": T:
//   pace           the rivals' share of what their cars can do (each driver's own skill scales it)
//   aggression     scales each rival's own aggression (how readily it overtakes and boosts), 0..2
//   boost          how readily the rivals spend their boost reserve, 0 (never) .. 1
//   timeRemaining  the Time race's starting clock, seconds
// Every field must be there and in its range, and unknown fields are refused with the file and field
// named, as in the car file (content/json_reader.h).
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/data_error.h"
#include "core/race_type.h"

namespace zv {

inline constexpr int kLevelsPerMode = 6;

struct LevelDef {
  float pace = 0.9f;
  float aggression = 1.0f;
  float boost = 1.0f;
  float timeRemaining = 0;  // Time only; 0 elsewhere
};

struct LevelTrack {
  int levelObject = 0;
  std::string file;  // under the content's tracks/
};

struct LevelsDef {
  std::vector<LevelTrack> tracks;
  std::array<std::array<LevelDef, kLevelsPerMode>, 4> modes;  // by ModeNumber(RaceType)

  const LevelDef& Of(RaceType type, int level) const;  // level clamped to 0..5
  std::string TrackFile(int levelObject) const;        // "" when the object races no track of its own
};

struct LevelDataError : DataError {
  using DataError::DataError;
};

// Reads and checks the levels; throws LevelDataError. `file` only names the source in messages.
LevelsDef ParseLevels(const nlohmann::json& doc, const std::string& file);
LevelsDef LoadLevels(const std::filesystem::path& file);
std::filesystem::path LevelsPath();  // <content root>/levels.json

// The shipped levels, read once per content root and thread; throws LevelDataError when the file is
// bad (a race refuses to start on it: the command line says why and exits).
const LevelsDef& Levels();
// The same, but never throws: a bad file is logged once and built-in levels stand in (the window's
// game keeps running on them).
const LevelsDef& LevelsOrFallback();

}  // namespace zv
