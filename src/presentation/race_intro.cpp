#include "presentation/race_intro.h"

#include "audio/sound_manager.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/vehicle/vehicle.h"
#include "race/game_manager.h"

namespace zv {

namespace {
void Cue(Effects e) {
  if (SoundManager* sm = SoundManager::instance) sm->PlayAudioClip(e);
}
void Show(const Ref<SceneObject>& o, bool on) {
  if (SceneObject* p = o.get()) p->SetActive(on);
}
}  // namespace

// ---------------------------------------------------------------- TimeLineScript

void TimeLineScript::Start() { Invoke(&TimeLineScript::SetTarget, 1.0f, "SetTarget"); }

void TimeLineScript::SetTarget() {
  GameManager* gm = GameManager::instance;
  SceneObject* car = gm ? gm->playerCar_inScene.get() : nullptr;
  log::Info("Intro: aiming the intro cameras at ", car ? car->name : std::string("(no player car)"));
  for (const Ref<VirtualCamera>* c : {&cam1, &cam2, &cam3})
    if (VirtualCamera* v = c->get()) v->lookAt = car;
}

void TimeLineScript::CountDown3() { Cue(Effects::Three); }
void TimeLineScript::CountDown2() { Cue(Effects::Two); }
void TimeLineScript::CountDown1() { Cue(Effects::One); }
void TimeLineScript::CountDownGo() { Cue(Effects::Go); }

void TimeLineScript::Go() {
  GameManager* gm = GameManager::instance;
  SceneObject* car = gm ? gm->playerCar_inScene.get() : nullptr;
  VehicleCamera* driving = VehicleCamera::instance;
  if (driving) {
    // The driving camera follows the player's car unless the scene pointed it elsewhere.
    if (!driving->target) driving->target = car;
    driving->gameObject().SetActive(true);
  }
  Show(cam, false);
  if (!gm) {
    log::Error("Intro: Go without a race controller");
    return;
  }
  if (car)
    if (auto* vc = car->GetComponent<VehicleController>(); vc && driving) vc->TakeCameraDistance(driving->distance);
  gm->isGameStarted = true;
  gm->isGameOver = false;
  gm->StartGame();
  Show(obj, false);
}

// ---------------------------------------------------------------- _3DText

void _3DText::Start() { StartCoroutine(Sequence()); }

Routine _3DText::Sequence() {
  co_await WaitSeconds{waitTime1};
  Show(text1, true);
  co_await WaitSeconds{waitTime2};
  Show(text1, false);
  Show(text2, true);
  co_await WaitSeconds{waitTime3};
  Show(text1, false);
  Show(text2, false);
  Show(text3, true);
  co_await WaitSeconds{kLastStepSeconds};
  Show(text3, false);
}

// ---------------------------------------------------------------- DisableScript

void DisableScript::OnEnable() {
  anim = gameObject().GetComponent<Animation>();
  if (!anim) log::Error("DisableScript on ", gameObject().name, ": no Animation on the object; hiding it");
  Check();
}

void DisableScript::OnDisable() { CancelInvoke("Check"); }

void DisableScript::Check() {
  if (anim && anim->isPlaying()) {
    Invoke(&DisableScript::Check, kCheckEverySeconds, "Check");
    return;
  }
  gameObject().SetActive(false);
}

// ---------------------------------------------------------------- IntroRig

void IntroRig::LateUpdate() {
  if (placed) return;
  GameManager* gm = GameManager::instance;
  SceneObject* car = gm ? gm->playerCar_inScene.get() : nullptr;
  if (!car) return;
  gameObject().SetPositionAndRotation(car->position(), car->rotation());
  placed = true;
}

}  // namespace zv
