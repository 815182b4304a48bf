/*
 * Settles where the program writes its data and where it reads its content. The data path is
 * chosen from the command line or environment and created before it is returned; the content path
 * must already hold cars.json. ResolveContentDir gathers the environment and the executable's
 * directory, then passes them to FindContentDir, which takes both as arguments so that the search
 * can run on chosen inputs. ContentRoot prefers the root stored by SetContentRoot and otherwise
 * repeats that search.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace zv {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  // Set but empty counts as unset, so an empty ZV_DATA falls through to the search around the
  // executable.
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

fs::path ChooseDataDir(const std::optional<std::string>& cliDataDir) {
  if (cliDataDir && !cliDataDir->empty()) return fs::path(*cliDataDir);
  if (auto xdg = Env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / "zorvanta";
  }
  if (auto home = Env("HOME")) return fs::path(*home) / ".local" / "share" / "zorvanta";
  throw std::runtime_error(
      "no data directory: pass --data-dir DIR, or set XDG_DATA_HOME or HOME");
}

// A content directory is one that holds cars.json (of whatever kind, a broken link or a loop of links
// included: a bad one is for the car loader to report, with its name).
bool HoldsContent(const fs::path& dir) {
  std::error_code ec;
  return !dir.empty() && fs::exists(fs::symlink_status(dir / "cars.json", ec));
}

std::optional<fs::path> g_contentRoot;

}  // namespace

fs::path ResolveDataDir(std::optional<std::string> cliDataDir) {
  const fs::path dir = ChooseDataDir(cliDataDir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The error code decides, not the return value: create_directories also returns false when the
  // directory is already there.
  if (ec) {
    throw std::runtime_error("cannot create data directory " + dir.string() + ": " + ec.message());
  }
  if (!fs::is_directory(dir, ec)) {
    throw std::runtime_error("data directory " + dir.string() + " exists but is not a directory");
  }
  return dir;
}

fs::path FindContentDir(const std::optional<std::string>& cliContentDir, const std::optional<std::string>& envContentDir,
                        const fs::path& exeDir) {
  std::string looked;
  auto note = [&](const fs::path& p, const char* why) {
    looked += (looked.empty() ? "" : ", ") + p.string() + " (" + why + ")";
  };
  // Normalizing is purely textual: "a/../b" becomes "b" even if a is a symbolic link. If no
  // absolute path can be made, the path stays as given.
  auto absolute = [](const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return ec ? p : a.lexically_normal();
  };
  if (cliContentDir) {
    const fs::path p = absolute(*cliContentDir);
    // An empty --content is still a choice: it ends in the error below and does not fall back to
    // $ZV_DATA.
    if (!cliContentDir->empty() && HoldsContent(p)) return p;
    note(cliContentDir->empty() ? fs::path("\"\"") : p, "--content");
  } else if (envContentDir) {
    const fs::path p = absolute(*envContentDir);
    if (HoldsContent(p)) return p;
    note(p, "$ZV_DATA");
  } else if (!exeDir.empty()) {
    const fs::path installed = (exeDir / ".." / "share" / "zorvanta").lexically_normal();
    if (HoldsContent(installed)) return installed;
    note(installed, "installed");
    // From /w/build/release this tries /w/build/release/data, /w/build/data, /w/data and /data.
    // The test comes before the break, so the root, which is its own parent, is looked at once
    // too.
    for (fs::path d = exeDir.lexically_normal();; d = d.parent_path()) {
      if (HoldsContent(d / "data")) return d / "data";
      if (d == d.parent_path() || d.empty()) break;
    }
    note(exeDir.lexically_normal() / "data", "and every data/ above it");
  } else {
    looked = "nowhere: the executable's directory is not known; pass --content DIR";
  }
  throw std::runtime_error("no game data found: looked in " + looked +
                           "; a content directory holds cars.json, tracks/ and assets/");
}

fs::path ExecutableDir(const char* argv0) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self.parent_path();
  if (argv0 != nullptr && *argv0 != '\0') {
    const fs::path a(argv0);
    // A bare name was found on the PATH; only a name with a directory in it tells where it is.
    if (a.has_parent_path()) {
      const fs::path abs = fs::absolute(a, ec);
      if (!ec) {
        // Resolves symbolic links, so a link to the executable leads to the directory of the real
        // file.
        const fs::path real = fs::weakly_canonical(abs, ec);
        return (ec ? abs : real).parent_path();
      }
    }
  }
  return {};
}

fs::path ResolveContentDir(std::optional<std::string> cliContentDir, const char* argv0) {
#ifdef __EMSCRIPTEN__
  (void)cliContentDir;
  (void)argv0;
  return "/data";  // the page preloads the content there
#else
  return FindContentDir(cliContentDir, Env("ZV_DATA"), ExecutableDir(argv0));
#endif
}

fs::path ContentRoot() {
  if (g_contentRoot) return *g_contentRoot;
  try {
    return ResolveContentDir(std::nullopt);
  } catch (const std::runtime_error&) {
    return {};
  }
}

// nullopt brings back the search, but an empty path counts as set and ContentRoot then returns it.
void SetContentRoot(std::optional<fs::path> root) { g_contentRoot = std::move(root); }

}  // namespace zv
