// The schedule behind ZV_AUTOCLICK: button presses by object path at given times, so that a script can
// walk the game to a later screen before it takes a screenshot.
//
//   "Canvas/Menu/Play;Canvas/Garage/Race@4.5;scene:GamePlay@9"
//
// Steps are separated by ';'. "path@t" acts at t seconds of the game's unscaled time (it keeps running
// while the game is paused); a step without "@t" comes one second after the step before it (the first
// at one second). Blank steps are skipped; times must not go backwards. Besides object paths:
//   "scene:NAME"   loads the scene NAME
//   "tap:X,Y"      a mouse click at window pixel (X, Y), through the window's real input path (the
//                  press is seen one frame, the release the next)
//   "key:NAME"     a key tap the same way, NAME as the input model spells it ("Escape", "Space", "Up")
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv::desktop {

struct AutoClickStep {
  enum class Kind { Click, LoadScene, Tap, Key } kind = Kind::Click;
  std::string target;  // object path, scene name or key name
  double at = 0;       // seconds
  float x = 0, y = 0;  // Tap: window pixels
};

// Returns false with a message naming the step when the text does not parse.
bool ParseAutoClick(std::string_view spec, std::vector<AutoClickStep>& out, std::string& error);

}  // namespace zv::desktop
