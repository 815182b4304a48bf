/*
 * Builds a parameter key from the mode and the race event and sends it with the level as its
 * value.
 */
#include "services/analytics_events.h"

#include <string>

#include "platform/analytics/analytics.h"

namespace zv {

namespace {
constexpr const char* kEventName = "GamePlay";

const char* Suffix(RaceEvent what) {
  switch (what) {
    case RaceEvent::Start: return "Start";
    case RaceEvent::Complete: return "Complete";
    case RaceEvent::Failed: return "Failed";
  }
  return "";
}
}  // namespace

bool SendRaceEvent(RaceEvent what, int mode, int level) {
  if (mode < 0 || mode > 3) return false;
  // Mode 2 with Complete at level 4 sends M2_LevelComplete = 4.
  const std::string key = "M" + std::to_string(mode) + "_Level" + Suffix(what);
  Analytics::CustomEvent(kEventName, AnalyticsParams{{key, level}});
  return true;
}

}  // namespace zv
