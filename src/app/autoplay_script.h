// The autoplay script: a text of player actions, one a line, turned into a list of steps.
//
//   # comment (a '#' outside quotes starts one; blank lines are fine)
//   tap PATH-OR-TEXT                    press a visible button (object path suffix, or its label)
//   wait SECONDS                        run SECONDS * 60 frames of 1/60 s
//   until-scene NAME [TIMEOUT]          run frames until the active scene is NAME (default 300 s)
//   until-visible PATH-OR-TEXT [TIMEOUT]  run frames until such a button or panel is visible (300 s)
//   drive autopilot [S]|reverse|idle    the player's car drives itself (from now on; as a player of skill
//                                       S, 0 < S <= 1, default 1) / only holds the brake (reverse) / is left
//                                       alone
//   ads finish|skip|fail                how the next rewarded video ends
//   screen                              print what is visible now, one JSON line
//   prefs                               print the saved keys, one JSON line
//   quit                                stop here
//
// Arguments are separated by blanks; double quotes make one argument of a text with blanks
// ("Main Menu/Play Button", "PLAY NOW"), and inside quotes \" and \\ stand for " and \.
// Seconds are decimal numbers of game time: a wait takes 0 or more, a timeout more than 0, both at most a
// day (86400), so that no script can ask for a wait that never ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_script.h"

namespace zv {

enum class AutoplayStepKind { Tap, Wait, UntilScene, UntilVisible, Drive, Ads, Screen, Prefs, Quit };

struct AutoplayStep {
  AutoplayStepKind kind = AutoplayStepKind::Quit;
  int line = 0;         // 1-based line of the script (0: made in code)
  std::string target;   // tap / until-visible: path suffix or label; until-scene: scene name
  double seconds = 0;   // wait: its length; until-scene / until-visible: the timeout
  bool autopilot = false;                                 // drive autopilot
  float skill = 1.0f;                                     // ... as a player of this skill
  bool reverse = false;                                   // drive reverse
  ads::VideoOutcome outcome = ads::VideoOutcome::Finish;  // ads
};

struct AutoplayScriptError {
  int line = 0;
  std::string message;
};

struct AutoplayScript {
  std::vector<AutoplayStep> steps;
  std::vector<AutoplayScriptError> errors;  // every wrong line, in order; empty when the script is good
  bool ok() const { return errors.empty(); }
};

inline constexpr double kAutoplayDefaultTimeout = 300.0;  // game seconds
inline constexpr double kAutoplayMaxSeconds = 86400.0;

// Parses a whole script. Wrong lines do not stop the parse: each gets its error, the good ones their steps.
AutoplayScript ParseAutoplayScript(std::string_view text);

// Splits one line into arguments (quotes, escapes, '#' comments). Returns false with `error` set when a
// quote is left open.
bool SplitAutoplayLine(std::string_view line, std::vector<std::string>& words, std::string& error);

// The step as a script line would read ("tap \"Main Menu/Play Button\""), for messages.
std::string DescribeStep(const AutoplayStep& step);

}  // namespace zv
