// Where the game keeps its saves and log, and where it finds its content.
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

// Where the game's content lives (cars.json, tracks/, assets/). A place counts only when it holds
// cars.json. Looked for in this order:
//   1. `cliContentDir` (--content DIR): when given, the only place looked at;
//   2. $ZV_DATA, when set: likewise the only place looked at;
//   3. <exe dir>/../share/zorvanta (the installed layout: <prefix>/bin and <prefix>/share/zorvanta);
//   4. a data/ folder in the exe's directory or any directory above it (the build tree:
//      build/release/zorvanta finds <checkout>/data).
// The exe's directory comes from /proc/self/exe, else from `argv0`. The page's build always uses its
// preloaded /data. Throws std::runtime_error "no game data found: looked in ..." naming every place.
std::filesystem::path ResolveContentDir(std::optional<std::string> cliContentDir, const char* argv0 = nullptr);

// The search itself, given the exe's directory (empty: none known) and $ZV_DATA (tests, tools).
std::filesystem::path FindContentDir(const std::optional<std::string>& cliContentDir,
                                     const std::optional<std::string>& envContentDir,
                                     const std::filesystem::path& exeDir);

// The directory of the running executable: /proc/self/exe, else `argv0` made absolute; empty when
// neither tells.
std::filesystem::path ExecutableDir(const char* argv0 = nullptr);

// The content root the game reads its cars, tracks and assets from. Set once at start-up (the command
// line does, from ResolveContentDir); until then, and after it is cleared, it is looked up afresh on every
// call with ResolveContentDir(std::nullopt), empty when nothing is found.
std::filesystem::path ContentRoot();
void SetContentRoot(std::optional<std::filesystem::path> root);

}  // namespace zv
