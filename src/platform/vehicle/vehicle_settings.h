// The vehicle package's own settings, kept between runs in a store of their own, apart from the game's
// saved progress: the driving-control scheme last chosen (MobileControlScheme) and the schemes whose
// first-race hint (TouchControls) has been shown.
//
// Lifetime: saved once the app hands over a store (Use), in the file kFileName of the data directory;
// until then, and after Use(nullptr), for the run only. A stored value that makes no sense (a scheme
// other than 0, 1 or 2) is ignored, and the wheel stays.
//
// Threads: game thread only.
#pragma once

namespace zv {

class PrefsStore;

struct VehicleSettings {
  static constexpr const char* kFileName = "vehicle.db";
  static constexpr const char* kSchemeKey = "ControlScheme";
  // "SchemeHintShown" + scheme, for example "SchemeHintShown0": 1 once that scheme's hint was shown.
  static constexpr const char* kHintKeyPrefix = "SchemeHintShown";

  // Keeps the settings in `store` from now on and makes its saved scheme the current one; nullptr keeps
  // them for the run only.
  static void Use(PrefsStore* store);
  static PrefsStore* Store();

  // MobileControlScheme::Set saves its choice here.
  static void SaveScheme(int scheme);
  static bool HintShown(int scheme);
  static void MarkHintShown(int scheme);

  // Back to a fresh run: no store, no hint shown, the wheel (tests).
  static void Reset();
};

}  // namespace zv
