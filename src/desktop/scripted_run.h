// Scripted runs of the window for screenshots: ZV_SCREENSHOT takes one picture at a given time,
// ZV_AUTOCLICK presses buttons, taps the screen or taps keys on the way (model/autoclick.h). Taps and
// keys go through SDL's own event queue, so the game sees them as it sees a player's.
#pragma once

#ifdef ZV_HAVE_DESKTOP
#include <SDL.h>

#include <string>
#include <vector>

#include "desktop/model/autoclick.h"
#include "platform/engine/engine.h"

namespace zv::desktop {

struct ScreenshotPlan {
  std::string file;
  double after = 3.0;  // seconds of unscaled game time
  std::vector<AutoClickStep> clicks;
  std::size_t nextClick = 0;
};

class ScriptedRun {
 public:
  ScriptedRun(ScreenshotPlan plan, SDL_Window* window) : plan_(std::move(plan)), window_(window) {}
  // Before the frame's events are polled: last frame's scripted releases, then the steps now due.
  void Step(Engine& engine, Vec2 pointScale);
  bool Due(const Engine& engine) const { return engine.unscaledTime() >= plan_.after; }
  double after() const { return plan_.after; }
  // Reads the frame just drawn and writes it; 0, or 1 with a message on stderr.
  int TakeScreenshot(Engine& engine, Vec2 drawable);

 private:
  // A scripted tap or key goes down in one frame and up in the next, through SDL's queue.
  void PushTap(const AutoClickStep& s, Vec2 pointScale);
  bool PushKey(const AutoClickStep& s);

  ScreenshotPlan plan_;
  SDL_Window* window_;
  std::vector<SDL_Event> releases_;  // scripted releases for the next frame
};

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
