// The window is a module of its own (zorvanta-window.so, built from src/desktop/), loaded only when the
// game opens a window: the headless commands then start without SDL, GL or any X library mapped.
//
// The module exports the two functions below with C names; the binary looks them up after loading it.
// The engine and the game the module calls are the binary's (the binary exports its symbols to it).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

#include "app/commands.h"

extern "C" {
// The version of the game the module was built with; the binary loads no module from another one.
const char* zv_window_version();
// Plays in the window until it closes (RunDesktop); the process's exit code.
int zv_window_play(const std::filesystem::path& dataDir, const zv::PlayOptions& options);
}

namespace zv {

inline constexpr const char* kWindowModuleFile = "zorvanta-window.so";

// Where the module may be, best first, for a binary in `exeDir`: the installed place
// (<prefix>/lib/zorvanta/ beside <prefix>/bin/), then beside the binary (the build tree).
std::vector<std::filesystem::path> WindowModuleCandidates(const std::filesystem::path& exeDir);

// Loads the first candidate that exists and plays in it. Nothing found, a file that will not load, or
// a module of another version: a message on `err` naming the files and why, and exit code 2.
int PlayInWindowModule(const std::vector<std::filesystem::path>& candidates, const std::filesystem::path& dataDir,
                       const PlayOptions& options, std::ostream& err);

// The play function the binary hands to SetPlayFunction: the candidates for the running binary.
int PlayInWindow(const std::filesystem::path& dataDir, const PlayOptions& options);

}  // namespace zv
