/*
 * Links the driving-control choice and the hints already shown to a PrefsStore that the caller
 * owns. Use comes first: it sets the store and loads the saved scheme into MobileControlScheme.
 * Without a store, saving a scheme does nothing and hints are remembered for this run only.
 */
#include "platform/vehicle/vehicle_settings.h"

#include <string>

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

namespace {

struct State {
  PrefsStore* store = nullptr;
  bool hintShown[3] = {false, false, false};  // for the run, whatever the store says
};

State& S() {
  static State s;
  return s;
}

bool IsScheme(int x) { return x >= 0 && x <= 2; }

std::string HintKey(int scheme) { return VehicleSettings::kHintKeyPrefix + std::to_string(scheme); }

}  // namespace

void VehicleSettings::Use(PrefsStore* store) {
  S().store = store;
  if (!store || !store->HasKey(kSchemeKey)) return;
  const int saved = store->GetInt(kSchemeKey);
  if (IsScheme(saved)) {
    MobileControlScheme::Current() = static_cast<MobileControlScheme::Scheme>(saved);
  } else {
    log::Warn("vehicle settings: driving scheme " + std::to_string(saved) + " is not 0, 1 or 2; the wheel it is");
  }
}

PrefsStore* VehicleSettings::Store() { return S().store; }

void VehicleSettings::SaveScheme(int scheme) {
  if (IsScheme(scheme) && S().store) S().store->SetInt(kSchemeKey, scheme);
}

bool VehicleSettings::HintShown(int scheme) {
  // An unknown scheme counts as shown, which also keeps the array index within 0..2.
  if (!IsScheme(scheme)) return true;
  if (S().hintShown[scheme]) return true;
  return S().store && S().store->GetInt(HintKey(scheme)) == 1;
}

void VehicleSettings::MarkHintShown(int scheme) {
  if (!IsScheme(scheme)) return;
  S().hintShown[scheme] = true;
  if (S().store) S().store->SetInt(HintKey(scheme), 1);
}

void VehicleSettings::Reset() {
  // Drops the store pointer and the run's flags but erases nothing stored, so a hint saved as 1
  // counts as shown again after Use.
  S() = State{};
  MobileControlScheme::Current() = MobileControlScheme::SteeringWheel;
}

}  // namespace zv
