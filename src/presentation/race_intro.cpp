/*
 * Runs the opening of a race: poses the camera shots around the player's car, plays the countdown
 * cues, shows the words and lamps, then starts the race. The player's car is reached through
 * GameManager::instance and may not exist at first, so SetTarget is delayed and IntroRig tries
 * again on each LateUpdate until it finds one. IntroRig collects the barriers with
 * ActiveWallSegments and passes each shot through ClearOfWalls. TimeLineScript::Go ends the
 * sequence by changing cameras before it calls StartGame.
 */
#include "presentation/race_intro.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_manager.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/vehicle/physics.h"
#include "platform/vehicle/vehicle.h"
#include "race/game_manager.h"

namespace zv {

namespace {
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

void TimeLineScript::CountDown3() { PlayCue(Effects::Three); }
void TimeLineScript::CountDown2() { PlayCue(Effects::Two); }
void TimeLineScript::CountDown1() { PlayCue(Effects::One); }
void TimeLineScript::CountDownGo() { PlayCue(Effects::Go); }

// The cameras change over first, and this does not depend on the race controller. Without a
// controller the call stops after that: the race is not started and obj stays as it was.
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

void _3DText::Update() {
  GameManager* gm = GameManager::instance;
  bool covered = false;
  if (gm)
    for (const Ref<SceneObject>* p : {&gm->pause_UI, &gm->settings_UI, &gm->levelComplete_UI, &gm->levelFail_UI})
      if (const SceneObject* panel = p->get(); panel && panel->activeInHierarchy()) covered = true;
  // Only the label is switched, never the object's active state, which belongs to Sequence. The
  // sequence can therefore move on to another word behind a panel, and the right one appears when
  // the panel closes.
  for (const Ref<SceneObject>* t : {&text1, &text2, &text3})
    if (SceneObject* o = t->get())
      if (auto* label = o->GetComponent<TextLabel>(); label && label->enabled() == covered) label->SetEnabled(!covered);
}

// ---------------------------------------------------------------- DisableScript

void DisableScript::OnEnable() {
  anim = gameObject().GetComponent<Animation>();
  if (!anim) log::Error("DisableScript on ", gameObject().name, ": no Animation on the object; hiding it");
  Check();
}

void DisableScript::OnDisable() { CancelInvoke("Check"); }

// An object without an Animation falls straight through to being hidden, so OnEnable's call here
// can deactivate the object at once.
void DisableScript::Check() {
  if (anim && anim->isPlaying()) {
    Invoke(&DisableScript::Check, kCheckEverySeconds, "Check");
    return;
  }
  gameObject().SetActive(false);
}

// ---------------------------------------------------------------- StartLights

void StartLights::Capture() {
  // Equal sizes mean the resting rects are already held. They must not be read again later,
  // because Apply writes scaled rects into the lamps and those would become the new resting size.
  if (rects_.size() == lamps.size()) return;
  rects_.clear();
  for (const Ref<Image>& l : lamps) rects_.push_back(l ? l->rect : UiRect{});
  // A huge age puts each lamp past its pop, so none starts out enlarged.
  since_.assign(lamps.size(), 1e6f);
  if (backing) backingAlpha_ = backing->color.a;
}

void StartLights::Light(int n) {
  Capture();
  // Starts at the lamps already lit, so a repeated or lower n restarts no pop. If Light(3) comes
  // straight after Light(1), lamps 1 and 2 by index both pop together.
  for (int i = lit; i < n && i < static_cast<int>(since_.size()); ++i) since_[static_cast<std::size_t>(i)] = 0;
  lit = std::max(lit, n);
  Apply();
}

void StartLights::Go() {
  Capture();
  go = true;
  sinceGo_ = 0;
  // Every lamp changes colour at Go, so all of them pop again, including any that never lit red.
  for (float& s : since_) s = 0;
  Apply();
}

void StartLights::Update() {
  Capture();
  const float dt = Time::deltaTime();
  for (float& s : since_) s += dt;
  if (go) sinceGo_ += dt;
  Apply();
  if (go && sinceGo_ >= fadeAfter + fadeSeconds) gameObject().SetActive(false);
}

void StartLights::Apply() {
  // With fadeAfter 1 and fadeSeconds 0.5, the fade is 0.5 at 1.25 s after Go and 0 at 1.5 s, when
  // Update switches the object off.
  const float fade =
      go && sinceGo_ > fadeAfter ? std::clamp(1.0f - (sinceGo_ - fadeAfter) / std::max(fadeSeconds, 1e-3f), 0.0f, 1.0f)
                                 : 1.0f;
  for (std::size_t i = 0; i < lamps.size() && i < rects_.size(); ++i) {
    Image* l = lamps[i].get();
    if (!l) continue;
    const bool on = go || static_cast<int>(i) < lit;
    Color c = go ? green : (on ? red : off);
    c.a *= fade;
    l->color = c;
    // A lamp that has just changed lands from larger.
    const float t = on && popSeconds > 0 ? std::clamp(since_[i] / popSeconds, 0.0f, 1.0f) : 1.0f;
    // The extra size shrinks with the square of the time left: at popScale 1.45 a lamp starts at
    // 1.45, is at 1.11 halfway through the pop and ends at 1.
    const float k = 1.0f + (popScale - 1.0f) * (1.0f - t) * (1.0f - t);
    const UiRect& r = rects_[i];
    const Vec2 mid = (r.offsetMin + r.offsetMax) * 0.5f;
    l->rect = UiRect{r.anchorMin, r.anchorMax, mid + (r.offsetMin - mid) * k, mid + (r.offsetMax - mid) * k};
  }
  if (Image* b = backing.get()) b->color.a = backingAlpha_ * fade;
}

// ---------------------------------------------------------------- IntroRig

std::vector<WallSegment> ActiveWallSegments(Engine& engine) {
  std::vector<WallSegment> out;
  for (ChainCollider* c : engine.FindObjectsOfType<ChainCollider>()) {
    if (!c->enabled() || c->points.size() < 2) continue;
    const SceneObject& o = c->gameObject();
    auto world = [&o](Vec2 p) {
      const Vec3 w = o.TransformPoint(Vec3(p.x, 0.0f, p.y));
      return Vec2(w.x, w.z);
    };
    const std::size_t n = c->points.size();
    // An open chain of 4 points gives 3 segments; a loop gives 4, the last running from point 3
    // back to point 0 through the modulo.
    for (std::size_t i = 0; i + 1 < n + (c->loop ? 1 : 0); ++i)
      out.push_back({world(c->points[i]), world(c->points[(i + 1) % n])});
  }
  return out;
}

// Works in x,z only, so a wall blocks the view whatever its height. The pull-in then scales the
// whole 3D offset, which lowers or raises the eye along the sight line as it nears the target.
Vec3 ClearOfWalls(Vec3 target, Vec3 eye, const std::vector<WallSegment>& walls, float margin) {
  const Vec2 from(target.x, target.z);
  Vec2 d(eye.x - target.x, eye.z - target.z);
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  if (length < 1e-4f) return eye;
  d /= length;
  // The sight line, reaching `margin` past the eye: a wall just behind the eye counts as in the way.
  const float reach = length + margin;
  // Starting at reach and accepting only smaller values leaves the nearest crossing, whatever
  // order the walls come in.
  float hit = reach;
  for (const WallSegment& w : walls) {
    const Vec2 e = w.b - w.a;
    // Solves from + d*t = w.a + e*u by cross products. Since d has unit length, t is in metres,
    // while u runs from 0 to 1 between the wall's ends.
    const float denom = d.x * e.y - d.y * e.x;
    if (std::abs(denom) < 1e-9f) continue;  // parallel
    const Vec2 q = w.a - from;
    const float t = (q.x * e.y - q.y * e.x) / denom;  // along the sight line
    const float u = (q.x * d.y - q.y * d.x) / denom;  // along the wall
    if (t >= 0.0f && t < hit && u >= 0.0f && u <= 1.0f) hit = t;
  }
  if (hit >= reach) return eye;
  // With the eye 6 m out, a margin of 1.2 and a wall at 4 m, the eye keeps 2.8 m of the 6. A wall
  // nearer than the margin clamps this to 0 and returns the target itself.
  const float keep = std::clamp(hit - margin, 0.0f, length) / length;
  return target + (eye - target) * keep;
}

void IntroRig::LateUpdate() {
  if (placed) return;
  GameManager* gm = GameManager::instance;
  SceneObject* car = gm ? gm->playerCar_inScene.get() : nullptr;
  if (!car) return;
  // The shots are children, so moving the rig carries them along; their world positions are read
  // only after this. The rig is placed once and does not follow the car afterwards.
  gameObject().SetPositionAndRotation(car->position(), car->rotation());
  placed = true;
  const std::vector<WallSegment> walls = ActiveWallSegments(Engine::Current());
  const Vec3 aim = car->position() + Vec3(0, kAimHeight, 0);
  for (std::size_t i = 0; i < gameObject().childCount(); ++i) {
    SceneObject* shot = gameObject().GetChild(i);
    if (!shot->GetComponent<VirtualCamera>()) continue;
    const Vec3 eye = shot->position();
    Vec3 clear = ClearOfWalls(aim, eye, walls, kWallMargin);
    // An exact comparison is enough, because ClearOfWalls returns the eye unchanged when nothing
    // is in the way.
    if (clear == eye) continue;
    // Pulled in far: the same shot from the car's other side may have the room this one lacks.
    Vec3 local = shot->localPosition;
    local.x = -local.x;
    const Vec3 mirrored = ClearOfWalls(aim, gameObject().TransformPoint(local), walls, kWallMargin);
    // The mirrored shot has been through the same wall test and wins only if it ends up farther
    // from the aim point; on a tie the authored side stays.
    if (glm::length(mirrored - aim) > glm::length(clear - aim)) clear = mirrored;
    // Hemmed in on both sides: look down on the car from above and behind, along the road.
    if (glm::length(clear - aim) < 2.5f) clear = aim + Vec3(0, 4.0f, 0) - car->forward() * 3.0f;
    log::Info("Intro: ", shot->name, " pulled in ", glm::length(eye - clear), " m, clear of a barrier");
    shot->SetPositionAndRotation(clear, LookRotation(aim - clear));
  }
}

}  // namespace zv
