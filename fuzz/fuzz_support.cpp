/*
 * Creates one scratch directory per process on the first call to Scratch, and provides helpers
 * that empty a directory or replace a file. A function-local static keeps the path, so later calls
 * return the same one without repeating the setup. That first call also registers the removal at
 * exit.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/log/log.h"

namespace zv::fuzz {

namespace {

std::filesystem::path MakeScratch() {
  std::error_code ec;
  std::filesystem::path base = "/dev/shm";
  if (const char* given = std::getenv("ZV_FUZZ_SCRATCH"); given && *given) base = given;  // ./dev's, removed after
  // A base that is missing, not a directory or not writable gives way to the system temp
  // directory, even when the environment named it.
  if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
    base = std::filesystem::temp_directory_path();
  std::string tmpl = (base / "zv-fuzz-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so tmpl holds the final path afterwards.
  if (!::mkdtemp(tmpl.data())) {
    std::perror("zv-fuzz: cannot make a scratch directory");
    std::abort();
  }
  return tmpl;
}

// Declared early because ScratchPath registers it and its body calls ScratchPath.
void RemoveScratch();

const std::filesystem::path& ScratchPath() {
  // Never destroyed: the exit handler that removes it runs after static destructors would have.
  static const std::filesystem::path* const dir = [] {
    auto* d = new std::filesystem::path(MakeScratch());
    std::filesystem::create_directories(*d / "home");
    std::filesystem::create_directories(*d / "xdg");
    ::setenv("HOME", (*d / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (*d / "xdg").c_str(), 1);
    log::SetEchoToStderr(false);
    std::atexit(RemoveScratch);
    return d;
  }();
  return *dir;
}

void RemoveScratch() {
  std::error_code ec;
  std::filesystem::remove_all(ScratchPath(), ec);
}

}  // namespace

const std::filesystem::path& Scratch() { return ScratchPath(); }

void ClearDir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // If the directory cannot be opened, the iterator starts at its end and nothing is removed.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code ignored;
    // A harness may leave a directory without permissions behind: open it up before removing it.
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(e.path(), ignored);
  }
}

void WriteFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  // The parent directory must already exist; a size of 0 leaves an empty file.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace zv::fuzz
