#include "app/window_module.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <system_error>

namespace zv {

namespace {

// The running binary's folder; empty when /proc cannot say (then only the working directory is left).
std::filesystem::path ExeDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::vector<std::filesystem::path> WindowModuleCandidates(const std::filesystem::path& exeDir) {
  return {(exeDir / ZV_WINDOW_MODULE_FROM_BIN / kWindowModuleFile).lexically_normal(),
          (exeDir / kWindowModuleFile).lexically_normal()};
}

int PlayInWindowModule(const std::vector<std::filesystem::path>& candidates, const std::filesystem::path& dataDir,
                       const PlayOptions& options, std::ostream& err) {
  std::error_code ec;
  for (const std::filesystem::path& file : candidates) {
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // Every symbol now, so a module that does not fit this binary fails here and not mid-game; never
    // unloaded, since the window's libraries keep threads and exit handlers of their own.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      err << "zorvanta: the window module " << file.string() << " does not load: " << (why ? why : "unknown error")
          << "\n";
      return 2;
    }
    auto version = reinterpret_cast<const char* (*)()>(dlsym(handle, "zv_window_version"));
    auto play = reinterpret_cast<int (*)(const std::filesystem::path&, const PlayOptions&)>(
        dlsym(handle, "zv_window_play"));
    if (!version || !play) {
      err << "zorvanta: " << file.string() << " is not a window module of this game (no zv_window_play)\n";
      dlclose(handle);
      return 2;
    }
    if (const std::string built = version(); built != ZV_VERSION) {
      err << "zorvanta: the window module " << file.string() << " is from version " << built << ", this binary is "
          << ZV_VERSION << "; reinstall the game\n";
      dlclose(handle);
      return 2;
    }
    return play(dataDir, options);
  }
  err << "zorvanta: the window module (" << kWindowModuleFile << ") is missing; looked for:\n";
  for (const std::filesystem::path& file : candidates) err << "    " << file.string() << "\n";
  err << "  This build may have been made without SDL2 and libepoxy; the headless commands still work\n"
         "  (zorvanta --help lists them).\n";
  return 2;
}

int PlayInWindow(const std::filesystem::path& dataDir, const PlayOptions& options) {
  return PlayInWindowModule(WindowModuleCandidates(ExeDir()), dataDir, options, std::cerr);
}

}  // namespace zv
