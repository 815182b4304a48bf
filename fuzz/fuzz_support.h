// What every harness shares: a private scratch directory for the files a loader reads and writes, and
// the environment pointed into it, so that a run never touches the player's saves, home or the checkout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace zv::fuzz {

// The process's scratch directory, made on first use (under $ZV_FUZZ_SCRATCH when set, else /dev/shm
// when it can be, where SQLite's syncs cost nothing, else the system temp directory) and removed at exit
// (a crash leaves it: ./dev gives each run a $ZV_FUZZ_SCRATCH of its own and removes it afterwards). The first call also points
// HOME and XDG_DATA_HOME into it and silences the game log's echo to stderr. (The working directory
// stays: libFuzzer's corpus and artifact paths may be relative to it. ./dev runs each harness in a
// directory of its own under build/fuzz/run.)
const std::filesystem::path& Scratch();

// Empties a directory (kept), so that every run starts from the same files.
void ClearDir(const std::filesystem::path& dir);

// Writes `data` as the whole of `file` (created or replaced).
void WriteFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace zv::fuzz
