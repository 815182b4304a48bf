// Data assets: JSON files looked up by name under one root directory.
//
//   Assets::SetRoot(dataDir / "assets");
//   std::optional<AdIds> ids = Assets::Load<AdIds>("Ad ids");   // reads "<root>/Ad ids.json"
//
// Every asset file is a JSON object whose "type" field names its kind, so a file put in the wrong place
// is refused instead of half-read. Anything that goes wrong reads as none: a missing file silently, an
// unreadable, invalid or mistyped one with a warning naming the file. Names are plain file names (spaces
// are fine); a name with '/', '\' or ".." never leaves the root and reads as none.
//
// A loadable type T provides `static constexpr std::string_view kAssetType` and an nlohmann `from_json`.
#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace zv {

class Assets {
 public:
  static void SetRoot(const std::filesystem::path& dir);
  static const std::filesystem::path& Root();

  // The file an asset name maps to, or none for a name that would leave the root.
  static std::optional<std::filesystem::path> FileFor(std::string_view name);

  // The asset's JSON object, when it exists, parses, and has "type": type.
  static std::optional<nlohmann::json> LoadJson(std::string_view name, std::string_view type);

  template <class T>
  static std::optional<T> Load(std::string_view name) {
    std::optional<nlohmann::json> json = LoadJson(name, T::kAssetType);
    if (!json) return std::nullopt;
    try {
      return json->template get<T>();
    } catch (const std::exception& e) {
      log::Warn("asset ", FileFor(name)->string(), ": ", e.what());
      return std::nullopt;
    }
  }
};

}  // namespace zv
