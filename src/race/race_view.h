// What a window shows of the race, as plain values: the race controller fills it once a frame (in its
// LateUpdate, after every car has moved and reported), and the window (desktop/) reads this view, never
// the controller's own fields, so the controller's insides can change without the window knowing.
#pragma once

#include <vector>

namespace zv {

class SceneObject;

struct RaceView {
  bool started = false;  // the countdown has let the cars go
  bool driving = false;  // the driving screen is up: not won, lost or paused
  bool paused = false;   // the pause panel is up
  // The race's objects, for the painter to read (valid until the scene goes, which clears the view).
  SceneObject* player = nullptr;     // the player's car
  std::vector<SceneObject*> cars;    // every car of the race, the player's among them
  SceneObject* nextGate = nullptr;   // the gate the player takes next, when the race has gates
};

// The view of the race now running, as its last frame left it; null when no race scene runs.
const RaceView* LiveRaceView();

// Pauses a race that is being driven, as the pause button does; nothing otherwise (for the window
// losing focus, or the page being hidden).
void PauseRaceIfDriving();

}  // namespace zv
