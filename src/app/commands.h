// The commands behind the command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>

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
int RunPlayCommand(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

// Set by the binary when it has a desktop layer; the play command calls it.
using PlayFn = int (*)(const std::filesystem::path& dataDir);
void SetPlayFunction(PlayFn fn);

}  // namespace zv
