/*
 * Drives the showroom: puts one car on the spot, fills its labels and bars, and sells it for cash.
 * Stepping through the fleet changes currentCar, then ShowCar redraws the screen and SelectCar
 * records the choice in the store and in GameConstants. Ownership is one store key per car, so a
 * purchase shows up in the next Owned call. Update runs alongside, refreshing the cash and taking
 * the selection back to an owned car once browsing ends.
 */
#include "frontend/garage.h"

#include <algorithm>

#include "audio/sound_manager.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "frontend/frontend_cues.h"
#include "frontend/menu.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "race/player_script.h"

namespace zv {

namespace {
constexpr float kNotEnoughSeconds = 1.0f;


void SetFill(const Ref<Image>& img, float v) {
  if (Image* i = img.get()) i->fillAmount = v;
}
}  // namespace

bool CarSelection::Owned(int car) const { return keys::IsSet(keys::CarKey(car)); }

void CarSelection::Start() {
  // The signed count lets an empty fleet skip both branches below, and the search for an owned car
  // then starts at -1 and does not run.
  const int count = static_cast<int>(vehicle.size());
  currentCar = keys::Read(keys::kSelectedCar);
  if (count > 0 && (currentCar < 0 || currentCar >= count)) {
    // A damaged store: show (and race) the first car rather than a car that does not exist.
    log::Warn("garage: saved car ", currentCar, " is not in the fleet of ", count, "; showing car 0");
    currentCar = 0;
    ShowCar(currentCar);
    SelectCar();
  } else if (count > 0) {
    ShowCar(currentCar);
  }
  lastOwnedCar = 0;
  // Searches downwards from the saved car: with car 3 saved and only 0 and 2 owned, the result is
  // 2. If none is found it stays 0, which is why Update tests Owned(lastOwnedCar) before falling
  // back to it.
  for (int c = std::min(currentCar, count - 1); c >= 0; --c)
    if (Owned(c)) {
      lastOwnedCar = c;
      break;
    }
}

void CarSelection::Update() {
  cash = keys::Read(keys::kCash);
  if (TextLabel* t = _cash.get()) t->text = std::to_string(cash);
  if (Owned(currentCar)) lastOwnedCar = currentCar;
  // Browsing shows any car, but a car only races once it is bought: out of the garage, the selection
  // goes back to the last owned car on show.
  if (!GameConstants::freeCam && !Owned(currentCar) && Owned(lastOwnedCar) && !vehicle.empty()) {
    currentCar = lastOwnedCar;
    ShowCar(currentCar);
    SelectCar();
  }
}

// Set currentCar to carIndx before calling: the price and the buy button are worked out from
// currentCar, the rest from carIndx.
void CarSelection::ShowCar(int carIndx) {
  const int count = static_cast<int>(vehicle.size());
  if (carIndx < 0 || carIndx >= count) return;
  for (auto& v : vehicle)
    if (PlayerScript* p = v.get()) p->gameObject().SetActive(false);
  PlayerScript* shown = vehicle[static_cast<std::size_t>(carIndx)].get();
  if (!shown) return;
  if (SceneObject* spot = carPos.get()) shown->gameObject().SetPositionAndRotation(spot->position(), spot->rotation());
  shown->gameObject().SetActive(true);

  UpdateCarPrice();
  UpdateInfo(shown);
  SetCars();

  if (carIndx == count - 1) {
    if (Button* b = nextbutton.get()) b->interactable = false;
  } else if (carIndx != 0) {
    if (Button* b = nextbutton.get()) b->interactable = true;
    if (Button* b = previousbutton.get()) b->interactable = true;
  } else {
    if (Button* b = previousbutton.get()) b->interactable = false;
  }

  // These four ratings go to the bars unscaled, unlike the three in UpdateInfo, which are divided
  // by a maximum.
  SetFill(CarSpeed, shown->carspeed);
  SetFill(power, shown->power);
  SetFill(handling, shown->handling);
  SetFill(nitro, shown->nitro);
  if (TextLabel* n = carName.get())
    n->text = carIndx < static_cast<int>(carNames.size()) ? carNames[static_cast<std::size_t>(carIndx)] : "";
}

void CarSelection::NextCar() {
  // Returns before the cue, so a press on the last car is silent and writes nothing.
  if (currentCar >= static_cast<int>(vehicle.size()) - 1) return;
  PlayCue(Effects::NextCar);
  ++currentCar;
  ShowCar(currentCar);
  SelectCar();
}

void CarSelection::PrevCar() {
  if (currentCar < 1) return;
  PlayCue(Effects::NextCar);
  --currentCar;
  ShowCar(currentCar);
  SelectCar();
}

void CarSelection::SelectCar() {
  keys::Write(keys::kSelectedCar, currentCar);
  GameConstants::currentCar = currentCar;
}

void CarSelection::UpdateCarPrice() {
  PlayerScript* car = currentCar >= 0 && currentCar < static_cast<int>(vehicle.size())
                          ? vehicle[static_cast<std::size_t>(currentCar)].get()
                          : nullptr;
  carPrice = car ? std::to_string(car->price) : std::string();
  if (TextLabel* t = priceText.get()) t->text = carPrice;
}

void CarSelection::UpdateInfo(PlayerScript* car) {
  if (!car) return;
  // The cast keeps the division in floating point: a speed of 250 against a maxSpeed of 500 fills
  // half the bar.
  SetFill(totalSpeed, car->speed / static_cast<float>(maxSpeed));
  SetFill(braking, car->brake / static_cast<float>(maxbrake));
  SetFill(engineTorque, car->maxEngineTorque / static_cast<float>(maxtorque));
}

void CarSelection::SetCars() {
  if (Owned(currentCar)) {
    SetShown(purchase_Button, false);
    SetShown(priceTag, false);
  } else {
    SetShown(priceTag, true);
    SetShown(purchase_Button, true);
  }
}

void CarSelection::PurchaseCar() {
  PlayerScript* car = currentCar >= 0 && currentCar < static_cast<int>(vehicle.size())
                          ? vehicle[static_cast<std::size_t>(currentCar)].get()
                          : nullptr;
  if (!car) return;
  const int menuCash = Menu::instance ? Menu::instance->cash : keys::Read(keys::kCash);
  // Cash equal to the price is enough.
  if (menuCash >= car->price) {
    keys::AddCash(-car->price);
    SetShown(congragulation_Panel, true);
    // Must be written before SetCars, which reads this key to hide the price tag and buy button.
    keys::Write(keys::CarKey(currentCar), 1);
    SetCars();
    PlayCue(Effects::Purchased);
    return;
  }
  if (TextLabel* t = notEnough.get()) t->gameObject().SetActive(true);
  Invoke(&CarSelection::NotEnoughOff, kNotEnoughSeconds, "NotEnoughOff");
  log::Info("NoMoney");
}

void CarSelection::NotEnoughOff() {
  if (TextLabel* t = notEnough.get()) t->gameObject().SetActive(false);
}

void CarSelection::Play() { SceneManager::LoadScene(scenes::kGamePlay); }

}  // namespace zv
