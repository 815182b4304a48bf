// A small physics scene for the vehicle package's tests: one PhysicsWorld, cars and walls made on demand.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle.h"

namespace zv::test {

// Records every trigger entry of its object as the other object's tag.
class TriggerLog : public Component {
  ZV_COMPONENT(TriggerLog)
 public:
  std::vector<std::string> tags;
  std::function<void(SceneObject&)> onEnter;
  void OnTriggerEnter(SceneObject& other) override {
    tags.push_back(other.tag);
    if (onEnter) onEnter(other);
  }
};

struct VehicleRig {
  Engine engine;
  Scene* scene = nullptr;
  PhysicsWorld* world = nullptr;

  VehicleRig() {
    const int idx = engine.RegisterScene("Rig", [](Scene& s) { s.CreateObject("Physics")->AddComponent<PhysicsWorld>(); });
    engine.LoadSceneNow(idx);
    scene = engine.activeScene();
    world = PhysicsWorld::Of(scene);
  }

  // A car (body and controller, no driver) at a pose, with control.
  VehicleController* Car(Vec3 p, float heading = 0, const std::string& tag = "Player") {
    SceneObject* o = scene->CreateObject("Car " + std::to_string(++cars_));
    o->tag = tag;
    o->SetPositionAndRotation(p, EulerDeg(0, heading));
    o->AddComponent<CarBody>();
    auto* vc = o->AddComponent<VehicleController>();
    vc->canControl = true;
    return vc;
  }

  // A static box (a wall, or a trigger volume) at a pose.
  BoxCollider* Box(const std::string& name, Vec3 p, Vec3 size, bool trigger, float heading = 0) {
    SceneObject* o = scene->CreateObject(name);
    o->SetPositionAndRotation(p, EulerDeg(0, heading));
    auto* b = o->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return b;
  }

  // Whole fixed steps: one per frame.
  void Seconds(float s) { engine.RunSeconds(s, engine.fixedDeltaTime()); }
  void Steps(int n) { engine.RunFrames(n, engine.fixedDeltaTime()); }

 private:
  int cars_ = 0;
};

}  // namespace zv::test
