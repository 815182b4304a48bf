#ifdef ZV_HAVE_DESKTOP
#include "desktop/sdl_input.h"

#include "platform/input/input.h"

namespace zv::desktop {

// Key names the input model knows ("Horizontal"/"Vertical" come from the arrows and WASD).
const char* KeyName(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LEFT: return "Left";
    case SDL_SCANCODE_RIGHT: return "Right";
    case SDL_SCANCODE_UP: return "Up";
    case SDL_SCANCODE_DOWN: return "Down";
    case SDL_SCANCODE_W: return "W";
    case SDL_SCANCODE_A: return "A";
    case SDL_SCANCODE_S: return "S";
    case SDL_SCANCODE_D: return "D";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_N: return "N";
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return "LeftShift";
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return "Escape";  // the phone's back button
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return "Return";
    default: return nullptr;
  }
}

float DisplayDpi(SDL_Window* window, float fallback) {
  float ddpi = 0, hdpi = 0, vdpi = 0;
  const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) != 0) return fallback;
  const float dpi = vdpi > 0 ? vdpi : ddpi;
  return dpi >= 50.0f && dpi <= 1200.0f ? dpi : fallback;
}

bool SdlInput::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (const char* name = KeyName(e.key.keysym.scancode)) Input::SetKey(name, e.type == SDL_KEYDOWN);
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) Input::MouseMove(MousePixels(e.motion.x, e.motion.y));
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Every press and release joins the input model's queue, so a click whose press and release
      // both arrive between two frames is still a click.
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        const Vec2 at = MousePixels(e.button.x, e.button.y);
        if (e.type == SDL_MOUSEBUTTONDOWN) Input::MouseDown(at);
        else Input::MouseUp(at);
      }
      return true;
    case SDL_FINGERDOWN:
      Input::BeginTouch(FingerId(e.tfinger.fingerId), Vec2{e.tfinger.x * fb_.x, e.tfinger.y * fb_.y});
      return true;
    case SDL_FINGERMOTION:
      if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end())
        Input::MoveTouch(it->second, Vec2{e.tfinger.x * fb_.x, e.tfinger.y * fb_.y});
      return true;
    case SDL_FINGERUP:
      if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end()) {
        Input::EndTouch(it->second, Vec2{e.tfinger.x * fb_.x, e.tfinger.y * fb_.y});
        fingers_.erase(it);
      }
      return true;
    default: return false;
  }
}

// Small, reused ids for SDL's finger ids: the lowest one no finger down holds.
int SdlInput::FingerId(SDL_FingerID f) {
  if (auto it = fingers_.find(f); it != fingers_.end()) return it->second;
  auto taken = [&](int id) {
    for (const auto& [k, v] : fingers_)
      if (v == id) return true;
    return false;
  };
  int id = 1;  // pointer 0 is the mouse
  while (taken(id)) ++id;
  fingers_[f] = id;
  return id;
}

void SdlInput::ReleaseEverything() {
  for (auto& [name, down] : Input::State().keys) down = false;
  Input::CancelMouse();
  for (auto& [f, id] : fingers_) Input::CancelTouch(id);
  fingers_.clear();
}

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
