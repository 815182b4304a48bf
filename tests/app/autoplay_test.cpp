#include "app/autoplay.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "app/autoplay_script.h"
#include "app/cli.h"
#include "core/scene_names.h"
#include "core/tags.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle.h"

using namespace zv;

namespace {

// Two small scenes:
//   "Start": Canvas/Main Menu (panel): Play Button ("PLAY", loads "Second"), Shop Button ("SHOP", not
//            interactable), Secret Button ("SECRET", inactive), Off Button ("OFF", Button disabled),
//            Open Button ("OPEN", shows the dialog and saves Opened = 1)
//            Canvas/Dialog (panel, inactive): Play Button ("AGAIN", counts), Close Button ("CLOSE")
//   "Second": Canvas/Title ("SECOND"), Canvas/Back Button ("BACK", loads "Start"),
//             Canvas/Quit Button ("QUIT", asks the game to quit)
struct AutoplayTest : ::testing::Test {
  Engine engine;
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  // Collects the output of all scripts a test plays; it is not emptied between them.
  std::ostringstream out;
  int againClicks = 0;

  // Builds a button with its caption in a child named Text, so a label's path is the button's path
  // plus /Text. The button is returned so that the caller can add a listener or change its state.
  static Button* AddButton(SceneObject* parent, const std::string& name, const std::string& caption) {
    SceneObject* o = parent->CreateChild(name);
    Button* b = o->AddComponent<Button>();
    o->CreateChild("Text")->AddComponent<TextLabel>()->text = caption;
    return b;
  }

  void SetUp() override {
    log::SetEchoToStderr(false);
    // The function builds the scene anew on each load, so coming back to Start gives a hidden
    // dialog again, while againClicks and the store keep their values.
    engine.RegisterScene("Start", [this](Scene& s) {
      SceneObject* canvas = s.CreateObject("Canvas");
      canvas->AddComponent<UiCanvas>();
      SceneObject* menu = canvas->CreateChild("Main Menu");
      menu->AddComponent<UiPanel>();
      menu->AddComponent<Image>();
      AddButton(menu, "Play Button", "PLAY")->AddListener([] { SceneManager::LoadScene("Second"); });
      AddButton(menu, "Shop Button", "SHOP")->interactable = false;
      AddButton(menu, "Secret Button", "SECRET")->gameObject().SetActive(false);
      AddButton(menu, "Off Button", "OFF")->SetEnabled(false);
      SceneObject* dialog = canvas->CreateChild("Dialog");
      dialog->AddComponent<UiPanel>();
      AddButton(dialog, "Play Button", "AGAIN")->AddListener([this] { ++againClicks; });
      AddButton(dialog, "Close Button", "CLOSE")->AddListener([dialog] { dialog->SetActive(false); });
      dialog->SetActive(false);
      // Made after the dialog because its listener needs the dialog's pointer. It is still a child
      // of the menu, so it paints before the dialog's buttons.
      AddButton(menu, "Open Button", "OPEN")->AddListener([this, dialog] {
        dialog->SetActive(true);
        store->SetInt("Opened", 1);
      });
    });
    engine.RegisterScene("Second", [](Scene& s) {
      SceneObject* canvas = s.CreateObject("Canvas");
      canvas->CreateChild("Title")->AddComponent<TextLabel>()->text = "SECOND";
      AddButton(canvas, "Back Button", "BACK")->AddListener([] { SceneManager::LoadScene("Start"); });
      AddButton(canvas, "Quit Button", "QUIT")->AddListener([] { Application::Quit(); });
    });
    engine.LoadSceneNow(0);
  }
  // The quit request is held outside the engine; without the reset it would carry over into the
  // next test.
  void TearDown() override { Application::ResetQuit(); }

  // Parses and runs a script on a new runner. Scene, saved keys and output carry on from the
  // script before, which is why a test can go to Second in one call and tap BACK in the next.
  AutoplayResult Play(const std::string& script) {
    const AutoplayScript s = ParseAutoplayScript(script);
    EXPECT_TRUE(s.ok()) << s.errors[0].message;
    AutoplayRunner runner(engine, *store, out);
    return runner.Run(s.steps);
  }
  std::string SceneName() const { return engine.activeScene()->name(); }
  // Splits everything printed since the start of the test into lines, one per screen or prefs step
  // that ran.
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(AutoplayTest, TapsByPathSuffixOrLabelAndTheClickTakesEffectBeforeTheNextStep) {
  // A path suffix on '/' boundaries; the scene the click asked for is loaded by the next step.
  ASSERT_TRUE(Play("tap \"Main Menu/Play Button\"\nscreen\n")) << out.str();
  EXPECT_EQ(SceneName(), "Second");
  ASSERT_EQ(OutLines().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(OutLines()[0])["scene"], "Second");
  // A label, exactly as it reads.
  ASSERT_TRUE(Play("tap BACK"));
  // The tap was the script's last step, so the scene load it asked for has to be done before Run
  // returns.
  EXPECT_EQ(SceneName(), "Start");
  // The whole path works too; a partial name does not ("Button" is no path segment of "Play Button").
  ASSERT_TRUE(Play("tap \"Canvas/Main Menu/Play Button\""));
  EXPECT_EQ(SceneName(), "Second");
  // Second has a Back Button and a Quit Button, both ending in the word, yet neither may be taken
  // as a match.
  const AutoplayResult r = Play("tap Button");
  // A step that fails at run time gives 1; the command tests below expect 2 for a script that
  // cannot be read or parsed.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(SceneName(), "Second");
}

TEST_F(AutoplayTest, SeveralVisibleMatchesPressTheTopmost) {
  // With the dialog open, "Play Button" names the menu's and the dialog's; the dialog paints later.
  ASSERT_TRUE(Play("tap OPEN\ntap \"Play Button\"\ntap \"Play Button\"\n")) << out.str();
  // Both presses reached the dialog's button. Had one gone to the menu's, the scene would have
  // changed to Second.
  EXPECT_EQ(againClicks, 2);
  EXPECT_EQ(SceneName(), "Start");
  // Closed again, the menu's is the only one.
  ASSERT_TRUE(Play("tap CLOSE\ntap \"Play Button\""));
  EXPECT_EQ(againClicks, 2);
  EXPECT_EQ(SceneName(), "Second");
}

// A tap that finds no button to press must fail with the reason and leave the game untouched. That
// lets all cases share one engine: each starts on Start with the dialog closed, as the case before
// left it.
TEST_F(AutoplayTest, ButtonsThatCannotBePressedAreErrorsNamingTheLineAndTheScreen) {
  struct Case {
    std::string target, expected;
  } cases[] = {
      {"\"Secret Button\"", "hidden: \"Canvas/Main Menu/Secret Button\" (inactive)"},
      {"SECRET", "(inactive)"},
      {"OFF", "\"Canvas/Main Menu/Off Button\" (its Button is disabled)"},
      {"AGAIN", "\"Canvas/Dialog/Play Button\" (inactive)"},
      {"\"No Such Button\"", "no button matches \"No Such Button\""},
      {"SHOP", "\"Canvas/Main Menu/Shop Button\" is visible but not interactable"},
  };
  for (const Case& c : cases) {
    const AutoplayResult r = Play("screen\n# then\ntap " + c.target + "\nquit\n");
    EXPECT_EQ(r.exitCode, 1) << c.target;
    EXPECT_EQ(r.line, 3) << c.target;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    // What was visible, so that the script's author sees what to tap instead.
    EXPECT_NE(r.error.find("visible buttons: \"Canvas/Main Menu/Play Button\" (\"PLAY\")"), std::string::npos)
        << r.error;
    EXPECT_NE(r.error.find("visible panels: \"Canvas/Main Menu\""), std::string::npos) << r.error;
    EXPECT_EQ(SceneName(), "Start");
    EXPECT_EQ(againClicks, 0);
  }
}

TEST_F(AutoplayTest, ScreenListsWhatIsVisibleInPaintOrder) {
  // Opening the dialog first puts two panels on screen, so the order between them can be seen.
  ASSERT_TRUE(Play("tap OPEN\nscreen"));
  const auto j = nlohmann::json::parse(OutLines().at(0));
  EXPECT_EQ(j["scene"], "Start");
  const auto labels = j["labels"];
  // Every visible label: the disabled Button's own label still shows, the inactive button's does not.
  std::vector<std::string> texts;
  for (auto& l : labels) texts.push_back(l["text"]);
  EXPECT_EQ(texts, (std::vector<std::string>{"PLAY", "SHOP", "OFF", "OPEN", "AGAIN", "CLOSE"}));
  EXPECT_EQ(labels[0]["path"], "Canvas/Main Menu/Play Button/Text");
  const auto buttons = j["buttons"];
  ASSERT_EQ(buttons.size(), 5u);  // the Off Button's Button is disabled, the Secret Button inactive
  // The whole object is compared, so an additional key in a button's entry would fail as well.
  EXPECT_EQ(buttons[0], (nlohmann::json{{"path", "Canvas/Main Menu/Play Button"}, {"text", "PLAY"}, {"interactable", true}}));
  EXPECT_EQ(buttons[1], (nlohmann::json{{"path", "Canvas/Main Menu/Shop Button"}, {"text", "SHOP"}, {"interactable", false}}));
  EXPECT_EQ(buttons[2]["path"], "Canvas/Main Menu/Open Button");
  EXPECT_EQ(buttons[3], (nlohmann::json{{"path", "Canvas/Dialog/Play Button"}, {"text", "AGAIN"}, {"interactable", true}}));
  // A list of two plain strings makes a JSON array here, not an object with one key.
  EXPECT_EQ(j["panels"], (nlohmann::json{"Canvas/Main Menu", "Canvas/Dialog"}));
  // The keys in the order a reader expects.
  EXPECT_EQ(OutLines()[0].rfind("{\"scene\":\"Start\",\"labels\":[", 0), 0u) << OutLines()[0];
  EXPECT_NE(OutLines()[0].find("],\"buttons\":["), std::string::npos);
  EXPECT_NE(OutLines()[0].find("],\"panels\":["), std::string::npos);
}

// Cash is saved first but 0Level0 is printed first: the keys come in sorted order. The second dump
// also holds the Opened key written by the button's listener, so a tap's saves are visible to the
// step after it.
TEST_F(AutoplayTest, PrefsPrintsEverySavedKeyAsPrefsDumpDoes) {
  store->SetInt("Cash", 300);
  store->SetInt("0Level0", 1);
  ASSERT_TRUE(Play("prefs\ntap OPEN\nprefs\n"));
  EXPECT_EQ(OutLines(), (std::vector<std::string>{R"({"0Level0":1,"Cash":300})",
                                                   R"({"0Level0":1,"Cash":300,"Opened":1})"}));
}

TEST_F(AutoplayTest, WaitsRunFramesAndTimeOutWithAnError) {
  const long before = engine.frameCount();
  ASSERT_TRUE(Play("wait 0.5\nwait 0"));
  // The runner steps 60 frames per game second: 0.5 s is 30 frames, and the wait of 0 adds none.
  EXPECT_EQ(engine.frameCount() - before, 30);

  // Already there: no frame runs.
  const long atStart = engine.frameCount();
  ASSERT_TRUE(Play("until-scene Start 1\nuntil-visible OPEN 1\nuntil-visible \"Main Menu\" 1"));
  EXPECT_EQ(engine.frameCount(), atStart);

  AutoplayResult r = Play("until-scene Second 2");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.line, 1);
  EXPECT_NE(r.error.find("not there after 2 s; on scene \"Start\""), std::string::npos) << r.error;
  // The steps since atStart ran no frame, so the count is the timeout alone: 2 s at 60 frames is
  // 120.
  EXPECT_EQ(engine.frameCount() - atStart, 120);

  r = Play("until-visible \"Canvas/Dialog\" 0.5");  // a hidden panel stays hidden
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.error.find("nothing matching became visible in 0.5 s"), std::string::npos) << r.error;

  r = Play("until-scene Nowhere");  // would never come: no frames are spent on it
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.error.find("no scene \"Nowhere\" is registered"), std::string::npos) << r.error;

  // The scene a tap asked for counts once it is active.
  ASSERT_TRUE(Play("tap PLAY\nuntil-scene Second 1\nuntil-visible \"Back Button\" 1"));
}

TEST_F(AutoplayTest, QuitEndsTheScriptAndAGameThatQuitsEndsItToo) {
  // The second prefs must not print, hence the single output line below.
  ASSERT_TRUE(Play("prefs\nquit\nprefs\n").quit);
  EXPECT_EQ(OutLines().size(), 1u);

  // The game asks to quit: the steps after it cannot run.
  AutoplayResult r = Play("tap PLAY\ntap QUIT\nscreen\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.line, 3);
  EXPECT_NE(r.error.find("the game had already quit"), std::string::npos) << r.error;
  // The request stays set until it is reset, and the next script could not tap anything with it.
  // The scene is still Second, so the next script can press QUIT at once.
  Application::ResetQuit();
  ASSERT_TRUE(Play("tap QUIT\nquit"));  // a quit step after it is fine
  Application::ResetQuit();
  ASSERT_TRUE(Play("tap BACK\ntap PLAY\ntap QUIT"));  // and so is quitting last
}

TEST_F(AutoplayTest, AdsAndDriveStepsSetTheirPolicies) {
  ads::SetAutoResolve(false);
  {
    AutoplayRunner runner(engine, *store, out);
    EXPECT_TRUE(ads::AutoResolve());  // headless: ads close themselves while the runner runs
    AutoplayScript s = ParseAutoplayScript("ads skip\ndrive autopilot\n");
    ASSERT_TRUE(runner.Run(s.steps));
    EXPECT_EQ(ads::PeekNextVideoOutcome(), ads::VideoOutcome::Skip);
    EXPECT_TRUE(runner.autopilot());
    ASSERT_TRUE(runner.Run(ParseAutoplayScript("wait 0.1\ndrive idle").steps));  // no car here: nothing to drive
    EXPECT_FALSE(runner.autopilot());
    // Reversing is the brake held, as a player holding BRAKE does; any other drive line lets go of it.
    ASSERT_TRUE(runner.Run(ParseAutoplayScript("drive reverse").steps));
    EXPECT_FALSE(runner.autopilot());
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f);
    ASSERT_TRUE(runner.Run(ParseAutoplayScript("drive autopilot 0.7").steps));
    EXPECT_TRUE(runner.autopilot());
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
  }
  EXPECT_FALSE(ads::AutoResolve());
  ads::SetAutoResolve(true);
  ads::TakeNextVideoOutcome();
}

// Counts its scene's start hooks and frames.
class SceneClock : public Component {
  ZV_COMPONENT(SceneClock)
 public:
  static inline int starts = 0, updates = 0;
  void Start() override { ++starts; }
  void Update() override { ++updates; }
};

// until-scene returns once the scene has run its start hooks and its first frame, however it was
// loaded: a tap right after it meets the scene set up, as a player would.
TEST_F(AutoplayTest, UntilSceneWaitsForTheScenesStartAndFirstFrame) {
  engine.RegisterScene("Third", [](Scene& s) { s.CreateObject("Clock")->AddComponent<SceneClock>(); });
  for (const bool async : {true, false}) {
    SCOPED_TRACE(async ? "loaded in the background" : "loaded at once");
    engine.LoadSceneNow(0);
    SceneClock::starts = SceneClock::updates = 0;
    if (async) SceneManager::LoadSceneAsync("Third");
    else engine.LoadSceneNow(engine.BuildIndexOf("Third"));
    ASSERT_TRUE(Play("until-scene Third 5\n")) << out.str();
    EXPECT_EQ(SceneClock::starts, 1);
    EXPECT_EQ(SceneClock::updates, 1);
  }
}

TEST(AutoplayPath, SuffixesMatchOnSlashBoundaries) {
  EXPECT_TRUE(PathEndsWith("Canvas/Main Menu/Play Button", "Main Menu/Play Button"));
  EXPECT_TRUE(PathEndsWith("Canvas/Main Menu/Play Button", "Canvas/Main Menu/Play Button"));
  EXPECT_TRUE(PathEndsWith("Canvas/Main Menu/Play Button", "Play Button"));
  EXPECT_FALSE(PathEndsWith("Canvas/Main Menu/Play Button", "Button"));
  // The text does end this way, but the match would begin in the middle of the segment Main Menu.
  EXPECT_FALSE(PathEndsWith("Canvas/Main Menu/Play Button", "in Menu/Play Button"));
  // An empty suffix matches nothing; otherwise an empty target would fit every path.
  EXPECT_FALSE(PathEndsWith("Canvas/Main Menu/Play Button", ""));
  EXPECT_FALSE(PathEndsWith("Play Button", "Canvas/Play Button"));
}

// --- the default play, against a small stand-in of the game with the same object paths ---

struct FakeGame {
  PrefsStore* store = nullptr;
  bool showFirstRun = true;
  bool hasPlayButton = true;
  std::vector<bool> plan;  // each race's outcome in turn (true: won); none left: the race never ends
  // Counts from 0, as the saved keys do: the button Level 1 sets 0, and the sixth level is 5.
  int level = 0;
  int races = 0;
  // Counted at the finish of a race, if the car's AiDriver is enabled at that moment.
  int racesDrivenByAutopilot = 0;
  std::vector<std::string> taps;  // what was pressed, in order
};
// The way from the components to the fixture's game, as the engine creates them without arguments.
// SetUp sets it before the first load and TearDown clears it.
FakeGame* g_game = nullptr;

// The stand-in race: the car may be driven after half a second, the outcome shows after 3 s.
class FakeRace : public Component {
  ZV_COMPONENT(FakeRace)
 public:
  SceneObject* car = nullptr;
  SceneObject* hud = nullptr;
  SceneObject* won = nullptr;
  SceneObject* lost = nullptr;
  void Update() override {
    ++frames_;
    // At 60 frames a second, frame 30 is half a second and frame 180 is 3 s.
    if (frames_ == 30) car->GetComponent<VehicleController>()->canControl = true;
    // The outcome is taken on exactly one frame. If the plan is empty then, the counter runs past
    // 180 and this race can never end, even if outcomes were added later.
    if (frames_ != 180 || g_game->plan.empty()) return;
    const bool win = g_game->plan.front();
    // Each finished race uses up one outcome, so a restart gets the next one in the list.
    g_game->plan.erase(g_game->plan.begin());
    ++g_game->races;
    if (car->GetComponent<AiDriver>()->enabled()) ++g_game->racesDrivenByAutopilot;
    car->GetComponent<VehicleController>()->canControl = false;
    // Hides the Pause Button with the rest of the HUD, as only the result panel should offer
    // buttons now.
    hud->SetActive(false);
    if (win) {
      g_game->store->SetInt("0LevelCompleted" + std::to_string(g_game->level), 1);
      // Winning the sixth level completes the Race mode; FakeModeChooser waits for this key.
      if (g_game->level == 5) g_game->store->SetInt("M0_Unlocked", 1);
    }
    (win ? won : lost)->SetActive(true);
  }

 private:
  int frames_ = 0;
};

// The mode chooser opens the Time mode on its first frame once the Race mode is won.
class FakeModeChooser : public Component {
  ZV_COMPONENT(FakeModeChooser)
 public:
  void Update() override {
    if (g_game->store->GetInt("M0_Unlocked") == 1) g_game->store->SetInt("1Level0", 1);
  }
};

struct DefaultPlayTest : ::testing::Test {
  Engine engine;
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  std::ostringstream out;
  FakeGame game;

  static SceneObject* Panel(SceneObject* parent, const std::string& name, bool active) {
    SceneObject* o = parent->CreateChild(name);
    o->AddComponent<UiPanel>();
    o->AddComponent<Image>();
    o->SetActive(active);
    return o;
  }
  // Makes a button whose caption is its name. A press first records the button's full path and
  // then runs the action, so buttons with the same name, such as the two Restart Buttons, can be
  // told apart in the record.
  Button* Tap(SceneObject* parent, const std::string& name, std::function<void()> fn) {
    SceneObject* o = parent->CreateChild(name);
    Button* b = o->AddComponent<Button>();
    o->CreateChild("Text")->AddComponent<TextLabel>()->text = name;
    b->AddListener([this, o, fn = std::move(fn)] {
      game.taps.push_back(o->Path());
      fn();
    });
    return b;
  }

  void SetUp() override {
    log::SetEchoToStderr(false);
    game.store = store.get();
    g_game = &game;
    // The order of registration matters: the boot scene must be number 0 and the consent scene
    // number 1, since both are loaded by number.
    engine.RegisterScene(std::string(scenes::kBoot), [this](Scene& s) {
      SceneObject* canvas = s.CreateObject("Canvas");
      SceneObject* panel = Panel(canvas, "First Run Panel", game.showFirstRun);
      Tap(panel, "Confirm Button", [this] {
        store->SetInt("FirstPlay", 1);
        SceneManager::LoadScene(1);
      });
      // Without the panel the boot scene saves the same key and moves on by itself.
      if (!game.showFirstRun) {
        store->SetInt("FirstPlay", 1);
        SceneManager::LoadScene(1);
      }
    });
    engine.RegisterScene(std::string(scenes::kConsent), [this](Scene& s) {
      SceneObject* panel = Panel(s.CreateObject("Canvas"), "Privacy Panel", true);
      Tap(panel, "Accept Button", [this] {
        store->SetInt("privace_once", 1);
        SceneManager::LoadScene(scenes::kMenu);
      });
    });
    engine.RegisterScene(std::string(scenes::kMenu), [this](Scene& s) {
      SceneObject* canvas = s.CreateObject("Canvas");
      SceneObject* main = Panel(canvas, "Main Menu", true);
      SceneObject* selection = Panel(canvas, "Level Selection", false);
      SceneObject* modes = Panel(selection, "Mode Selection", true);
      modes->AddComponent<FakeModeChooser>();
      SceneObject* levels = Panel(selection, "Level Panel", false);
      SceneObject* race = Panel(levels, "Race Levels", true);
      if (game.hasPlayButton) Tap(main, "Play Button", [=] { selection->SetActive(true); });
      Tap(modes, "Race Mode", [=] { levels->SetActive(true); });
      Tap(modes, "Time Mode", [] {})->interactable = false;
      // Only Level 1 can be pressed. The levels after it are reached through the Claim Button,
      // never from this list.
      for (int l = 1; l <= 6; ++l)
        Tap(race, "Level " + std::to_string(l), [this, l] {
          game.level = l - 1;
          SceneManager::LoadScene(scenes::kGamePlay);
        })->interactable = l == 1;
    });
    engine.RegisterScene(std::string(scenes::kGamePlay), [this](Scene& s) {
      SceneObject* car = s.CreateObject("Player Car");
      car->tag = tags::kPlayer;
      car->AddComponent<VehicleController>();
      // Off at the start, so a driver found enabled at the finish was switched on during the play.
      car->AddComponent<AiDriver>()->SetEnabled(false);
      SceneObject* canvas = s.CreateObject("Canvas");
      SceneObject* hud = Panel(canvas, "GamePlay UI", true);
      SceneObject* pause = Panel(canvas, "Pause UI", false);
      SceneObject* won = Panel(canvas, "Level Complete UI", false);
      SceneObject* lost = Panel(canvas, "Level Fail UI", false);
      Tap(hud, "Pause Button", [=] { pause->SetActive(true); });
      Tap(pause, "Restart Button", [] { SceneManager::LoadScene(scenes::kGamePlay); });
      Tap(pause, "Home Button", [] { SceneManager::LoadScene(scenes::kMenu); });
      // Does nothing, but a press would still be recorded and break the expected list of taps.
      Tap(won, "Reward 2X Button", [] {});
      // Goes on to the next level, also after the sixth; the Restart Buttons reload the race with
      // the level unchanged.
      Tap(won, "Claim Button", [this] {
        ++game.level;
        SceneManager::LoadScene(scenes::kGamePlay);
      });
      Tap(lost, "Restart Button", [] { SceneManager::LoadScene(scenes::kGamePlay); });
      auto* r = s.CreateObject("Race")->AddComponent<FakeRace>();
      r->car = car;
      r->hud = hud;
      r->won = won;
      r->lost = lost;
    });
    // Builds the boot scene with the settings of this moment. A test that changes showFirstRun
    // afterwards has to load it again, while the plan is read only when a race ends.
    engine.LoadSceneNow(0);
  }
  void TearDown() override { g_game = nullptr; }

  AutoplayResult Play() {
    AutoplayRunner runner(engine, *store, out);
    return RunDefaultPlay(runner);
  }
  static std::string Level(int l) { return "Canvas/Level Selection/Level Panel/Race Levels/Level " + std::to_string(l); }
};

TEST_F(DefaultPlayTest, WinsEveryRaceLevelRestartingLostRacesThenOpensTheModeChooser) {
  // Level 1 is lost once and then won, level 2 won, level 3 lost three times and then won, and
  // levels 4 to 6 won: 4 losses and 6 wins make 10 races. Three losses in a row is the most a
  // level may take. The race started by the last Claim has no outcome left, so the play must leave
  // it through the pause menu.
  game.plan = {false, true, true, false, false, false, true, true, true, true};
  const AutoplayResult r = Play();
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(game.races, 10);
  EXPECT_EQ(game.racesDrivenByAutopilot, 10);
  const std::vector<std::string> expected = {
      "Canvas/First Run Panel/Confirm Button",
      "Canvas/Privacy Panel/Accept Button",
      "Canvas/Main Menu/Play Button",
      "Canvas/Level Selection/Mode Selection/Race Mode",
      Level(1),
      "Canvas/Level Fail UI/Restart Button",
      "Canvas/Level Complete UI/Claim Button",
      "Canvas/Level Complete UI/Claim Button",
      "Canvas/Level Fail UI/Restart Button",
      "Canvas/Level Fail UI/Restart Button",
      "Canvas/Level Fail UI/Restart Button",
      "Canvas/Level Complete UI/Claim Button",
      "Canvas/Level Complete UI/Claim Button",
      "Canvas/Level Complete UI/Claim Button",
      "Canvas/Level Complete UI/Claim Button",
      "Canvas/GamePlay UI/Pause Button",
      "Canvas/Pause UI/Home Button",
      "Canvas/Main Menu/Play Button",
  };
  // The full list also proves what was not pressed, such as the 2X reward or the pause menu's
  // Restart Button.
  EXPECT_EQ(game.taps, expected);
  EXPECT_EQ(engine.activeScene()->name(), scenes::kMenu);
  // The last line: the saved keys a second after the mode chooser opened.
  const auto prefs = nlohmann::json::parse(out.str());
  EXPECT_EQ(prefs["M0_Unlocked"], 1);
  EXPECT_EQ(prefs["1Level0"], 1);
  EXPECT_EQ(prefs["privace_once"], 1);
  // The last of the six levels, counted from 0.
  EXPECT_EQ(prefs["0LevelCompleted5"], 1);
}

TEST_F(DefaultPlayTest, TheFirstRunPanelIsTappedOnlyWhenItShows) {
  game.showFirstRun = false;
  // Six wins, one for each level, are the shortest plan with which the default play succeeds.
  game.plan = std::vector<bool>(6, true);
  // SetUp has already built the boot scene with the panel showing, so it is built again without
  // it.
  engine.LoadSceneNow(0);
  ASSERT_TRUE(Play());
  EXPECT_EQ(game.taps.at(0), "Canvas/Privacy Panel/Accept Button");
}

TEST_F(DefaultPlayTest, StepsThatCannotHappenFailNamingTheStepAndTheScreen) {
  // In the first case level 1 is won and level 2 lost four times: the first race and restarts 1 to
  // 3, which is why the message says restart 3. In the second the plan is empty at level 2, so the
  // full 900 s of game time run out. In the third the menu is reached but has no button to tap.
  struct Case {
    const char* name;
    std::function<void(FakeGame&)> setUp;
    std::string expected;
  } cases[] = {
      {"fourth loss", [](FakeGame& g) { g.plan = {true, false, false, false, false}; },
       "race for level 2 (restart 3): the race was lost 4 times"},
      {"race never ends", [](FakeGame& g) { g.plan = {true}; },
       "race for level 2: neither the win panel nor the loss panel showed within 900 s"},
      {"no play button", [](FakeGame& g) { g.hasPlayButton = false; },
       "opening the mode chooser: \"Canvas/Main Menu/Play Button\" was not there to tap within 30 s; on scene "
       "\"Menu\""},
  };
  for (const Case& c : cases) {
    FakeGame fresh;
    fresh.store = game.store;
    // Copies into the fixture's object instead of pointing g_game elsewhere, because the scenes'
    // listeners reach the game through the fixture. The store pointer is carried over first, as a
    // fresh game has none.
    game = fresh;
    c.setUp(game);
    // Sets the keys to 0 so that progress saved by the case before does not count in this one.
    for (const auto& [k, v] : store->All()) store->SetInt(k, 0);
    // The case before stopped on another scene, and the menu must be built with this case's
    // settings.
    engine.LoadSceneNow(0);
    const AutoplayResult r = Play();
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_NE(r.error.find("default play, " + c.expected), std::string::npos) << c.name << ": " << r.error;
    EXPECT_NE(r.error.find("visible panels:"), std::string::npos) << r.error;
  }
}

// The command around the runner: the script file and its wrong lines.
struct AutoplayCommandTest : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    log::SetEchoToStderr(false);
    // Named after the running test, so tests run side by side do not share files. Anything left
    // there by an earlier run is removed before use.
    dir = std::filesystem::temp_directory_path() /
          ("zv_autoplay_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Closed before the directory goes, since on some systems a file that is still open cannot be
    // deleted.
    log::Close();
    std::filesystem::remove_all(dir);
  }
  struct Run {
    int code;
    std::string out, err;
  };
  // Calls the command as main would and returns its exit code and both streams. The argument array
  // holds bare pointers into args and dd, so both must live until RunCli returns. All calls in one
  // test use the same data directory.
  Run Cli(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"zorvanta", "autoplay"};
    for (auto& a : args) argv.push_back(a.c_str());
    const std::string dd = (dir / "data").string();
    argv.push_back("--data-dir");
    argv.push_back(dd.c_str());
    std::ostringstream o, e;
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), o, e);
    return {code, o.str(), e.str()};
  }
  // Each call overwrites the same file. The temporary stream closes at the end of its statement,
  // so the text is on disk before the path is returned.
  std::string Script(const std::string& text) {
    const auto p = dir / "script.txt";
    std::ofstream(p) << text;
    return p.string();
  }
};

TEST_F(AutoplayCommandTest, WrongLinesAreReportedWithFileAndLineBeforeAnythingRuns) {
  const std::string file = Script("prefs\nwait\nscreen\ndrive fast\n");
  const Run r = Cli({"--script", file});
  // Both wrong lines are reported in one go, and the exit code is 2, not the 1 of a step that
  // failed while playing.
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");  // the good first line did not run
  EXPECT_NE(r.err.find("autoplay: " + file + ":2: wait is missing an argument"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("autoplay: " + file + ":4: drive 'fast'"), std::string::npos) << r.err;
  // No saved keys file means that the game's data was not even opened.
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "prefs.db"));
}

// As race and prefs set: progress that cannot be saved is not played over as if it could (a FIFO in the
// store's place here): exit 1 before anything runs, saying why.
TEST_F(AutoplayCommandTest, AStoreThatCannotBeUsedExitsOneBeforeAnythingRuns) {
  std::filesystem::create_directories(dir / "data");
  ASSERT_EQ(mkfifo((dir / "data" / "prefs.db").c_str(), 0644), 0);
  const Run r = Cli({"--script", Script("until-scene Menu 60\nprefs\n")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the saved progress cannot be used"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("FIFO"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(AutoplayCommandTest, AnUnreadableScriptIsNamed) {
  // One path does not exist; the other exists but is a directory, which cannot be read as a
  // script.
  for (const std::string& file : {(dir / "missing.txt").string(), dir.string()}) {
    const Run r = Cli({"--script", file});
    EXPECT_EQ(r.code, 2) << file;
    EXPECT_NE(r.err.find("autoplay: the script " + file), std::string::npos) << r.err;
  }
}

TEST_F(AutoplayCommandTest, AScriptPlaysTheGameFromItsBootScene) {
  const Run r = Cli({"--script", Script("tap START\nuntil-scene Consent 10\ntap ACCEPT\nuntil-scene Menu 30\nprefs\nscreen\n"),
                     "--seed", "7"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The output holds one line per printing step, in script order: prefs first, then screen.
  std::istringstream lines(r.out);
  std::string prefs, screen;
  std::getline(lines, prefs);
  std::getline(lines, screen);
  EXPECT_EQ(nlohmann::json::parse(prefs)["FirstPlay"], 1);  // the boot scene seeded the first run
  EXPECT_EQ(nlohmann::json::parse(screen)["scene"], "Menu");
  // A failed step: exit 1, the file and line named.
  const std::string file = Script("until-scene GamePlay 1\n");
  const Run f = Cli({"--script", file});
  EXPECT_EQ(f.code, 1);
  EXPECT_NE(f.err.find("autoplay: " + file + ":1: until-scene \"GamePlay\" 1: not there after 1 s"),
            std::string::npos)
      << f.err;
}

}  // namespace
