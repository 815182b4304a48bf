/*
 * Turns the player car's boost and hits into a wider field of view and a fading camera shake.
 * Update gathers the inputs from the live race view and passes them to Advance, which does the
 * easing; without a started race it passes no boost and no hit, so both effects settle back.
 */
#include "presentation/race_camera_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "presentation/car_effects.h"
#include "race/race_view.h"

namespace zv {

void RaceCameraEffects::Advance(bool boosting, float newHit, float dt) {
  State& s = st_;
  Camera* cam = camera.get();
  if (!s.started) {
    s.started = true;
    s.baseFov = s.fov = cam ? cam->fieldOfView : 60.0f;
  }
  if (!(dt > 0.0f)) return;
  s.clock += dt;
  // The view opens quickly as the boost kicks in and closes more gently after it.
  const float want = s.baseFov + (boosting ? boostWidening : 0.0f);
  const float rate = want > s.fov ? 5.0f : 2.5f;
  s.fov += (want - s.fov) * (1.0f - std::exp(-rate * dt));
  if (cam) cam->fieldOfView = s.fov;

  // With hardHit at 4, a hit of 4 gives 0.33 and one of 12 or more gives 1. The max keeps a weaker
  // hit from cutting a stronger shake short.
  if (newHit >= hardHit) s.shake = std::max(s.shake, std::clamp(newHit / (3.0f * hardHit), 0.3f, 1.0f));
  s.shake *= std::exp(-5.0f * dt);
  if (s.shake < 0.01f) s.shake = 0.0f;
  if (VehicleCamera* c = chase.get()) {
    const float a = s.shake * shakeMetres, t = s.clock;
    c->shake = a * Vec3(std::sin(t * 47.0f) * 0.8f + std::sin(t * 91.0f) * 0.2f,
                        std::sin(t * 53.0f + 1.3f) * 0.7f + std::sin(t * 83.0f) * 0.3f, std::sin(t * 41.0f + 2.1f) * 0.5f);
  }
}

void RaceCameraEffects::Update() {
  const RaceView* view = LiveRaceView();
  const SceneObject* player = view && view->started ? view->player : nullptr;
  const VehicleController* vc = player ? player->GetComponent<VehicleController>() : nullptr;
  const CarEffects* fx = player && player->childCount() ? player->GetChild(0)->GetComponent<CarEffects>() : nullptr;
  float hit = 0.0f;
  if (fx) {
    // A newly watched car's count is adopted as it stands, so its earlier hits do not shake the
    // view.
    if (st_.car != fx) {
      st_.car = fx;
      st_.hitsSeen = fx->hits();
    }
    if (fx->hits() != st_.hitsSeen) {
      st_.hitsSeen = fx->hits();
      hit = fx->lastHit();
    }
  }
  Advance(vc && vc->boosting, hit, Time::deltaTime());
}

}  // namespace zv
