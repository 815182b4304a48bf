// The garage: one car on show at a time with its price, three performance bars and four rating bars;
// next and previous step through the fleet, the buy button buys the car on show with cash. The car on
// show is the selected car ("SelectedCar", GameConstants::currentCar). Lifetime: per menu scene.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

class PlayerScript;

class CarSelection : public Component {
  ZV_COMPONENT(CarSelection)
 public:
  std::vector<Ref<PlayerScript>> vehicle;  // the showroom cars, index = car number
  Ref<SceneObject> carPos;                 // the showroom spot
  int currentCar = 0;
  int currentSelectedCar = 0;  // nothing reads it
  std::string carPrice;
  int cash = 0;
  Ref<TextLabel> _cash;
  Ref<TextLabel> priceText;
  Ref<Image> totalSpeed, braking, engineTorque;
  Ref<SceneObject> purchase_Button;
  Ref<SceneObject> priceTag;
  int maxSpeed = 500;
  int maxbrake = 80000;
  int maxtorque = 3000;
  Ref<Button> nextbutton, previousbutton;
  Ref<TextLabel> notEnough;
  Ref<SceneObject> buyVehiclePanel;  // nothing reads it
  Ref<SceneObject> congragulation_Panel;
  Ref<Image> CarSpeed, power, handling, nitro;
  // Also shown for the car on show (not part of the car's data component).
  Ref<TextLabel> carName;
  std::vector<std::string> carNames;

  void Start() override;
  void Update() override;

  // Buttons.
  void NextCar();
  void PrevCar();
  void PurchaseCar();
  void Play();
  void NotEnoughOff();

  void ShowCar(int carIndx);
  void SelectCar();
  void UpdateCarPrice();
  void UpdateInfo(PlayerScript* _playerScript);
  void SetCars();

  bool Owned(int car) const;
  int lastOwnedCar = 0;  // the last owned car on show: what the player races once the garage closes
};

}  // namespace zv
