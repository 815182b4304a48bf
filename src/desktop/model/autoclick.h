// The schedule behind ZV_AUTOCLICK: button presses by object path at given times, so that a script can
// walk the game to a later screen before it takes a screenshot.
//
//   "Canvas/Menu/Play;Canvas/Garage/Race@4.5;scene:GamePlay@9"
//
// Steps are separated by ';'. "path@t" acts at t seconds of the game's unscaled time (it keeps running
// while the game is paused); a step without "@t" comes one second after the step before it (the first
// at one second). A step "scene:NAME" loads the scene NAME instead of pressing a button. Blank steps
// are skipped; times must not go backwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv::desktop {

struct AutoClickStep {
  enum class Kind { Click, LoadScene } kind = Kind::Click;
  std::string target;  // object path, or scene name
  double at = 0;       // seconds
};

// Returns false with a message naming the step when the text does not parse.
bool ParseAutoClick(std::string_view spec, std::vector<AutoClickStep>& out, std::string& error);

}  // namespace zv::desktop
