/*
 * Builds the menu scene: the showroom with its cars and orbiting camera, then a canvas with the
 * main menu, mode and level choice, garage, settings and exit prompt. Three controllers (Menu,
 * LevelSelection, CarSelection) are created first, and each build step stores the widgets it makes
 * in their fields and hooks the buttons to their methods. MenuBuild carries the shared pointers
 * from step to step, so a step may only use what an earlier one has filled in. After building,
 * control runs through the button listeners.
 */
#include "content/menu_scene.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "content/cars.h"
#include "content/showroom_stage.h"
#include "core/store_link.h"
#include "content/sound_content.h"
#include "content/ui_kit.h"
#include "frontend/garage.h"
#include "frontend/level_selection.h"
#include "frontend/menu.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/render/mesh.h"
#include "presentation/control_scheme_choice.h"
#include "presentation/showroom.h"
#include "race/player_script.h"
#include "services/ad_placements.h"
#include "services/share_app.h"

namespace zv {

namespace {

constexpr Color kGreen{0.25f, 0.85f, 0.35f, 1.0f};
constexpr Color kBarBlue{0.2f, 0.65f, 1.0f, 1.0f};
constexpr Color kLockShade{0.05f, 0.06f, 0.1f, 0.94f};
constexpr Color kWarning{1.0f, 0.35f, 0.3f, 1.0f};

// The text and type behind one mode's card and level grid. The object string is only a prefix for
// scene object names, while name, info and opensWith are shown to the player.
struct ModeLook {
  RaceType type;
  const char* object;
  const char* name;
  const char* info;
  const char* opensWith;
};
// The order fixes the cards from left to right and must match the grids array in BuildLevelGrids,
// which is paired with this table by index. Race has no opening condition, so its last text is
// empty.
constexpr std::array<ModeLook, 4> kModes{{
    {RaceType::Race, "Race", "RACE", "First across the line", ""},
    {RaceType::Time, "Time", "TIME", "Beat the count-down", "Win RACE level 6"},
    {RaceType::CheckPoint, "CheckPoint", "CHECKPOINT", "Every gate, then the line", "Win TIME level 6"},
    {RaceType::ChampionLeague, "ChampionLeague", "CHAMPIONSHIP", "Gates against the clock", "Win CHECKPOINT level 6"},
}};

// Lives only while BuildMenuScene runs. The three controllers must be set before the showroom and
// the pages are built, and the canvas before the pages, because the steps use these pointers
// unchecked.
struct MenuBuild {
  Scene& s;
  Menu* menu = nullptr;
  LevelSelection* levels = nullptr;
  CarSelection* garage = nullptr;
  SceneObject* canvas = nullptr;
  SceneObject* carSpot = nullptr;
};

// Returns only the label of the amount, for a controller to update; the box and its caption stay
// fixed. The box takes no presses, so it does not block what lies under it.
TextLabel* AddCashLabel(SceneObject* parent, const UiRect& rect) {
  Image* box = AddBox(parent, "Cash Box", rect);
  box->raycastTarget = false;
  AddLabel(&box->gameObject(), "Caption", UiRect{{0, 0}, {0.42f, 1}, {0, 0}, {0, 0}}, "CASH", 24)->color = kTitleYellow;
  TextLabel* value = AddLabel(&box->gameObject(), "Cash", UiRect{{0.4f, 0}, {1, 1}, {0, 0}, {-14, 0}}, "0", 32);
  value->align = TextLabel::Align::Right;
  return value;
}

// A lock over a button: a dark shade with a caption; presses fall through to the (not interactable)
// button beneath.
SceneObject* AddLock(SceneObject* button, const std::string& hint, float font) {
  SceneObject* lock = button->CreateChild("Lock");
  auto* shade = lock->AddComponent<Image>();
  shade->rect = UiRect::Fill();
  shade->sprite = "panel";
  shade->color = kLockShade;
  shade->raycastTarget = false;
  AddLabel(lock, "Text", UiRect{{0, 0.3f}, {1, 0.62f}, {0, 0}, {0, 0}}, "LOCKED", font)->color = kTitleYellow;
  // Level buttons pass an empty hint and get the shade and the word alone.
  if (!hint.empty()) AddLabel(lock, "Hint", UiRect{{0.05f, 0.62f}, {0.95f, 0.9f}, {0, 0}, {0, 0}}, hint, 23);
  return lock;
}

// --- showroom ---

void BuildShowroom(MenuBuild& b, const CarCatalog* cars) {
  SceneObject* room = b.s.CreateObject("Showroom");
  b.carSpot = room->CreateChild("Car Spot");
  b.carSpot->localPosition = Vec3(0, 0.1f, 0);
  b.carSpot->localRotation = EulerDeg(0, 0, 0);
  b.garage->carPos = b.carSpot;
  std::vector<SceneObject*> cars_on_show;

  // Without a catalogue the garage's lists stay empty, but the stage, pivot and camera below are
  // still built, so the rest of the menu has its background.
  if (cars) {
    for (std::size_t i = 0; i < cars->player.size(); ++i) {
      const CarDef& c = cars->player[i];
      SceneObject* car = room->CreateChild("Car " + std::to_string(i));
      AddCarLook(*car->CreateChild(c.carname), c);
      // The car's data for the garage; the component stays off, as no driving runs here.
      auto* data = car->AddComponent<PlayerScript>();
      data->SetEnabled(false);
      data->speed = c.speed;
      data->maxEngineTorque = c.maxEngineTorque;
      data->maxEngineTorqueAtRpm = c.maxEngineTorqueAtRpm;
      data->brake = c.brake;
      data->price = c.price;
      data->carspeed = c.carspeed;
      data->power = c.power;
      data->handling = c.handling;
      data->nitro = c.nitro;
      car->SetActive(false);
      // The component and the name are added together, so one index means the same car in both
      // lists and in the catalogue. Skipping a car in only one of them would show wrong names.
      b.garage->vehicle.emplace_back(data);
      b.garage->carNames.push_back(c.carname);
      cars_on_show.push_back(car);
    }
  }
  // Comes after the loop because it takes the finished list of cars, which is empty when there is
  // no catalogue.
  BuildShowroomStage(*room, cars_on_show);

  // The camera orbits the car on show; in the garage a drag turns it. It starts on the car's front
  // three-quarter view, set off sideways so that the car stands right of the menu's buttons.
  SceneObject* pivot = room->CreateChild("Showroom Pivot");
  pivot->localPosition = Vec3(0, 0.7f, 0);
  SceneObject* cam = b.s.CreateObject("Menu Camera");
  cam->AddComponent<Camera>()->fieldOfView = 50.0f;
  cam->localRotation = EulerDeg(12, 145, 0);
  auto* orbit = cam->AddComponent<OrbitMovement>();
  orbit->target = pivot;
  orbit->distance = 8.5f;
  orbit->xpos = -2.4f;
  orbit->xSpeed = 1.0f;
  orbit->ySpeed = 0.5f;
  orbit->smoothTime = 3.0f;
  orbit->yMinLimit = 2.0f;
  orbit->yMaxLimit = 60.0f;
}

// --- pages ---

void BuildMainMenu(MenuBuild& b) {
  SceneObject* page = AddPanel(b.canvas, "Main Menu", true, false);
  b.menu->mainMenu = page;
  // The listeners capture this pointer and not b, because b is a local of BuildMenuScene and is
  // gone by the time a button is pressed. The same holds for the pointers captured on the other
  // pages.
  Menu* m = b.menu;
  AddLabel(page, "Title", Corner(0, 0, 40, 90, 560, 120), "ZORVANTA", 100)->color = kTitleYellow;
  AddLabel(page, "Tagline", Corner(0, 0, 40, 200, 560, 44), "ARCADE RACING", 30);
  AddButton(page, "Play Button", Corner(0, 0, 70, 290, 380, 100), "PLAY")->AddListener([m] { m->ModeSelection(); });
  AddButton(page, "Garage Button", Corner(0, 0, 70, 410, 380, 80), "GARAGE")->AddListener([m] { m->CarSelection(); });
  AddButton(page, "Settings Button", Corner(0, 0, 70, 510, 380, 80), "SETTINGS")
      ->AddListener([m] { m->Setting(true); });
  AddButton(page, "Exit Button", Corner(0, 1, 24, 24, 150, 64), "EXIT")->AddListener([m] { m->ExitPanel(true); });
  AddButton(page, "Rate Button", Corner(1, 1, 210, 24, 170, 64), "RATE")
      ->AddListener([m] { m->OpenLink(kStorePageLink); });
  Button* share = AddButton(page, "Share Button", Corner(1, 1, 24, 24, 170, 64), "SHARE");
  auto* shareApp = share->gameObject().AddComponent<ShareApp>();
  // The result is handed to the notice in both cases, so NoticeOnFailure decides whether the text
  // with the link is shown.
  share->AddListener([shareApp, m] {
    m->ButtonClick();
    const bool taken = shareApp->shareText();
    m->NoticeOnFailure(taken, "Cannot share from here. The link: " + shareApp->body);
  });
  // What RATE or SHARE could not do on this device, above the two.
  m->notice = AddLabel(page, "Notice", Corner(1, 1, 24, 112, 760, 80), "", 28);
  m->notice->align = TextLabel::Align::Right;
  m->notice->color = kWarning;
  // Starts hidden, as there is nothing to report until a link or a share fails.
  m->notice->gameObject().SetActive(false);
}

// Makes one card per entry of kModes, each with a Mode component that holds its progress bar,
// percentage and lock. The card's listener calls the LevelSelection method for its mode.
void BuildModeChooser(MenuBuild& b, SceneObject* page) {
  SceneObject* chooser = AddPanel(page, "Mode Selection", true, false);
  b.levels->ModeSelection = chooser;
  AddLabel(chooser, "Title", UiRect::At(0.5f, 0.15f, 800, 80), "CHOOSE A MODE", 54)->color = kTitleYellow;
  LevelSelection* ls = b.levels;
  for (std::size_t i = 0; i < kModes.size(); ++i) {
    const ModeLook& look = kModes[i];
    // Cards are 236 apart and centred on the screen: i = 0..3 gives -354, -118, 118 and 354. A
    // width of 224 leaves a gap of 12 between them.
    Button* card = AddButton(chooser, std::string(look.object) + " Mode",
                             FromMiddle((static_cast<float>(i) - 1.5f) * 236.0f, 0.5f, 224, 320), "");
    SceneObject* o = &card->gameObject();
    AddLabel(o, "Name", UiRect{{0, 0.08f}, {1, 0.28f}, {4, 0}, {-4, 0}}, look.name, 30);
    AddLabel(o, "Info", UiRect{{0, 0.3f}, {1, 0.5f}, {12, 0}, {-12, 0}}, look.info, 23);
    auto* mode = o->AddComponent<Mode>();
    mode->raceType = look.type;
    // Must agree with the six buttons per grid in BuildLevelGrids and with kLevelsPerMode.
    mode->totalLevels = 6;
    mode->fillImage = AddBar(o, "Bar", UiRect{{0.1f, 0.66f}, {0.9f, 0.66f}, {0, -9}, {0, 9}}, kGreen);
    mode->percentrageText = AddLabel(o, "Percentage", UiRect{{0, 0.74f}, {1, 0.92f}, {0, 0}, {0, 0}}, "0 %", 30);
    // Race is open from the start, so its card keeps no lock and its lockedImage stays unset; code
    // that uses that field has to allow for this.
    if (look.type != RaceType::Race) {
      mode->lockedImage = AddLock(o, look.opensWith, 30);
      // Closed until the scene's first refresh says otherwise.
      card->interactable = false;
    }
    // The same component is registered with both controllers, so they work on one state and not on
    // copies.
    ls->modes.emplace_back(mode);
    b.menu->_mode.emplace_back(mode);
    switch (look.type) {
      case RaceType::Race: card->AddListener([ls] { ls->Race(); }); break;
      case RaceType::Time: card->AddListener([ls] { ls->Time(); }); break;
      case RaceType::CheckPoint: card->AddListener([ls] { ls->CheckPoint(); }); break;
      case RaceType::ChampionLeague: card->AddListener([ls] { ls->ChampionLeague(); }); break;
    }
  }
  Menu* m = b.menu;
  AddButton(chooser, "Back Button", Corner(0, 1, 24, 24, 200, 70), "BACK")->AddListener([m] { m->MainMenu(); });
  ls->_casH = AddCashLabel(chooser, Corner(0, 0, 24, 18, 300, 56));
}

void BuildLevelGrids(MenuBuild& b, SceneObject* page) {
  SceneObject* panel = AddPanel(page, "Level Panel", false, false);
  b.levels->levelSelection = panel;
  LevelSelection* ls = b.levels;
  // Addresses of the controller's fields, in the order of kModes, so that the loop can fill each
  // one through its index. Reordering one list without the other would open the wrong grid for a
  // mode.
  Ref<SceneObject>* grids[4] = {&ls->raceMode, &ls->timeMode, &ls->checkPointMode, &ls->championLeagueMode};
  for (std::size_t g = 0; g < kModes.size(); ++g) {
    const ModeLook& look = kModes[g];
    SceneObject* grid = panel->CreateChild(std::string(look.object) + " Levels");
    *grids[g] = grid;
    // Only the Race grid starts active, so the four grids, which share the same positions, do not
    // show on top of each other.
    grid->SetActive(look.type == RaceType::Race);
    AddLabel(grid, "Title", UiRect::At(0.5f, 0.17f, 820, 70), std::string(look.name) + " — CHOOSE A LEVEL", 46)->color =
        kTitleYellow;
    for (int i = 0; i < 6; ++i) {
      // Three columns and two rows: i = 4 gives column 4 % 3 - 1 = 0, so dx is 0, and y is 0.64
      // for the lower row.
      const float dx = static_cast<float>(i % 3 - 1) * 230.0f;
      const float y = i < 3 ? 0.38f : 0.64f;
      Button* btn = AddButton(grid, "Level " + std::to_string(i + 1), FromMiddle(dx, y, 200, 160), "");
      SceneObject* o = &btn->gameObject();
      AddLabel(o, "Text", UiRect{{0, 0.1f}, {1, 0.7f}, {0, 0}, {0, 0}}, std::to_string(i + 1), 64);
      AddLabel(o, "Caption", UiRect{{0, 0.66f}, {1, 0.92f}, {0, 0}, {0, 0}}, "LEVEL", 24);
      auto* level = o->AddComponent<Level>();
      level->raceType = look.type;
      level->modeIndx = ModeNumber(look.type);
      // Counts from 0, while the object's name and the number on the button count from 1.
      level->indx = i;
      level->lockedImg = AddLock(o, "", 26);
      // All level buttons start closed with their lock in place, the first one included.
      btn->interactable = false;
      btn->AddListener([level] { level->SelectLevel_Play(); });
      ls->levelBtns.emplace_back(level);
    }
  }
  AddLabel(panel, "Hint", UiRect::At(0.5f, 0.84f, 900, 40), "Win a level to open the next.", 24);
  AddButton(panel, "Back Button", Corner(0, 1, 24, 24, 200, 70), "BACK")->AddListener([ls] { ls->OpenModeSelection(); });
  ls->_cash = AddCashLabel(panel, Corner(0, 0, 24, 18, 300, 56));
}

void BuildLevelSelection(MenuBuild& b) {
  SceneObject* page = AddPanel(b.canvas, "Level Selection", false);
  // This is the whole page, with the mode chooser and the grids inside it. The field of the same
  // name in LevelSelection is only the grid panel, set in BuildLevelGrids.
  b.menu->levelSelection = page;
  BuildModeChooser(b, page);
  BuildLevelGrids(b, page);
}

// The row starts at y, a fraction of the box's height, and the bar is centred on its label: y =
// 0.14 gives a label from 0.14 to 0.23 and a bar from 0.165 to 0.205. Callers step y by 0.1, which
// leaves 0.01 between labels. The bar is handed back through fill, straight into the garage's
// field.
void AddStatRow(SceneObject* stats, const std::string& name, float y, Ref<Image>& fill, Color color) {
  AddLabel(stats, name + " Label", UiRect{{0.06f, y}, {0.42f, y + 0.09f}, {0, 0}, {0, 0}}, name, 22)->align =
      TextLabel::Align::Left;
  fill = AddBar(stats, name + " Bar", UiRect{{0.44f, y + 0.025f}, {0.94f, y + 0.065f}, {0, 0}, {0, 0}}, color);
}

void BuildGarage(MenuBuild& b) {
  SceneObject* page = AddPanel(b.canvas, "Garage", false, false);
  b.menu->carSelection = page;
  CarSelection* g = b.garage;
  Menu* m = b.menu;

  // Dragging anywhere over the car turns the view (the buttons above take their own presses).
  SceneObject* touch = page->CreateChild("Touch Field");
  auto* field = touch->AddComponent<Image>();
  field->rect = UiRect::Fill();
  // Fully transparent, yet it still takes presses, because raycastTarget is not switched off as it
  // is for the cash box. It is added before the buttons so that they lie above it.
  field->color = Color{0, 0, 0, 0};
  touch->AddComponent<FixedTouchField>();

  AddLabel(page, "Title", UiRect::At(0.5f, 0.07f, 500, 60), "GARAGE", 44)->color = kTitleYellow;
  g->carName = AddLabel(page, "Car Name", UiRect::At(0.66f, 0.2f, 600, 70), "", 50);
  g->_cash = AddCashLabel(page, Corner(0, 0, 24, 18, 300, 56));

  // Anchored to the middle of the left edge; the offsets make it 396 wide and 490 high.
  Image* stats = AddBox(page, "Stats", UiRect{{0, 0.5f}, {0, 0.5f}, {24, -240}, {420, 250}});
  SceneObject* st = &stats->gameObject();
  AddLabel(st, "Performance", UiRect{{0.06f, 0.03f}, {0.94f, 0.13f}, {0, 0}, {0, 0}}, "PERFORMANCE", 24)->color =
      kTitleYellow;
  AddStatRow(st, "TOP SPEED", 0.14f, g->totalSpeed, kBarBlue);
  AddStatRow(st, "BRAKES", 0.24f, g->braking, kBarBlue);
  AddStatRow(st, "TORQUE", 0.34f, g->engineTorque, kBarBlue);
  AddLabel(st, "Ratings", UiRect{{0.06f, 0.48f}, {0.94f, 0.58f}, {0, 0}, {0, 0}}, "RATINGS", 24)->color = kTitleYellow;
  AddStatRow(st, "SPEED", 0.59f, g->CarSpeed, kGreen);
  AddStatRow(st, "POWER", 0.69f, g->power, kGreen);
  AddStatRow(st, "HANDLING", 0.79f, g->handling, kGreen);
  AddStatRow(st, "NITRO", 0.89f, g->nitro, kGreen);

  g->previousbutton = AddButton(page, "Previous Button", Corner(0, 0.5f, 450, -55, 110, 110), "<");
  g->previousbutton->AddListener([g] { g->PrevCar(); });
  g->nextbutton = AddButton(page, "Next Button", Corner(1, 0.5f, 30, -55, 110, 110), ">");
  g->nextbutton->AddListener([g] { g->NextCar(); });

  Image* tag = AddBox(page, "Price Tag", UiRect::At(0.66f, 0.77f, 300, 56), Color{0.35f, 0.25f, 0.02f, 0.92f});
  g->priceTag = &tag->gameObject();
  AddLabel(g->priceTag.get(), "Caption", UiRect{{0, 0}, {0.45f, 1}, {0, 0}, {0, 0}}, "PRICE", 24)->color = kTitleYellow;
  g->priceText = AddLabel(g->priceTag.get(), "Price", UiRect{{0.4f, 0}, {1, 1}, {0, 0}, {-16, 0}}, "", 32);
  g->priceText->align = TextLabel::Align::Right;

  // The buy button lies over the race button: a car races only once it is bought.
  AddButton(page, "Race Button", UiRect::At(0.66f, 0.9f, 300, 80), "RACE")->AddListener([m] { m->ModeSelection(); });
  Button* buy = AddButton(page, "Buy Button", UiRect::At(0.66f, 0.9f, 300, 80), "BUY");
  buy->AddListener([g] { g->PurchaseCar(); });
  // Keeps the whole object and not just the Button, so that hiding it uncovers the race button,
  // which has the same rectangle.
  g->purchase_Button = &buy->gameObject();

  g->notEnough = AddLabel(page, "Not Enough", UiRect::At(0.66f, 0.68f, 560, 50), "NOT ENOUGH CASH", 34);
  g->notEnough->color = kWarning;
  g->notEnough->gameObject().SetActive(false);

  AddButton(page, "Back Button", Corner(0, 1, 24, 24, 200, 70), "BACK")->AddListener([m] { m->MainMenu(); });

  SceneObject* done = AddDialog(page, "Congratulation Panel", {700, 380}, 0.5f, "NEW CAR!", 0.36f, 56);
  AddLabel(done, "Text", UiRect::At(0.5f, 0.5f, 600, 60), "It is yours. Take it for a race.", 28);
  AddButton(done, "OK Button", UiRect::At(0.5f, 0.64f, 260, 80), "OK")->AddListener([done] { done->SetActive(false); });
  g->congragulation_Panel = done;
}

void BuildSettings(MenuBuild& b) {
  SceneObject* page = AddDialog(b.canvas, "Settings", {860, 660}, 0.5f, "SETTINGS", 0.11f, 56);
  b.menu->settings = page;
  Menu* m = b.menu;
  AddSoundSwitches(page, 0.245f, 300, [m] { m->Sound(); }, [m] { m->Music(); });
  AddLabel(page, "Controls Title", UiRect::At(0.5f, 0.36f, 600, 50), "DRIVING CONTROLS", 32);
  // The index ties everything together: it picks the caption and the object name, and it is the
  // number passed to Controls, with 0 for wheel, 1 for buttons and 2 for tilt. Reordering the
  // entries changes what each button selects.
  const char* schemes[] = {"WHEEL", "BUTTONS", "TILT"};
  const char* names[] = {"Wheel Button", "Buttons Button", "Tilt Button"};
  auto* choice = page->AddComponent<ControlSchemeChoice>();
  for (int i = 0; i < 3; ++i) {
    Button* button =
        AddButton(page, names[i], FromMiddle(static_cast<float>(i - 1) * 250.0f, 0.45f, 230, 80), schemes[i]);
    button->AddListener([m, i] { m->Controls(i); });
    // Relies on AddButton giving the button a child "Text" with a TextLabel. Captions and names
    // are added in pairs, so entry i of both belongs to scheme i.
    choice->captions.emplace_back(button->gameObject().FindChild("Text")->GetComponent<TextLabel>());
    choice->names.emplace_back(schemes[i]);
  }
  AddGraphicsSwitch(page, {0.565f, 0.655f, 0.725f, 250.0f, {230, 80}}, [m] { m->ButtonClick(); });
  AddButton(page, "Close Button", UiRect::At(0.5f, 0.84f, 300, 86), "CLOSE")->AddListener([m] { m->Setting(false); });
}

void BuildExitPanel(MenuBuild& b) {
  SceneObject* panel = AddDialog(b.canvas, "Exit Panel", {700, 330}, 0.37f, "LEAVE ZORVANTA?", 0.24f, 50);
  b.menu->exitPanel = panel;
  Menu* m = b.menu;
  // Set 140 to either side of the middle with a width of 230, the two buttons leave a gap of 50.
  AddButton(panel, "Yes Button", FromMiddle(-140, 0.47f, 230, 80), "YES")->AddListener([m] { m->QuitGame(); });
  AddButton(panel, "No Button", FromMiddle(140, 0.47f, 230, 80), "NO")->AddListener([m] { m->ExitPanel(false); });
  // A medium rectangle below the prompt while it is up.
  auto* banner = panel->AddComponent<CorvelBigBannerAd>();
  banner->adPosition = ads::corvel::AdPosition::Bottom;
  banner->bannerstyle = adsize::bigbanner;
}

}  // namespace

// The order matters: controllers, showroom, canvas, pages, and last the back key, which needs
// panels made by the pages.
void BuildMenuScene(Scene& s) {
  BuildSoundManager(s);  // one survives; this one only matters when the menu is the first scene

  MenuBuild b{s};
  b.menu = s.CreateObject("Menu")->AddComponent<Menu>();
  SceneObject* scripts = s.CreateObject("Scripts");
  b.levels = scripts->AddComponent<LevelSelection>();
  b.menu->scripts = scripts;
  b.menu->_levelSelection = b.levels;
  b.garage = s.CreateObject("Garage Controller")->AddComponent<CarSelection>();
  // Bars that a car of the fleet fills a good part of.
  b.garage->maxSpeed = 300;
  b.garage->maxbrake = 4000;
  b.garage->maxtorque = 900;

  // Stays empty when the car file is bad. The error is logged and BuildShowroom gets null, so the
  // menu still opens.
  std::optional<CarCatalog> cars;
  try {
    cars = LoadCarCatalog(CarCatalogPath());
  } catch (const CarDataError& e) {
    log::Error("menu: ", e.what(), "; the garage shows no cars");
  }
  BuildShowroom(b, cars ? &*cars : nullptr);

  b.canvas = s.CreateObject("Canvas");
  b.canvas->AddComponent<UiCanvas>()->sortingOrder = 10;
  SceneObject* top = b.canvas->CreateChild("Top Bar");
  // Placed exactly like the cash labels of the mode chooser, level panel and garage, so the amount
  // keeps its place from page to page.
  b.menu->cashText = AddCashLabel(top, Corner(0, 0, 24, 18, 300, 56));

  BuildMainMenu(b);
  BuildLevelSelection(b);
  BuildGarage(b);
  BuildSettings(b);
  BuildExitPanel(b);

  auto* back = b.menu->gameObject().AddComponent<MenuBackKey>();
  back->menu = b.menu;
  // Filled by BuildLevelSelection, as the panel below is by BuildGarage; wiring the back key
  // before those calls would copy empty references.
  back->levelPanel = b.levels->levelSelection;
  back->purchasePanel = b.garage->congragulation_Panel;
}

}  // namespace zv
