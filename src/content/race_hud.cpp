#include "content/race_hud.h"

#include "audio/sound_manager.h"
#include "content/ui_kit.h"
#include "core/object_names.h"
#include "presentation/control_scheme_choice.h"
#include "platform/vehicle/touch_controls.h"
#include "platform/vehicle/vehicle.h"
#include "race/game_manager.h"
#include "race/race_readouts.h"

namespace zv {

namespace {

constexpr Color kYellow = kTitleYellow;
constexpr Color kNosOrange{1.0f, 0.45f, 0.05f, 1.0f};

void AddTitle(SceneObject* panel, std::string text) {
  AddLabel(panel, "Title", UiRect::At(0.5f, 0.16f, 900, 90), std::move(text), 64);
}

constexpr Color kPadColor{0.12f, 0.14f, 0.2f, 0.55f};
constexpr Color kGasColor{0.1f, 0.55f, 0.2f, 0.6f};
constexpr Color kBrakeColor{0.65f, 0.12f, 0.1f, 0.6f};

// A hold pad: a rounded translucent box with its caption.
TouchPad* AddPad(SceneObject* parent, std::string name, const UiRect& rect, TouchPad::Role role, std::string caption,
                 Color color = kPadColor) {
  SceneObject* o = parent->CreateChild(std::move(name));
  auto* img = o->AddComponent<Image>();
  img->rect = rect;
  img->sprite = "button";
  img->color = color;
  auto* pad = o->AddComponent<TouchPad>();
  pad->role = role;
  TextLabel* text = AddLabel(o, "Text", UiRect::Fill(), std::move(caption), kButtonText);
  text->raycastTarget = false;
  return pad;
}

// The right thumb's pedals: the gas at the bottom, left of the boost button, the brake above it. The
// left thumb's controls sit right of the standings panel; both clusters leave the middle free from
// 4:3 to 21:9.
void AddPedals(SceneObject* group) {
  AddPad(group, "Gas", Corner(1, 1, 270, 30, 140, 200), TouchPad::Role::Gas, "GAS", kGasColor)->latchOnTap = true;
  AddPad(group, "Brake", Corner(1, 1, 270, 250, 140, 110), TouchPad::Role::Brake, "BRAKE", kBrakeColor);
}

// The three on-screen schemes, one group each; TouchControls shows the chosen one.
void AddTouchControls(SceneObject* hud) {
  SceneObject* root = hud->CreateChild("Touch Controls");
  auto* controls = root->AddComponent<TouchControls>();

  SceneObject* wheel = root->CreateChild("Steering Wheel");
  controls->wheelGroup = wheel;
  SceneObject* w = wheel->CreateChild("Wheel");
  auto* rim = w->AddComponent<Image>();
  rim->rect = Corner(0, 1, 280, 20, 230, 230);
  rim->sprite = "circle";
  rim->color = Color{0.1f, 0.1f, 0.12f, 0.55f};
  w->AddComponent<TouchSteeringWheel>();
  auto* hub = w->CreateChild("Hub")->AddComponent<Image>();
  hub->rect = UiRect::At(0.5f, 0.5f, 70, 70);
  hub->sprite = "circle";
  hub->color = Color{0.3f, 0.3f, 0.34f, 0.8f};
  hub->raycastTarget = false;
  auto* knob = w->CreateChild(TouchSteeringWheel::kKnob)->AddComponent<Image>();
  knob->rect = UiRect::At(0.5f, 0.12f, 50, 50);
  knob->sprite = "circle";
  knob->color = kYellow;
  knob->raycastTarget = false;
  AddPedals(wheel);

  SceneObject* buttons = root->CreateChild("Touch Buttons");
  controls->buttonsGroup = buttons;
  AddPad(buttons, "Left", Corner(0, 1, 280, 30, 125, 140), TouchPad::Role::Left, "<");
  AddPad(buttons, "Right", Corner(0, 1, 415, 30, 125, 140), TouchPad::Role::Right, ">");
  AddPedals(buttons);

  // Tilting steers, so the gas is a strip along the bottom: held anywhere across it (the mouse's place
  // along it tilts when there is no sensor), with the brake above its right end where the other schemes
  // keep their pedals, clear of the road.
  SceneObject* tilt = root->CreateChild("Tilt");
  controls->tiltGroup = tilt;
  AddPad(tilt, "Gas", UiRect{{0, 1}, {1, 1}, {40, -130}, {-220, -30}}, TouchPad::Role::Gas, "GAS", kGasColor)
      ->latchOnTap = true;
  AddPad(tilt, "Brake", Corner(1, 1, 270, 150, 140, 110), TouchPad::Role::Brake, "BRAKE", kBrakeColor);
  // The first race with a scheme says how to drive it, in one line under the countdown, clear of the pedals.
  Image* hint = AddBox(root, "Control Hint", UiRect::At(0.5f, 0.42f, 620, 68), Color{0.05f, 0.07f, 0.12f, 0.8f});
  hint->raycastTarget = false;
  controls->hint = &hint->gameObject();
  controls->hintText = AddLabel(&hint->gameObject(), "Text", UiRect::Fill(), "", 40);
  controls->hintText->color = kYellow;
  hint->gameObject().SetActive(false);
  wheel->SetActive(MobileControlScheme::Current() == MobileControlScheme::SteeringWheel);
  buttons->SetActive(MobileControlScheme::Current() == MobileControlScheme::TouchButtons);
  tilt->SetActive(MobileControlScheme::Current() == MobileControlScheme::Tilt);
}

// The clock, the gate row, the extra-time and finish captions over the driving screen.
void AddRaceLabels(SceneObject* hud, GameManager* gm) {
  gm->_position = AddLabel(hud, "Position", Corner(0, 0, 24, 18, 420, 56), "POSITION: -", 36);  // filled in once the race starts
  gm->_position->align = TextLabel::Align::Left;
  // The clock and the gate row sit a little right of the middle, clear of POSITION at 4:3.
  constexpr float kClockShift = 70;
  gm->timerText = AddLabel(hud, "Timer", FromMiddle(kClockShift, 0.07f, 320, 64), "00:00", 46);
  // The checkpoint races' row under the clock: the gates taken, and the way to the next one.
  auto* gates = hud->AddComponent<GateReadout>();
  gates->count = AddLabel(hud, "Gates", FromMiddle(kClockShift - 105, 0.15f, 220, 48), "GATES 0 / 0", 34);
  gates->count->align = TextLabel::Align::Right;
  gates->count->gameObject().SetActive(false);
  gates->arrow = AddLabel(hud, "Gate Arrow", FromMiddle(kClockShift + 100, 0.15f, 170, 48), "", 34);
  gates->arrow->align = TextLabel::Align::Left;
  gates->arrow->color = kYellow;
  gates->arrow->gameObject().SetActive(false);
  TextLabel* extra = AddLabel(hud, "Extra Time", FromMiddle(kClockShift, 0.225f, 260, 52), "+5 SEC", 36);
  extra->color = kYellow;
  extra->gameObject().SetActive(false);
  gm->extraTimeText = extra;
  TextLabel* winPos = AddLabel(hud, "Win Position", UiRect::At(0.5f, 0.38f, 700, 120), "", 76);
  winPos->gameObject().SetActive(false);
  gm->winPosText = winPos;
}

// The boost gauge and the speed above it, right-hand side, clear of the pedals and the boost button.
void AddGauges(SceneObject* hud, GameManager* gm) {
  SceneObject* bar = hud->CreateChild("Nos Bar");
  auto* barBg = bar->AddComponent<Image>();
  barBg->rect = Corner(1, 1, 30, 206, 220, 26);
  barBg->color = Color{0.1f, 0.1f, 0.1f, 0.8f};
  auto* fill = bar->CreateChild("Fill")->AddComponent<Image>();
  fill->rect = UiRect::Fill();
  fill->color = kNosOrange;
  fill->fillAmount = 0.0f;
  gm->nosFillBar = fill;

  auto* speed = hud->AddComponent<SpeedReadout>();
  speed->label = AddLabel(hud, "Speed", Corner(1, 1, 30, 242, 220, 56), "0 km/h", 42);
  speed->label->align = TextLabel::Align::Right;
}

// The boost, settings and pause buttons.
void AddDrivingButtons(SceneObject* hud, GameManager* gm) {
  Button* boost = AddButton(hud, "Boost Button", Corner(1, 1, 40, 30, 160, 160), "NOS");
  boost->AddListener([gm] { gm->ActivateNos(); });
  gm->nosButton = boost->gameObject().AddComponent<NosButton>();
  // Below the menu's top banner (320 x 50 in the top-right corner), which stays up over the race.
  constexpr float kUnderTheBanner = 70;
  AddButton(hud, "Settings Button", Corner(1, 0, 120, kUnderTheBanner, 90, 90), "SET")
      ->AddListener([gm] { gm->Settings(true); });
  AddButton(hud, "Pause Button", Corner(1, 0, 20, kUnderTheBanner, 90, 90), "II")->AddListener([gm] { gm->Pause(true); });
}

void AddDrivingScreen(SceneObject* canvas, GameManager* gm) {
  SceneObject* hud = canvas->CreateChild("GamePlay UI");
  hud->AddComponent<UiPanel>();
  gm->gamePlay_UI = hud;
  AddRaceLabels(hud, gm);
  AddGauges(hud, gm);
  // The player's own line of the standings panel stands out.
  hud->AddComponent<StandingsHighlight>();
  AddTouchControls(hud);
  AddDrivingButtons(hud, gm);
}

// The corner map, shown while the race runs.
void AddMiniMap(SceneObject* canvas, GameManager* gm) {
  SceneObject* map = canvas->CreateChild("MiniMap");
  auto* mapImage = map->AddComponent<Image>();
  mapImage->rect = Corner(0, 0, 24, 86, 240, 240);
  mapImage->sprite = "minimap";
  map->SetActive(false);
  gm->_miniMap = map;
}

void AddWinPanel(SceneObject* canvas, GameManager* gm) {
  SceneObject* win = AddPanel(canvas, "Level Complete UI", false);
  gm->levelComplete_UI = win;
  AddTitle(win, "LEVEL COMPLETE");
  gm->_timeTaken = AddLabel(win, "Time Taken", UiRect::At(0.5f, 0.27f, 640, 52), "", 36);
  auto* scoreCaption = AddLabel(win, "Score Caption", FromMiddle(-110, 0.35f, 200, 52), "SCORE", 30);
  scoreCaption->align = TextLabel::Align::Right;
  scoreCaption->color = kYellow;
  gm->_score = AddLabel(win, "Score", FromMiddle(110, 0.35f, 200, 52), "", 36);
  gm->_score->align = TextLabel::Align::Left;
  SceneObject* results = win->CreateChild(names::kResults);
  auto* resultsBg = results->AddComponent<Image>();
  resultsBg->rect = UiRect{{0.22f, 0.41f}, {0.78f, 0.74f}, {0, 0}, {0, 0}};
  resultsBg->color = Color{1.0f, 1.0f, 1.0f, 0.12f};
  gm->claim_Btn = AddButton(win, "Claim Button", FromMiddle(-175, 0.86f, 320, 86), "CLAIM");
  gm->claim_Btn->AddListener([gm] { gm->Claim(); });
  gm->reward_2X_Btn = AddButton(win, "Reward 2X Button", FromMiddle(175, 0.86f, 320, 86), "2X REWARD");
}

void AddLossPanel(SceneObject* canvas, GameManager* gm) {
  SceneObject* fail = AddPanel(canvas, "Level Fail UI", false);
  gm->levelFail_UI = fail;
  AddTitle(fail, "LEVEL FAILED");
  gm->_failReason = AddLabel(fail, "Reason", UiRect::At(0.5f, 0.27f, 800, 56), "", 38);
  AddButton(fail, "Restart Button", UiRect::At(0.5f, 0.5f, 360, 86), "RESTART")->AddListener([gm] { gm->RestartGame(); });
  AddButton(fail, "Home Button", UiRect::At(0.5f, 0.65f, 360, 86), "HOME")->AddListener([gm] { gm->Home(); });
}

}  // namespace

void BuildRaceHud(GamePlayBuild& b) {
  GameManager* gm = &b.gm;
  SceneObject* canvas = b.scene.CreateObject("Canvas");
  canvas->AddComponent<UiCanvas>()->sortingOrder = 10;  // above the start label placed in the world
  b.canvas = canvas;
  AddDrivingScreen(canvas, gm);
  AddMiniMap(canvas, gm);
  AddWinPanel(canvas, gm);
  AddLossPanel(canvas, gm);

  // --- settings panel (does not pause) ---
  SceneObject* settings = AddPanel(canvas, "Settings UI", false);
  gm->settings_UI = settings;
  AddLabel(settings, "Title", UiRect::At(0.5f, 0.13f, 900, 90), "SETTINGS", 64);
  AddSoundSwitches(settings, 0.28f, 320, [gm] { gm->Sound(); }, [gm] { gm->Music(); });
  AddLabel(settings, "Controls Title", UiRect::At(0.5f, 0.41f, 600, 52), "CONTROLS", 36);
  auto* choice = settings->AddComponent<ControlSchemeChoice>();
  const char* schemes[] = {"WHEEL", "BUTTONS", "TILT"};
  const char* names[] = {"Wheel Controls Button", "Buttons Controls Button", "Tilt Controls Button"};
  for (int i = 0; i < 3; ++i) {
    Button* button =
        AddButton(settings, names[i], FromMiddle(static_cast<float>(i - 1) * 270.0f, 0.51f, 250, 80), schemes[i]);
    button->AddListener([gm, i] { gm->Controls(i); });
    choice->captions.emplace_back(button->gameObject().FindChild("Text")->GetComponent<TextLabel>());
    choice->names.emplace_back(schemes[i]);
  }
  // The quality can be changed mid-race: the next frame draws at the new tier.
  AddGraphicsSwitch(settings, {0.62f, 0.72f, 0.79f, 270.0f, {250, 80}, 36}, [] { PlayCue(Effects::Click); });
  AddButton(settings, "Close Button", UiRect::At(0.5f, 0.9f, 320, 86), "CLOSE")
      ->AddListener([gm] { gm->Settings(false); });

  // --- pause panel, on top of everything ---
  SceneObject* pause = AddPanel(canvas, "Pause UI", false);
  gm->pause_UI = pause;
  AddTitle(pause, "PAUSED");
  AddButton(pause, "Resume Button", UiRect::At(0.5f, 0.42f, 360, 86), "RESUME")->AddListener([gm] { gm->Pause(false); });
  AddButton(pause, "Restart Button", UiRect::At(0.5f, 0.56f, 360, 86), "RESTART")
      ->AddListener([gm] { gm->RestartGame(); });
  AddButton(pause, "Home Button", UiRect::At(0.5f, 0.70f, 360, 86), "HOME")->AddListener([gm] { gm->Home(); });
}

}  // namespace zv
