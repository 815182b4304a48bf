// The names of the game's scenes, as content/scenes.cpp registers them (in build order) and as the
// components that load them, the headless runs and the autopilot ask for them.
//
//   build index  name       what it is
//   0            Boot       seeds the first run, then loads build index 1
//   1            Consent    asks for consent once, then loads Menu
//   2            Menu       the menu pages and the garage
//   3            GamePlay   the race
// ("GamePlay" is also the name of the race's analytics event: services/analytics_events.h, another
// contract that happens to read the same.)
#pragma once

#include <string_view>

namespace zv::scenes {

inline constexpr std::string_view kBoot = "Boot";
inline constexpr std::string_view kConsent = "Consent";
inline constexpr std::string_view kMenu = "Menu";
inline constexpr std::string_view kGamePlay = "GamePlay";

}  // namespace zv::scenes
