// The tags the game puts on scene objects and tests for, in one place.
//
//   tag      on                                           tested by
//   Player   the player's car (its root)                  checkpoints, finish line, car contacts, the
//                                                         autopilot, the desktop's views; the driving
//                                                         camera follows it when given no target
//   AICar    every AI car (its root)                      finish line, car contacts, trial probes
//   NOS      every boost pickup (trigger box on the road) the player's car (boost), its sound (chime)
// Everything else keeps the engine's default tag, "Untagged".
#pragma once

#include <string_view>

namespace zv::tags {

inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kAiCar = "AICar";
inline constexpr std::string_view kBoostPickup = "NOS";

}  // namespace zv::tags
