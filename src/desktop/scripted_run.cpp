/*
 * Plays a timed plan of input steps against the running engine and saves the framebuffer as a PNG.
 * Each call to Step first queues the releases held back by the previous call, then carries out the
 * steps that have come due. Taps and keys go through SDL's event queue like real input, while
 * scene loads and clicks on named objects act on the engine directly.
 */
#ifdef ZV_HAVE_DESKTOP
#include "desktop/scripted_run.h"

#include <cstdint>
#include <iostream>

#include "desktop/gl.h"
#include "desktop/model/png_file.h"
#include "desktop/sdl_input.h"
#include "platform/log/log.h"
#include "platform/ui/event_system.h"

namespace zv::desktop {

// Step positions are divided by pointScale to get the window coordinates SDL mouse events use: x =
// 300 at a scale of 2 becomes 150, and fractions are cut off. The move is queued before the press
// so the pointer is already there, and the release waits in releases_ for the next Step.
void ScriptedRun::PushTap(const AutoClickStep& s, Vec2 pointScale) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.windowID = SDL_GetWindowID(window_);
  move.motion.x = static_cast<Sint32>(s.x / pointScale.x);
  move.motion.y = static_cast<Sint32>(s.y / pointScale.y);
  SDL_PushEvent(&move);
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.windowID = move.motion.windowID;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.state = SDL_PRESSED;
  down.button.clicks = 1;
  down.button.x = move.motion.x;
  down.button.y = move.motion.y;
  SDL_PushEvent(&down);
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  up.button.state = SDL_RELEASED;
  releases_.push_back(up);
}

// Returns false with nothing queued when SDL doesn't know the name or the key is neither one
// KeyName accepts nor F11.
bool ScriptedRun::PushKey(const AutoClickStep& s) {
  const SDL_Scancode sc = SDL_GetScancodeFromName(s.target.c_str());
  // The game's keys, and F11, which the window itself reads (fullscreen).
  if (sc == SDL_SCANCODE_UNKNOWN || (!KeyName(sc) && sc != SDL_SCANCODE_F11)) return false;
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.windowID = SDL_GetWindowID(window_);
  down.key.state = SDL_PRESSED;
  down.key.keysym.scancode = sc;
  down.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  SDL_PushEvent(&down);
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  releases_.push_back(up);
  return true;
}

void ScriptedRun::Step(Engine& engine, Vec2 pointScale) {
  // Sent before new steps run, so a press and its release never come from the same call and the
  // button or key stays down in between.
  for (SDL_Event& e : releases_) SDL_PushEvent(&e);
  releases_.clear();
  auto& steps = plan_.clicks;
  // Steps must be in ascending order of time, since the first one not yet due holds back those
  // after it. The small tolerance lets rounding in the clock still count as on time.
  while (plan_.nextClick < steps.size() && engine.unscaledTime() + 1e-9 >= steps[plan_.nextClick].at) {
    // The index advances before the step runs, so a failed step is logged and not retried.
    const AutoClickStep& s = steps[plan_.nextClick++];
    if (s.kind == AutoClickStep::Kind::Tap) {
      log::Info("autoclick at ", engine.unscaledTime(), " s: tap at ", s.x, ", ", s.y);
      PushTap(s, pointScale);
      continue;
    }
    if (s.kind == AutoClickStep::Kind::Key) {
      if (PushKey(s)) log::Info("autoclick at ", engine.unscaledTime(), " s: key ", s.target);
      else log::Warn("autoclick: '", s.target, "' is not a key the game reads");
      continue;
    }
    const bool isScene = engine.BuildIndexOf(s.target) >= 0;
    // A plain click whose target names a scene loads that scene only if no object is found at that
    // path; an existing object wins.
    if (s.kind == AutoClickStep::Kind::LoadScene || (isScene && !engine.FindPath(s.target))) {
      if (!isScene) {
        log::Warn("autoclick: no scene named '", s.target, "'");
        continue;
      }
      log::Info("autoclick at ", engine.unscaledTime(), " s: loading scene ", s.target);
      engine.LoadScene(s.target);
      continue;
    }
    const auto result = UiEventSystem::ClickPath(engine, s.target);
    if (result) log::Info("autoclick at ", engine.unscaledTime(), " s: clicked ", s.target);
    else log::Warn("autoclick at ", engine.unscaledTime(), " s: ", result.reason);
  }
}

// Returns 0 on success and 1 if the PNG can't be written. Reads from the currently bound
// framebuffer, so call it while the finished picture is still there.
int ScriptedRun::TakeScreenshot(Engine& engine, Vec2 fb) {
  const int w = static_cast<int>(fb.x), h = static_cast<int>(fb.y);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // Rows are packed without padding, matching the w * h * 4 buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
  std::string error;
  if (!WritePng(plan_.file, w, h, rgba, true, error)) {
    std::cerr << "zorvanta: " << error << "\n";
    return 1;
  }
  log::Info("screenshot: ", plan_.file, " (", w, " x ", h, ") at ", engine.unscaledTime(), " s, scene ",
            engine.activeScene() ? engine.activeScene()->name() : "none");
  return 0;
}

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
