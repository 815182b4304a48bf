// What an offline ad does when nobody is there to watch it: headless runs, the autoplay and tests
// decide here whether the next rewarded video is watched to the end, skipped, or fails to show, and
// whether full-screen ads close themselves. In the window the player decides with the ad's own controls.
#pragma once

namespace zv::ads {

enum class VideoOutcome { Finish, Skip, Fail };

// The outcome of the next rewarded video shown; it applies once, then the default (Finish) returns.
void SetNextVideoOutcome(VideoOutcome outcome);
VideoOutcome PeekNextVideoOutcome();
// Takes the outcome for a video being shown now (and resets it to Finish).
VideoOutcome TakeNextVideoOutcome();

// true: a shown interstitial closes itself after its display time and a rewarded video ends by the
// outcome above without anyone pressing its controls (headless runs). The window sets it false.
void SetAutoResolve(bool on);
bool AutoResolve();

}  // namespace zv::ads
