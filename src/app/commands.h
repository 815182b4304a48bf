// The commands behind the command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>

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
int RunPlayCommand(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

// Set by the binary when it has a desktop layer; the play command calls it.
using PlayFn = int (*)(const std::filesystem::path& dataDir);
void SetPlayFunction(PlayFn fn);

}  // namespace zv
