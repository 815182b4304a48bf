/*
 * Turns a JSON array of six clock times into seconds by level. The loader throws at the first
 * problem; the lookup calls it once, on first use, and keeps the result for the life of the
 * process, so later edits to the data file go unseen.
 */
#include "content/time_race.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace zv {

std::vector<float> LoadTimeRaceClocks(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(file.string() + ": not valid JSON (" + e.what() + ")");
  }
  if (!j.is_object() || !j.contains("clock_by_level")) throw std::runtime_error(file.string() + ": clock_by_level: missing");
  const auto& arr = j["clock_by_level"];
  if (!arr.is_array() || arr.size() != 6) throw std::runtime_error(file.string() + ": clock_by_level: needs 6 numbers");
  std::vector<float> out;
  for (std::size_t i = 0; i < arr.size(); ++i) {
    // The type test comes first because get<double> throws on a non-number, and that message would
    // name neither file nor entry.
    if (!arr[i].is_number() || arr[i].get<double>() < 5.0 || arr[i].get<double>() > 3600.0)
      throw std::runtime_error(file.string() + ": clock_by_level[" + std::to_string(i) + "]: seconds 5..3600 expected");
    out.push_back(arr[i].get<float>());
  }
  return out;
}

float TimeRaceClockForLevel(int level) {
  static constexpr float kFallback = 120.0f;
  static const std::vector<float> clocks = [] {
    try {
      return LoadTimeRaceClocks(std::filesystem::path(ZV_DATA_DIR) / "time_race.json");
    } catch (const std::exception& e) {
      log::Error("time race clocks: ", e.what(), "; every level gets ", kFallback, " s");
      return std::vector<float>{};
    }
  }();
  // A failed load left the vector empty, so this one test covers both a bad file and a level
  // outside 0..5.
  if (level < 0 || level >= static_cast<int>(clocks.size())) return kFallback;
  return clocks[static_cast<std::size_t>(level)];
}

}  // namespace zv
