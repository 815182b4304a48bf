// The commands behind the command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/autoplay_script.h"
#include "app/replay.h"

namespace zv {

class SceneObject;

struct RaceRequest {
  int type = 0;  // mode number
  int level = 0;
  int car = 0;
  std::uint32_t seed = 1;
  bool json = false;
  float skill = 1.0f;    // the autopilot stands in for a player of this skill (0 < skill <= 1)
  bool reverse = false;  // the player only holds the brake (reverse) from GO, instead of the autopilot
  std::filesystem::path dataDir;
  std::optional<std::filesystem::path> record;  // write the race to this replay file
  // Race this recording again instead (type, level, car and seed are its own): the progress it
  // started from is loaded into a store of its own, so a replay neither pays nor spends.
  std::optional<Replay> replay;
  std::string replayName;  // the replay's file, for messages
  // Tests: called with the player's car when the race starts, before a recorder or replay joins it.
  std::function<void(SceneObject& playerCar)> atRaceStart{};
};

// 0 done, 1 the race could not run or its report or replay was not written, or the replay differs from
// its recording.
int RunRaceCommand(const RaceRequest& r, std::ostream& out, std::ostream& err);

struct AutoplayRequest {
  std::optional<std::filesystem::path> script;  // none: the default play of a fresh install
  std::optional<std::vector<AutoplayStep>> steps;  // the script already read (ReadAutoplayScript)
  std::optional<std::uint32_t> seed;
  std::filesystem::path dataDir;  // empty: an in-memory store
};

// `zorvanta autoplay`: the game from its boot scene, headless, driven by a script (autoplay_script.h) or
// the default play. 0 done, 1 a step failed, 2 the script could not be read or has wrong lines.
int RunAutoplayCommand(const AutoplayRequest& r, std::ostream& out, std::ostream& err);
// Reads and checks r.script into r.steps (the command line does so before it touches the data dir);
// 0, or 2 with the reasons written to `err`.
int ReadAutoplayScript(AutoplayRequest& r, std::ostream& err);
// How the window runs: played by a person (all defaults), or a scripted picture or frame-time run.
struct PlayOptions {
  std::optional<std::filesystem::path> screenshot;  // write this PNG of the window, then quit
  double after = 4.0;                               // seconds of game time before the picture
  std::optional<std::pair<int, int>> size;          // the window's size at start
  int benchFrames = 0;  // > 0: time this many frames of an autopiloted race, print the figures, quit
  bool json = false;    // the frame-time figures as one JSON object
};

int RunPlayCommand(const std::filesystem::path& dataDir, const PlayOptions& options, std::ostream& out,
                   std::ostream& err);
// 0 when a window can be opened; else 2, having said why and pointed at the headless commands.
int CheckPlayCommand(std::ostream& err);

// Set by the binary when it has a desktop layer; the play command calls it.
using PlayFn = int (*)(const std::filesystem::path& dataDir, const PlayOptions& options);
void SetPlayFunction(PlayFn fn);

}  // namespace zv
