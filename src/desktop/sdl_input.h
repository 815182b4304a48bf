// Real input for the game: SDL's keyboard, mouse and finger events turned into the input model
// (platform/input)'s state and its queue of pointer events. The mouse stays the mouse (pointer 0);
// fingers are touches with small, reused ids from 1.
#pragma once

#ifdef ZV_HAVE_DESKTOP
#include <SDL.h>

#include <map>
#include <vector>

#include "platform/engine/math.h"

namespace zv::desktop {

// The input model's name for a key the game reads, or nullptr.
const char* KeyName(SDL_Scancode sc);

// Pixels per inch of the display the window is on, for sizing the touch controls; `fallback` when SDL
// cannot tell or tells nonsense.
float DisplayDpi(SDL_Window* window, float fallback = 160.0f);

class SdlInput {
 public:
  // The drawable size in pixels and pixels per window point (mouse coordinates are in points).
  void SetScreen(Vec2 drawable, Vec2 pointScale) {
    fb_ = drawable;
    pointScale_ = pointScale;
  }
  Vec2 pointScale() const { return pointScale_; }
  // Applies one input event (keys, mouse, fingers); false when it is not one.
  bool Handle(const SDL_Event& e);
  // Focus lost: every key, button and finger lets go.
  void ReleaseEverything();

 private:
  Vec2 MousePixels(int x, int y) const {
    return {static_cast<float>(x) * pointScale_.x, static_cast<float>(y) * pointScale_.y};
  }
  int FingerId(SDL_FingerID f);

  Vec2 fb_{1280, 720}, pointScale_{1, 1};
  std::map<SDL_FingerID, int> fingers_;
};

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
