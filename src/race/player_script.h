// The game's own component on every car template: tuning, boost reserve, speed effect, pickups and the
// collision cue; `position` holds the player's live place.
#pragma once

#include "platform/engine/scene.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

class PlayerScript : public Component {
  ZV_COMPONENT(PlayerScript)
 public:
  Ref<SceneObject> speedParticle;
  Ref<VehicleController> vekta;
  float speed = 220;
  float maxEngineTorque = 600;
  float maxEngineTorqueAtRpm = 4500;
  float brake = 3000;
  int position = 0;
  bool AI = false;
  int price = 0;
  float carspeed = 0, power = 0, handling = 0, nitro = 0;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(SceneObject& other) override;
  // This car touched another car (a solid contact, not a trigger): the collision cue when the player's
  // car touches an AI car.
  void OnCarContact(SceneObject& other);
  void SetValues();
};

}  // namespace zv
