// The headless scripted player: runs autoplay steps (autoplay_script.h) against a running engine, frame by
// frame (1/60 s each, as fast as the machine allows), and prints what the steps ask for.
//
//   GameApp app(GameApp::Options{dataDir, seed});
//   app.engine().LoadSceneNow(0);
//   AutoplayRunner runner(app.engine(), app.store(), std::cout);
//   AutoplayResult r = runner.Run(ParseAutoplayScript(text).steps);   // or RunDefaultPlay(runner)
//
// What is "visible": a button is visible when its object is active in the hierarchy, neither it nor an
// ancestor is being destroyed and its Button is enabled (exactly the widgets UiLayout::Collect paints); a
// label is a visible TextLabel; a panel is a visible object carrying UiPanel. Everything is listed in
// paint order, the topmost last.
//
// A target (tap, until-visible) names a button by the end of its object path on '/' boundaries
// ("Main Menu/Play Button" matches "Canvas/Main Menu/Play Button") or by the exact text of one of its
// visible labels (a TextLabel on the button's object or below it); until-visible also takes a panel by
// its path's end. With several visible matches, tap presses the one painted last.
//
// A tap presses the button between frames as a click does (its listeners run), then runs one frame, so
// that what the click started (a scene load at the end of the frame, say) has happened before the next
// step. While the autopilot is on, before every frame the player's car (tagged "Player") gets its
// AiDriver enabled, on the race's waypoint path, as soon as its VehicleController may be driven.
//
// The runner sets the headless ad policy (ads close themselves) for its lifetime.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/autoplay_script.h"

namespace zv {

class Engine;
class PrefsStore;
class SceneObject;
class Button;

struct AutoplayResult {
  int exitCode = 0;   // 0 done (or quit), 1 a step failed
  int line = 0;       // the failed step's script line (0: a step made in code)
  std::string error;  // what failed and what was visible then
  bool quit = false;  // a quit step ended the run
  explicit operator bool() const { return exitCode == 0; }
};

// What is on screen at one moment, in paint order.
struct AutoplayScreen {
  struct Label {
    std::string path, text;
  };
  struct ButtonInfo {
    Button* button = nullptr;
    std::string path, text;           // text: the button's visible label texts joined by a space
    std::vector<std::string> labels;  // those texts one by one
    bool interactable = true;
  };
  std::string scene;
  std::vector<Label> labels;
  std::vector<ButtonInfo> buttons;
  std::vector<std::string> panels;
  // One JSON line: {"scene", "labels": [{"path", "text"}], "buttons": [{"path", "text", "interactable"}],
  // "panels": [path, ...]}, no newline.
  std::string ToJson() const;
  // A short summary for error messages: the scene, the visible buttons and panels.
  std::string Summary() const;
};

// Whether `path` ends with `suffix` on '/' boundaries.
bool PathEndsWith(std::string_view path, std::string_view suffix);

class AutoplayRunner {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

  AutoplayRunner(Engine& engine, PrefsStore& store, std::ostream& out);
  ~AutoplayRunner();
  AutoplayRunner(const AutoplayRunner&) = delete;
  AutoplayRunner& operator=(const AutoplayRunner&) = delete;

  // Runs the steps in order; stops at the first failure or at quit. A game that quits (Application::Quit)
  // before the steps are done is a failure; on the last step it is not.
  AutoplayResult Run(const std::vector<AutoplayStep>& steps);
  AutoplayResult RunStep(const AutoplayStep& step);

  // --- primitives (the default play uses them) ---
  // One frame of 1/60 s (the autopilot engages first). False once the game has asked to quit.
  bool Frame();
  AutoplayScreen Screen();
  std::string PrefsJson() const;
  // The visible button a tap on `target` would press (nullptr: none visible).
  Button* VisibleButton(std::string_view target);
  // A visible button or panel matches `target`.
  bool IsVisible(std::string_view target);
  // Presses the button (see above); the error names what was visible.
  AutoplayResult Tap(std::string_view target);
  // Runs frames until `done` holds (checked before each frame and after the last) or `seconds` of frames
  // have run; false on a timeout or a quit.
  bool RunUntil(const std::function<bool()>& done, double seconds);
  // The active scene is `name` and has run its start hooks and its first frame (a scene that has just
  // loaded has neither: a button pressed then would find it half set up).
  bool InScene(std::string_view name) const;
  // The game has asked to quit (Application::Quit); no more frames run.
  bool gameQuit() const { return gameQuit_; }
  void SetAutopilot(bool on, float skill = 1.0f);  // as a player of this skill
  void SetReverse(bool on);                        // the player's brake held (reverse), the autopilot off
  bool autopilot() const { return autopilot_; }
  long frames() const { return frames_; }
  Engine& engine() { return engine_; }
  PrefsStore& store() { return store_; }

 private:
  void EngageAutopilot();
  std::string HiddenOrUnknown(std::string_view target);

  Engine& engine_;
  PrefsStore& store_;
  std::ostream& out_;
  bool autopilot_ = false;
  float skill_ = 1.0f;
  bool reverse_ = false;
  bool gameQuit_ = false;
  bool previousAutoResolve_ = true;
  long frames_ = 0;
};

// Plays a fresh install from the boot scene without a script: through the first-run and privacy panels to
// the menu, every Race level on the autopilot until "M0_Unlocked" is 1, home, the mode chooser once more,
// then prints `prefs`. Each step waits with a timeout; a step that cannot happen fails with its name and
// what was visible.
AutoplayResult RunDefaultPlay(AutoplayRunner& runner);

// The object paths the default play taps.
namespace autoplay_paths {
inline constexpr std::string_view kFirstRunConfirm = "Canvas/First Run Panel/Confirm Button";
inline constexpr std::string_view kPrivacyAccept = "Canvas/Privacy Panel/Accept Button";
inline constexpr std::string_view kPlayButton = "Canvas/Main Menu/Play Button";
inline constexpr std::string_view kRaceMode = "Canvas/Level Selection/Mode Selection/Race Mode";
inline constexpr std::string_view kRaceLevel1 = "Canvas/Level Selection/Level Panel/Race Levels/Level 1";
inline constexpr std::string_view kClaim = "Canvas/Level Complete UI/Claim Button";
inline constexpr std::string_view kRestart = "Canvas/Level Fail UI/Restart Button";
inline constexpr std::string_view kPause = "Canvas/GamePlay UI/Pause Button";
inline constexpr std::string_view kPauseHome = "Canvas/Pause UI/Home Button";
}  // namespace autoplay_paths

}  // namespace zv
