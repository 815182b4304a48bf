// The race scene's standings and intro:
//   Levels/Level k/Rank Waypoints  gets a WaypointsManager (the progress line of that track)
//   Canvas/GamePlay UI/Standings   the standings panel at the left, under the minimap: RankManager and six
//                                  lines "Rank 1".."Rank 6" (hidden until the manager shows one per car)
//   3D Text (template)             the start label the spawner puts at the player's grid slot: _3DText
//                                  with "READY" (2.0 s), "SET" (4.0 s) and "GO!" (5.0 s, for 5.6 s)
//   Intro                          TimeLineScript and the intro TimelinePlayer; its child "Grid Shots"
//                                  (IntroRig) holds the three virtual cameras around the player's slot
//   Intro Camera                   the camera the intro renders through (CameraBrain)
//   GamePlay UI/Start Lights       three lamps (StartLights) that light red with the cues three, two and
//                                  one and all go green with Go, then fade
// The timeline: camera cuts at 0, 2.6 and 4.2 s; CountDown3 at 2.8 s, CountDown2 at 3.8, CountDown1 at
// 4.8, CountDownGo and Go at 5.8, each with its start light. The spawner has placed the cars long before:
// at the scene's first frame.
#include <string>

#include "content/gameplay_parts.h"
#include "content/race_hud.h"
#include "core/object_names.h"
#include "platform/camera/camera.h"
#include "platform/log/log.h"
#include "presentation/race_intro.h"
#include "presentation/screen_fade.h"
#include "race/game_manager.h"
#include "race/standings.h"

namespace zv {

namespace {

constexpr int kStandingsLines = 6;  // one per car of a full race (4 AI cars and the player) and a spare
constexpr float kLineHeight = 38.0f;

void BuildStandings(GamePlayBuild& b) {
  // Part of the driving screen, so the pause, settings, win and loss panels cover it with the rest.
  SceneObject* parent = b.gm.gamePlay_UI ? b.gm.gamePlay_UI.get() : b.canvas;
  if (!parent) {
    log::Error("race intro: no race canvas; the standings panel gets a canvas of its own");
    parent = b.scene.CreateObject("Standings Canvas");
  }
  SceneObject* panel = parent->CreateChild("Standings");
  auto* bg = panel->AddComponent<Image>();
  const float top = 340.0f, w = 240.0f, h = 16.0f + kLineHeight * kStandingsLines;
  bg->rect = UiRect{{0, 0}, {0, 0}, {24, top}, {24 + w, top + h}};
  bg->color = Color{0.05f, 0.05f, 0.08f, 0.55f};
  bg->raycastTarget = false;
  auto* ranks = panel->AddComponent<RankManager>();
  for (int i = 0; i < kStandingsLines; ++i) {
    const float y = 8.0f + kLineHeight * static_cast<float>(i);
    TextLabel* line = AddLabel(panel, "Rank " + std::to_string(i + 1),
                               UiRect{{0, 0}, {1, 0}, {14, y}, {-8, y + kLineHeight}}, "", 26);
    line->align = TextLabel::Align::Left;
    line->gameObject().SetActive(false);
    ranks->txtRanks.emplace_back(line);
  }
}

void BuildProgressLines(GamePlayBuild& b) {
  // Level objects that the race does not use have no track and need no line.
  int missing = 0;
  for (SceneObject* level : b.levels) {
    if (SceneObject* line = level->FindChild(names::kRankWaypoints))
      line->AddComponent<WaypointsManager>();
    else if (level->childCount() > 0)
      ++missing;
  }
  if (missing > 0)
    log::Warn("race intro: ", missing, " of ", b.levels.size(),
              " level objects have no \"Rank Waypoints\"; no standings on those");
}

void BuildStartLabel(GamePlayBuild& b) {
  SceneObject* label = b.gm._3dText.get();
  if (!label) {
    label = b.scene.CreateTemplate("3D Text");
    b.gm._3dText = label;
  }
  label->localPosition = Vec3(0);
  auto* seq = label->AddComponent<_3DText>();
  seq->waitTime1 = 2.8f;  // with the "three" cue
  seq->waitTime2 = 2.0f;  // "one"
  seq->waitTime3 = 1.0f;  // "go", then 5.6 s
  const char* words[] = {"READY", "SET", "GO!"};
  Ref<SceneObject>* slots[] = {&seq->text1, &seq->text2, &seq->text3};
  for (int i = 0; i < 3; ++i) {
    SceneObject* t = label->CreateChild("Text " + std::to_string(i + 1));
    t->localPosition = Vec3(0, 3.0f, 6.0f);  // above the road ahead of the player's car
    auto* text = t->AddComponent<TextLabel>();
    text->text = words[i];
    text->fontSize = 96;
    // Upper middle of the screen: clear of the pedals and buttons at the bottom, whatever its shape.
    text->rect = UiRect::At(0.5f, 0.27f, 640, 150);
    text->color = i == 2 ? Color{0.3f, 1.0f, 0.35f, 1} : Color{1.0f, 0.85f, 0.1f, 1};
    // Each word lands big and shrinks into place; "GO!" clears the view a second after the start.
    auto* pop = t->AddComponent<CountdownPop>();
    if (i == 2) pop->fadeOutAfter = 1.1f;
    t->SetActive(false);
    *slots[i] = t;
  }
}

// The start lights at the top middle of the race screen, part of the driving screen (the pause and
// settings panels cover them with the rest): three lamps in a dark box.
StartLights* BuildStartLights(GamePlayBuild& b) {
  SceneObject* parent = b.gm.gamePlay_UI ? b.gm.gamePlay_UI.get() : b.canvas;
  if (!parent) return nullptr;
  SceneObject* row = parent->CreateChild("Start Lights");
  auto* box = row->AddComponent<Image>();
  box->rect = UiRect::At(0.5f, 0.1f, 280, 96);
  box->sprite = "panel";
  box->color = Color{0.04f, 0.045f, 0.06f, 0.85f};
  box->raycastTarget = false;
  auto* lights = row->AddComponent<StartLights>();
  lights->backing = box;
  for (int i = 0; i < 3; ++i) {
    auto* lamp = row->CreateChild("Lamp " + std::to_string(i + 1))->AddComponent<Image>();
    const float dx = static_cast<float>(i - 1) * 84.0f;
    lamp->rect = UiRect{{0.5f, 0.5f}, {0.5f, 0.5f}, {dx - 32, -32}, {dx + 32, 32}};
    lamp->sprite = "round";
    lamp->color = lights->off;
    lamp->raycastTarget = false;
    lights->lamps.emplace_back(lamp);
  }
  return lights;
}

void BuildIntro(GamePlayBuild& b) {
  SceneObject* intro = b.scene.CreateObject("Intro");
  auto* tl = intro->AddComponent<TimeLineScript>();

  // The shots, relative to the player's grid slot (the rig moves there once the car exists).
  SceneObject* rig = intro->CreateChild("Grid Shots");
  rig->AddComponent<IntroRig>();
  struct Shot {
    const char* name;
    Vec3 at;
  };
  const Shot shots[] = {{"Intro Cam 1", {-4.5f, 1.3f, 8.0f}},   // low, ahead and to the left
                        {"Intro Cam 2", {7.0f, 2.2f, 0.5f}},    // beside the car, right
                        {"Intro Cam 3", {0.0f, 4.5f, -11.0f}}}; // high behind, the grid ahead
  VirtualCamera* cams[3];
  for (int i = 0; i < 3; ++i) {
    SceneObject* o = rig->CreateChild(shots[i].name);
    o->localPosition = shots[i].at;
    o->localRotation = LookRotation(Vec3(0, 0.8f, 0) - shots[i].at);
    cams[i] = o->AddComponent<VirtualCamera>();
    cams[i]->priority = i == 0 ? 12 : 10;
  }
  tl->cam1 = cams[0];
  tl->cam2 = cams[1];
  tl->cam3 = cams[2];
  tl->obj = intro;

  SceneObject* camObj = b.scene.CreateObject("Intro Camera");
  auto* camera = camObj->AddComponent<Camera>();
  camera->priority = 5;  // below the driving camera once that is enabled
  camObj->AddComponent<CameraBrain>();
  tl->cam = camObj;

  auto* timeline = intro->AddComponent<TimelinePlayer>();
  const Ref<TimeLineScript> t = tl;
  // A cut raises the next shot above the ones before it.
  auto cut = [](VirtualCamera* to, int priority) {
    const Ref<VirtualCamera> v = to;
    return [v, priority] {
      if (v) v->priority = priority;
    };
  };
  auto call = [t](void (TimeLineScript::*op)()) {
    return [t, op] {
      if (TimeLineScript* s = t.get()) (s->*op)();
    };
  };
  // The start lights light with the countdown's cues and go green with Go.
  const Ref<StartLights> lights = BuildStartLights(b);
  auto light = [lights](int n) {
    return [lights, n] {
      if (StartLights* l = lights.get()) n > 0 ? l->Light(n) : l->Go();
    };
  };
  timeline->cues = {
      // Go comes with the race controller's switch to the driving camera at 5.8 s, so the view never
      // falls between the intro camera and the driving one.
      {2.6f, "Shot 2", cut(cams[1], 13)},
      {2.8f, "CountDown3", call(&TimeLineScript::CountDown3)},
      {3.8f, "CountDown2", call(&TimeLineScript::CountDown2)},
      {4.2f, "Shot 3", cut(cams[2], 14)},
      {4.8f, "CountDown1", call(&TimeLineScript::CountDown1)},
      {5.8f, "CountDownGo", call(&TimeLineScript::CountDownGo)},
      {5.8f, "Go", call(&TimeLineScript::Go)},
      {2.8f, "Light 1", light(1)},
      {3.8f, "Light 2", light(2)},
      {4.8f, "Light 3", light(3)},
      {5.8f, "Lights Go", light(0)},
  };
}

}  // namespace

void BuildRaceIntro(GamePlayBuild& b) {
  BuildProgressLines(b);
  BuildStandings(b);
  BuildStartLabel(b);
  BuildIntro(b);
}

}  // namespace zv
