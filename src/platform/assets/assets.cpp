/*
 * Maps an asset name to a .json path under one shared root and reads that file into a JSON object
 * of the expected type. LoadJson resolves the name through FileFor, then returns early at each
 * failed check, so the caller gets a checked object or none. The root is shared without a lock and
 * is empty until SetRoot, so set it before loading and not while other threads load.
 */
#include "platform/assets/assets.h"

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace zv {
namespace {

std::filesystem::path& RootRef() {
  static std::filesystem::path root;
  return root;
}

}  // namespace

void Assets::SetRoot(const std::filesystem::path& dir) { RootRef() = dir; }

const std::filesystem::path& Assets::Root() { return RootRef(); }

std::optional<std::filesystem::path> Assets::FileFor(std::string_view name) {
  // The explicit length of 3 keeps the NUL in the set of refused characters. Two dots are refused
  // anywhere, even in "a..b".
  if (name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      name.find("..") != std::string_view::npos) {
    return std::nullopt;
  }
  return RootRef() / (std::string(name) + ".json");
}

std::optional<nlohmann::json> Assets::LoadJson(std::string_view name, std::string_view type) {
  const std::optional<std::filesystem::path> file = FileFor(name);
  if (!file) {
    log::Warn("asset name \"", name, "\" is not a plain name; not loading it");
    return std::nullopt;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*file, ec)) return std::nullopt;

  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    log::Warn("asset ", file->string(), ": cannot be read");
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();

  nlohmann::json json;
  try {
    json = nlohmann::json::parse(std::move(text).str());
  } catch (const nlohmann::json::exception& e) {
    log::Warn("asset ", file->string(), ": invalid JSON: ", e.what());
    return std::nullopt;
  }
  if (!json.is_object()) {
    log::Warn("asset ", file->string(), ": expected a JSON object with \"type\": \"", type, "\"");
    return std::nullopt;
  }
  const auto it = json.find("type");
  // The string test must precede get_ref, which throws on a value of another type.
  if (it == json.end() || !it->is_string() || it->get_ref<const std::string&>() != type) {
    log::Warn("asset ", file->string(), ": type is ", it == json.end() ? std::string("missing") : it->dump(),
              ", expected \"", type, "\"");
    return std::nullopt;
  }
  return json;
}

}  // namespace zv
