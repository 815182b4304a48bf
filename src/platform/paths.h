// Where the game keeps its saves and log.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zv {

// The data directory: `cliDataDir` (--data-dir) when given, else $XDG_DATA_HOME/zorvanta, else
// $HOME/.local/share/zorvanta. An empty or relative $XDG_DATA_HOME is ignored, as the XDG rules ask.
// The directory is created if missing. Throws std::runtime_error naming the directory (or the missing
// variables) when there is none to be had.
std::filesystem::path ResolveDataDir(std::optional<std::string> cliDataDir);

}  // namespace zv
