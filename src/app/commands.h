// The commands behind the command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <utility>

namespace zv {

struct RaceRequest {
  int type = 0;  // mode number
  int level = 0;
  int car = 0;
  std::uint32_t seed = 1;
  bool json = false;
  std::filesystem::path dataDir;
};

int RunRaceCommand(const RaceRequest& r, std::ostream& out, std::ostream& err);

struct AutoplayRequest {
  std::optional<std::filesystem::path> script;  // none: the default play of a fresh install
  std::optional<std::uint32_t> seed;
  std::filesystem::path dataDir;  // empty: an in-memory store
};

// `zorvanta autoplay`: the game from its boot scene, headless, driven by a script (autoplay_script.h) or
// the default play. 0 done, 1 a step failed, 2 the script could not be read or has wrong lines.
int RunAutoplayCommand(const AutoplayRequest& r, std::ostream& out, std::ostream& err);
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

// Set by the binary when it has a desktop layer; the play command calls it.
using PlayFn = int (*)(const std::filesystem::path& dataDir, const PlayOptions& options);
void SetPlayFunction(PlayFn fn);

}  // namespace zv
