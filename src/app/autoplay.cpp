/*
 * Plays the game without a person: it finds buttons by object path or label text, clicks them, and
 * steps the engine until a scene or widget shows up. Scripted steps go through Run and RunStep,
 * the built-in play through DefaultPlay, and both rest on Tap, RunUntil and Frame. Frame is the
 * one place here that advances the engine, so time limits are game time counted in frames, not
 * wall time. Once the game has asked to quit, Frame refuses to step and waits end early. Failures
 * come back as AutoplayResult values, usually with a summary of the screen.
 */
#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "core/tags.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle.h"
#include "race/race_view.h"

namespace zv {

namespace {

// Layout needs a screen; visibility does not depend on its size.
constexpr Vec2 kScreen{UiLayout::kReferenceWidth, UiLayout::kReferenceHeight};

// Rounds up to whole frames at 60 a second: 0.5 s gives 30 and 0.51 s (30.6) gives 31. The small
// subtraction keeps a product that lands a hair above a whole number from costing an extra frame.
long FramesFor(double seconds) { return static_cast<long>(std::ceil(seconds * 60.0 - 1e-6)); }

std::string Dump(const nlohmann::ordered_json& j) {
  // Indent -1 keeps the output on one line. The replace handler puts a substitute character where
  // a string is not valid UTF-8; the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Whether the object's path ends with `suffix` on '/' boundaries, read from the names up the parent chain.
bool ObjectPathEndsWith(const SceneObject& o, std::string_view suffix) {
  if (suffix.empty()) return false;
  const SceneObject* at = &o;
  std::string_view rest = suffix;
  while (at) {
    // Each round compares the last segment of what is left with one object, then moves to the
    // parent. For "Panel/Play" the object must be named "Play" and its parent "Panel"; objects
    // above that are not looked at. A segment never holds a slash, so an object with one in its
    // own name cannot match.
    const std::size_t slash = rest.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (segment != at->name) return false;
    if (slash == std::string_view::npos) return true;
    rest = rest.substr(0, slash);
    at = at->parent();
  }
  // The parents ran out before the suffix did, as with a suffix that names more levels than the
  // object has.
  return false;
}

bool IsSelfOrAncestor(const SceneObject* ancestor, const SceneObject* o) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// Looks up the whole parent chain, so an object counts as going away when only an ancestor has
// been marked.
bool AnyDestroyPending(const SceneObject* o) {
  for (; o; o = o->parent())
    if (o->destroyPending()) return true;
  return false;
}

// The loaded scenes' objects in paint order (UiLayout's order: the active scene, then the persistent one,
// roots by canvas sorting order, each object before its children), visible ones only.
void WalkVisible(Engine& engine, const std::function<void(SceneObject&)>& fn) {
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    // Returning here skips the whole subtree, so nothing below an inactive or dying object reaches
    // the callback.
    if (!o.activeInHierarchy() || o.destroyPending()) return;
    fn(o);
    for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.GetChild(i));
  };
  for (SceneObject* r : UiLayout::RootsInPaintOrder(engine)) walk(*r);
}

std::string SceneName(Engine& e) { return e.activeScene() ? e.activeScene()->name() : std::string(); }

// Without a step the line is 0; RunStep wraps such a failure again to add the script line.
AutoplayResult Failure(const AutoplayStep* step, std::string message) {
  AutoplayResult r;
  r.exitCode = 1;
  r.line = step ? step->line : 0;
  r.error = std::move(message);
  return r;
}

}  // namespace

bool PathEndsWith(std::string_view path, std::string_view suffix) {
  // The size check also keeps the subtraction below from wrapping round.
  if (suffix.empty() || suffix.size() > path.size()) return false;
  if (path.substr(path.size() - suffix.size()) != suffix) return false;
  // The match must begin at a segment: "Button" fits "Menu/Button" but not "Menu/BigButton", where
  // the character before it is a "g".
  return path.size() == suffix.size() || path[path.size() - suffix.size() - 1] == '/';
}

// --- the screen ---

std::string AutoplayScreen::ToJson() const {
  nlohmann::ordered_json j;
  j["scene"] = scene;
  j["labels"] = nlohmann::ordered_json::array();
  for (auto& l : labels) j["labels"].push_back({{"path", l.path}, {"text", l.text}});
  j["buttons"] = nlohmann::ordered_json::array();
  for (auto& b : buttons)
    j["buttons"].push_back({{"path", b.path}, {"text", b.text}, {"interactable", b.interactable}});
  j["panels"] = panels;
  return Dump(j);
}

std::string AutoplayScreen::Summary() const {
  // Caps the buttons only: with 45 of them, 40 are listed and " and 5 more" follows. Panels are
  // listed in full.
  constexpr std::size_t kMaxListed = 40;
  std::ostringstream o;
  o << "on scene \"" << scene << "\", visible buttons: ";
  if (buttons.empty()) o << "none";
  for (std::size_t i = 0; i < buttons.size() && i < kMaxListed; ++i) {
    const ButtonInfo& b = buttons[i];
    o << (i ? ", " : "") << '"' << b.path << '"';
    if (!b.text.empty()) o << " (\"" << b.text << "\")";
    if (!b.interactable) o << " [not interactable]";
  }
  if (buttons.size() > kMaxListed) o << " and " << buttons.size() - kMaxListed << " more";
  o << "; visible panels: ";
  if (panels.empty()) o << "none";
  for (std::size_t i = 0; i < panels.size(); ++i) o << (i ? ", " : "") << '"' << panels[i] << '"';
  return o.str();
}

// --- the runner ---

AutoplayRunner::AutoplayRunner(Engine& engine, PrefsStore& store, std::ostream& out)
    : engine_(engine), store_(store), out_(out), previousAutoResolve_(ads::AutoResolve()) {
  // The setting found on entry was saved in the initializer list, before this line changes it, and
  // the destructor puts it back.
  ads::SetAutoResolve(true);
  // A quit request left from an earlier run would otherwise make the first Frame end this one.
  Application::ResetQuit();
}

AutoplayRunner::~AutoplayRunner() { ads::SetAutoResolve(previousAutoResolve_); }

// Returns whether the game is still running. The frame in which the game asks to quit is run and
// counted but already returns false; later calls do nothing.
bool AutoplayRunner::Frame() {
  if (gameQuit_) return false;
  // Tried before every frame because the player's car may not exist yet, may not be under control
  // yet, or may be replaced by a new scene's car.
  if (autopilot_) EngageAutopilot();
  engine_.Frame(kFrameSeconds);
  ++frames_;
  if (Application::quitRequested()) {
    gameQuit_ = true;
    log::Info("autoplay: the game asked to quit after ", frames_, " frames");
  }
  return !gameQuit_;
}

void AutoplayRunner::EngageAutopilot() {
  SceneObject* car = engine_.FindWithTag(tags::kPlayer);
  if (!car) return;
  auto* vc = car->GetComponent<VehicleController>();
  auto* ai = car->GetComponent<AiDriver>();
  // A car that cannot be controlled yet is left for a later frame. One whose driver already runs
  // is left alone, so the per-frame calls do not set it up again.
  if (!vc || !ai || !vc->canControl || ai->enabled()) return;
  ai->DriveLikeAPlayer(skill_);
  // The race hands its AI cars the level's waypoint path; the player's car gets the same one.
  if (!ai->waypointPath)
    if (const RaceView* race = LiveRaceView(); race && race->waypoints) ai->waypointPath = race->waypoints;
  // Enabled last, once the driving style and any path found are in place.
  ai->SetEnabled(true);
}

// Reverse and autopilot exclude each other, and each setter switches the other off. The calls do
// not loop, because only switching on calls the other setter, and that call switches off.
void AutoplayRunner::SetReverse(bool on) {
  reverse_ = on;
  if (on) SetAutopilot(false);
  if (on) Input::SetAxis("Vertical", -1.0f);
  else Input::ClearAxis("Vertical");
}

void AutoplayRunner::SetAutopilot(bool on, float skill) {
  autopilot_ = on;
  skill_ = skill;
  if (on && reverse_) SetReverse(false);
  // Switching on only records the wish, and the next Frame engages the driver. Switching off has
  // to stop a running driver here, since Frame does nothing about it.
  if (on) return;
  if (SceneObject* car = engine_.FindWithTag(tags::kPlayer))
    if (auto* ai = car->GetComponent<AiDriver>(); ai && ai->enabled()) ai->SetEnabled(false);
}

AutoplayScreen AutoplayRunner::Screen() {
  AutoplayScreen s;
  s.scene = SceneName(engine_);
  const std::vector<PaintItem> items = UiLayout::Collect(engine_, kScreen);
  std::vector<std::pair<const SceneObject*, const TextLabel*>> labels;
  // Labels are gathered in a first pass because a button's text comes from labels at or below its
  // object, wherever they stand in paint order.
  for (const PaintItem& it : items)
    if (auto* l = dynamic_cast<const TextLabel*>(it.widget)) {
      s.labels.push_back({it.object->Path(), l->text});
      labels.emplace_back(it.object, l);
    }
  for (const PaintItem& it : items)
    if (auto* b = dynamic_cast<Button*>(it.widget)) {
      AutoplayScreen::ButtonInfo info;
      info.button = b;
      info.path = it.object->Path();
      info.interactable = b->interactable;
      for (auto& [o, l] : labels)
        if (IsSelfOrAncestor(it.object, o)) {
          // Several labels join with spaces in paint order, so "Buy" and "500" read "Buy 500";
          // info.labels keeps them apart.
          info.text += (info.labels.empty() ? "" : " ") + l->text;
          info.labels.push_back(l->text);
        }
      s.buttons.push_back(std::move(info));
    }
  WalkVisible(engine_, [&](SceneObject& o) {
    if (o.GetComponent<UiPanel>()) s.panels.push_back(o.Path());
  });
  return s;
}

std::string AutoplayRunner::PrefsJson() const {
  // Starts as an object so that an empty store prints {} and not null.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [k, v] : store_.All()) j[k] = v;
  return Dump(j);
}

// Finds a button by path suffix or by the exact text of one label on it; the joined text that
// Screen reports is not compared. The button returned may be non-interactable, which callers check
// themselves.
Button* AutoplayRunner::VisibleButton(std::string_view target) {
  // An empty target would otherwise equal any visible label without text.
  if (target.empty()) return nullptr;
  const std::vector<PaintItem> items = UiLayout::Collect(engine_, kScreen);
  std::vector<const SceneObject*> labelled;  // objects of visible labels that read `target`
  for (const PaintItem& it : items)
    if (auto* l = dynamic_cast<const TextLabel*>(it.widget); l && l->text == target) labelled.push_back(it.object);
  // Runs from the last painted item back, so when several buttons match, the one painted on top is
  // chosen. Path and label matches rank alike; only paint order decides.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    auto* b = dynamic_cast<Button*>(it->widget);
    if (!b) continue;
    if (ObjectPathEndsWith(*it->object, target)) return b;
    for (const SceneObject* o : labelled)
      if (IsSelfOrAncestor(it->object, o)) return b;
  }
  return nullptr;
}

// A button can match by path or label, a panel by path alone.
bool AutoplayRunner::IsVisible(std::string_view target) {
  if (VisibleButton(target)) return true;
  for (UiPanel* p : engine_.FindObjectsOfType<UiPanel>()) {
    const SceneObject& o = p->gameObject();
    if (!AnyDestroyPending(&o) && ObjectPathEndsWith(o, target)) return true;
  }
  return false;
}

// Explains why VisibleButton found nothing: it searches the loaded scenes for buttons that match
// but are not visible and gives a reason for each.
std::string AutoplayRunner::HiddenOrUnknown(std::string_view target) {
  std::vector<std::string> hidden;
  for (Scene* s : engine_.LoadedScenes())
    s->WalkAll([&](SceneObject& o) {
      Button* b = o.GetComponent<Button>();
      if (!b) return true;
      // Labels are searched only when the path does not match, so the hidden-label reason can be
      // given only for a button found by its text.
      bool matches = ObjectPathEndsWith(o, target);
      bool labelHidden = false;
      if (!matches)
        o.Walk([&](SceneObject& d) {
          for (TextLabel* l : d.GetComponents<TextLabel>())
            if (l->text == target) {
              matches = true;
              labelHidden = !l->isActiveAndEnabled();
            }
          return !matches;
        });
      if (!matches) return true;
      std::string why;
      // The first reason that holds is reported, so the order matters: a button that is both dying
      // and inactive reads "being destroyed". The last branch covers causes these checks do not
      // tell apart.
      if (AnyDestroyPending(&o)) why = "being destroyed";
      else if (!o.activeInHierarchy()) why = "inactive";
      else if (!b->enabled()) why = "its Button is disabled";
      else if (labelHidden) why = "its label is hidden";
      else why = "hidden";
      hidden.push_back("\"" + o.Path() + "\" (" + why + ")");
      return true;
    });
  if (hidden.empty()) return "no button matches \"" + std::string(target) + "\"";
  std::string m = "no visible button matches \"" + std::string(target) + "\"; hidden: ";
  for (std::size_t i = 0; i < hidden.size(); ++i) m += (i ? ", " : "") + hidden[i];
  return m;
}

AutoplayResult AutoplayRunner::Tap(std::string_view target) {
  Button* b = VisibleButton(target);
  if (!b) return Failure(nullptr, HiddenOrUnknown(target) + "; " + Screen().Summary());
  // Taken before the click, after which the button may be gone.
  const std::string path = b->gameObject().Path();
  if (!b->interactable)
    return Failure(nullptr, "the button \"" + path + "\" is visible but not interactable; " + Screen().Summary());
  log::Info("autoplay: tap ", path, " at frame ", frames_);
  b->Click();  // may destroy the button or load a scene: touch nothing after it
  // Gives the click one frame to take effect. The result is ignored on purpose of the contract: a
  // tap that makes the game quit still succeeded, and the next step sees the quit.
  Frame();
  return {};
}

bool AutoplayRunner::InScene(std::string_view name) const {
  // A scene that loaded in frame N (or between N and N + 1) starts and runs its first frame in N + 1.
  return SceneName(engine_) == name && engine_.frameCount() > engine_.sceneLoadedAtFrame();
}

bool AutoplayRunner::RunUntil(const std::function<bool()>& done, double seconds) {
  // Asked before any frame runs, so a condition that already holds costs no game time, and a limit
  // of 0 s is a plain check.
  if (done()) return true;
  const long frames = FramesFor(seconds);
  for (long i = 0; i < frames; ++i) {
    // The last frame before a quit may still have met the condition, so it is asked once more.
    if (!Frame()) return done();
    if (done()) return true;
  }
  return false;
}

AutoplayResult AutoplayRunner::RunStep(const AutoplayStep& s) {
  auto fail = [&](const std::string& m) { return Failure(&s, DescribeStep(s) + ": " + m); };
  auto secs = [](double v) {
    // A stream prints 30 as "30", where std::to_string would give "30.000000".
    std::ostringstream o;
    o << v;
    return o.str();
  };
  switch (s.kind) {
    case AutoplayStepKind::Tap: {
      AutoplayResult r = Tap(s.target);
      if (!r) return fail(r.error);
      return r;
    }
    case AutoplayStepKind::Wait: {
      // A quit cuts the wait short without failing this step; Run reports it at the next step,
      // unless that one is Quit.
      const long frames = FramesFor(s.seconds);
      for (long i = 0; i < frames && Frame(); ++i) {
      }
      return {};
    }
    case AutoplayStepKind::UntilScene: {
      // A name that is not registered can never become the active scene, so it fails at once and
      // does not use up the time limit.
      if (engine_.BuildIndexOf(s.target) < 0) return fail("no scene \"" + s.target + "\" is registered");
      if (RunUntil([&] { return InScene(s.target); }, s.seconds)) return {};
      if (gameQuit_) return fail("the game quit first");
      return fail("not there after " + secs(s.seconds) + " s; " + Screen().Summary());
    }
    case AutoplayStepKind::UntilVisible: {
      if (RunUntil([&] { return IsVisible(s.target); }, s.seconds)) return {};
      if (gameQuit_) return fail("the game quit first");
      return fail("nothing matching became visible in " + secs(s.seconds) + " s; " + Screen().Summary());
    }
    case AutoplayStepKind::Drive:
      if (s.reverse) SetReverse(true);
      else {
        // Needed even when the autopilot is to be off: SetAutopilot drops reverse only when
        // switching on, and the axis would stay held at -1.
        if (reverse_) SetReverse(false);
        SetAutopilot(s.autopilot, s.skill);
      }
      return {};
    case AutoplayStepKind::Ads: ads::SetNextVideoOutcome(s.outcome); return {};
    // Flushed so that whoever reads the output gets the line while the run goes on.
    case AutoplayStepKind::Screen: out_ << Screen().ToJson() << "\n" << std::flush; return {};
    case AutoplayStepKind::Prefs: out_ << PrefsJson() << "\n" << std::flush; return {};
    case AutoplayStepKind::Quit: {
      AutoplayResult r;
      r.quit = true;
      return r;
    }
  }
  return {};
}

AutoplayResult AutoplayRunner::Run(const std::vector<AutoplayStep>& steps) {
  for (const AutoplayStep& s : steps) {
    // A Quit step is still accepted after the game has quit, so a script may end with one either
    // way.
    if (gameQuit_ && s.kind != AutoplayStepKind::Quit)
      return Failure(&s, DescribeStep(s) + ": the game had already quit");
    AutoplayResult r = RunStep(s);
    if (!r || r.quit) return r;
  }
  return {};
}

// --- the default play ---

namespace {

// The built-in play: reach the menu, start Race level 1, win through to the mode's end, go home,
// reopen the mode chooser and print the saved keys. Each stage expects the screen the one before
// it left, and the first failure ends the play.
class DefaultPlay {
 public:
  explicit DefaultPlay(AutoplayRunner& r) : r_(r) {}

  AutoplayResult Run() {
    using namespace autoplay_paths;
    if (auto f = ToMenu(); !f) return f;
    if (auto f = WaitAndTap("opening the mode chooser", kPlayButton, 30); !f) return f;
    if (auto f = WaitAndTap("choosing the Race mode", kRaceMode, 30); !f) return f;
    if (auto f = WaitAndTap("choosing level 1", kRaceLevel1, 30); !f) return f;
    // No car is needed yet; Frame engages the driver once the race scene has one that can be
    // controlled.
    r_.SetAutopilot(true);
    if (auto f = Races(); !f) return f;
    if (auto f = Home(); !f) return f;
    r_.SetAutopilot(false);
    if (auto f = WaitAndTap("opening the mode chooser again", kPlayButton, 30); !f) return f;
    AutoplayStep wait;
    wait.kind = AutoplayStepKind::Wait;
    wait.seconds = 1;
    // Gives the reopened chooser a second of frames before the saved keys are printed.
    r_.RunStep(wait);
    AutoplayStep prefs;
    prefs.kind = AutoplayStepKind::Prefs;
    return r_.RunStep(prefs);
  }

 private:
  AutoplayResult Fail(const std::string& step, const std::string& what) {
    return Failure(nullptr, "default play, " + step + ": " + what + "; " + r_.Screen().Summary());
  }

  // Stricter than visible: a button shown but not yet interactable keeps the caller waiting, where
  // Tap would fail on it.
  bool Tappable(std::string_view path) {
    Button* b = r_.VisibleButton(path);
    return b && b->interactable;
  }

  AutoplayResult WaitAndTap(const std::string& step, std::string_view path, double timeout) {
    if (!r_.RunUntil([&] { return Tappable(path); }, timeout))
      return Fail(step, r_.gameQuit() ? "the game quit"
                                      : "\"" + std::string(path) + "\" was not there to tap within " +
                                            std::to_string(static_cast<int>(timeout)) + " s");
    AutoplayResult t = r_.Tap(path);
    // Tap's own error already ends with the screen summary, so Failure is used here; Fail would
    // add it twice.
    if (!t) return Failure(nullptr, "default play, " + step + ": " + t.error);
    return t;
  }

  AutoplayResult WaitForScene(const std::string& step, std::string_view scene, double timeout) {
    if (r_.RunUntil([&] { return r_.InScene(scene); }, timeout)) return {};
    return Fail(step, r_.gameQuit() ? "the game quit"
                                    : "scene \"" + std::string(scene) + "\" did not open within " +
                                          std::to_string(static_cast<int>(timeout)) + " s");
  }

  std::string SceneNow() {
    const Scene* s = r_.engine().activeScene();
    return s ? s->name() : std::string();
  }

  // Boot and consent: the first-run panel's confirm and the privacy panel's accept, each when it shows.
  AutoplayResult ToMenu() {
    using namespace autoplay_paths;
    const std::string step = "from the boot scene to the menu";
    // 120 s is 7200 frames from now. Taps count towards it too, as each runs a frame.
    const long limit = r_.frames() + FramesFor(120);
    // Each button is tapped at most once, even if it stays on screen for some frames afterwards.
    bool confirmed = false, accepted = false;
    // Neither panel is required: if the boot goes straight to the menu, the loop just runs frames
    // until it is active.
    while (SceneNow() != scenes::kMenu) {
      if (r_.gameQuit()) return Fail(step, "the game quit");
      if (r_.frames() >= limit) return Fail(step, "the menu did not open within 120 s");
      const std::string scene = SceneNow();
      if (scene == scenes::kBoot && !confirmed && Tappable(kFirstRunConfirm)) {
        confirmed = true;
        if (auto t = r_.Tap(kFirstRunConfirm); !t) return Failure(nullptr, "default play, " + step + ": " + t.error);
        continue;
      }
      if (scene == scenes::kConsent && !accepted && Tappable(kPrivacyAccept)) {
        accepted = true;
        if (auto t = r_.Tap(kPrivacyAccept); !t) return Failure(nullptr, "default play, " + step + ": " + t.error);
        continue;
      }
      r_.Frame();
    }
    return {};
  }

  // Every Race level in turn until the mode's last level is won: claim each win (the claim loads the next
  // level), restart a lost race at most three times per level.
  AutoplayResult Races() {
    using namespace autoplay_paths;
    constexpr int kMaxWins = 30;       // far more levels than the mode has: a stop for a key never written
    constexpr int kMaxRestarts = 3;
    constexpr double kRaceTimeout = 900;  // game seconds from the scene's start to the win or loss panel
    const std::string unlocked = keys::ModeUnlockedKey(0);
    int wins = 0, restarts = 0;
    // The saved key decides when the mode is finished, not the count of wins. If it is already 1,
    // no race is run.
    while (r_.store().GetInt(unlocked) != 1) {
      const std::string step = "race for level " + std::to_string(wins + 1) +
                               (restarts ? " (restart " + std::to_string(restarts) + ")" : "");
      if (wins >= kMaxWins) return Fail(step, unlocked + " is still not 1 after " + std::to_string(wins) + " wins");
      if (auto f = WaitForScene(step, scenes::kGamePlay, 60); !f) return f;
      if (!r_.RunUntil([&] { return Tappable(kClaim) || Tappable(kRestart); }, kRaceTimeout))
        return Fail(step, r_.gameQuit() ? "the game quit"
                                        : "neither the win panel nor the loss panel showed within " +
                                              std::to_string(static_cast<int>(kRaceTimeout)) + " s");
      const bool won = Tappable(kClaim);
      // Reached on the fourth loss of one level, the first race plus three restarts, which is why
      // the message adds 1.
      if (!won && restarts == kMaxRestarts)
        return Fail(step, "the race was lost " + std::to_string(kMaxRestarts + 1) + " times");
      const std::string_view button = won ? kClaim : kRestart;
      log::Info("autoplay: ", step, won ? " won" : " lost");
      if (auto t = r_.Tap(button); !t) return Failure(nullptr, "default play, " + step + ": " + t.error);
      // The panel goes with the old race (a new scene, or the panel closed) before the next race counts.
      if (!r_.RunUntil([&] { return !r_.IsVisible(button); }, 60))
        return Fail(step, "\"" + std::string(button) + "\" was still there 60 s after the tap");
      if (won) {
        ++wins;
        // A fresh level gets its full three restarts.
        restarts = 0;
      } else {
        ++restarts;
      }
    }
    return {};
  }

  // Back to the menu from the race screen: pause, then the pause panel's home button.
  AutoplayResult Home() {
    using namespace autoplay_paths;
    const std::string step = "going home";
    if (!r_.RunUntil([&] { return SceneNow() == scenes::kMenu || Tappable(kPause); }, 120))
      return Fail(step, r_.gameQuit() ? "the game quit" : "the race screen's pause button did not show within 120 s");
    // The game may have returned to the menu by itself, and then there is nothing to pause.
    if (SceneNow() == scenes::kMenu) return {};
    if (auto t = r_.Tap(kPause); !t) return Failure(nullptr, "default play, " + step + ": " + t.error);
    if (auto f = WaitAndTap(step, kPauseHome, 30); !f) return f;
    return WaitForScene(step, scenes::kMenu, 60);
  }

  AutoplayRunner& r_;
};

}  // namespace

AutoplayResult RunDefaultPlay(AutoplayRunner& runner) { return DefaultPlay(runner).Run(); }

}  // namespace zv
