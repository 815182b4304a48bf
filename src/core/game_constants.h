// The run state the menu hands to the race scene and back.
// Lifetime: per run. Process-wide, starts at zero/false, survives scene loads, never saved.
#pragma once

#include "core/race_type.h"

namespace zv {

struct GameConstants {
  static inline RaceType raceType = RaceType::Race;  // race type of the next race
  static inline int currentMode = 0;                 // mode number last chosen in level selection
  static inline int currentLevel = 0;                // level to race, 0-based within its mode
  static inline int currentCar = 0;                  // index into the race scene's player cars
  static inline int TotalAi_Cars = 0;                // AI opponents in the next race
  static inline bool freeCam = false;                // true while the garage page is open

  // Back to the state of a fresh process (tests, autoplay runs).
  static void Reset() {
    raceType = RaceType::Race;
    currentMode = currentLevel = currentCar = TotalAi_Cars = 0;
    freeCam = false;
  }
};

}  // namespace zv
