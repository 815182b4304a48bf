#include "platform/paths.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace zv {
namespace {

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::filesystem::path ChooseDataDir(const std::optional<std::string>& cliDataDir) {
  namespace fs = std::filesystem;
  if (cliDataDir && !cliDataDir->empty()) return fs::path(*cliDataDir);
  if (auto xdg = Env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / "zorvanta";
  }
  if (auto home = Env("HOME")) return fs::path(*home) / ".local" / "share" / "zorvanta";
  throw std::runtime_error(
      "no data directory: pass --data-dir DIR, or set XDG_DATA_HOME or HOME");
}

}  // namespace

std::filesystem::path ResolveDataDir(std::optional<std::string> cliDataDir) {
  namespace fs = std::filesystem;
  const fs::path dir = ChooseDataDir(cliDataDir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    throw std::runtime_error("cannot create data directory " + dir.string() + ": " + ec.message());
  }
  if (!fs::is_directory(dir, ec)) {
    throw std::runtime_error("data directory " + dir.string() + " exists but is not a directory");
  }
  return dir;
}

}  // namespace zv
