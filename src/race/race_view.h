// What a window shows of the race, as plain values: the race controller fills it once a frame (in its
// LateUpdate, after every car has moved and reported), and the window (desktop/) and the command line
// (app/) read this view, never the controller's own fields, so the controller's insides can change
// without them knowing.
#pragma once

#include <vector>

namespace zv {

class SceneObject;
class WaypointPath;

struct RaceView {
  bool started = false;  // the countdown has let the cars go
  bool driving = false;  // the driving screen is up: not won, lost or paused
  bool paused = false;   // the pause panel is up
  // The race's objects, for the painter to read (valid until the scene goes, which clears the view).
  SceneObject* player = nullptr;     // the player's car
  std::vector<SceneObject*> cars;    // every car of the race, the player's among them
  SceneObject* nextGate = nullptr;   // the gate the player takes next, when the race has gates
  int firstGateUp = -1;              // the first gate of the sequence that is up, -1 when none is
  WaypointPath* waypoints = nullptr; // the level's waypoint path, which the AI cars follow
  // The clocks and the outcome, as the controller keeps them.
  float raceSeconds = 0;         // since the start
  float afterFinishSeconds = 0;  // since the player's finish (the cars behind still run)
  float timeRemaining = 0;       // the count-down of the timed races
  int finishLineCount = 0;       // the cars over the line when the player crossed it
  bool won = false;
  bool lost = false;
};

// The view of the race now running, as its last frame left it; null when no race scene runs.
const RaceView* LiveRaceView();

// Pauses a race that is being driven, as the pause button does; nothing otherwise (for the window
// losing focus, or the page being hidden).
void PauseRaceIfDriving();
// The same through the game's clock alone, without the pause's ad (the player did not ask for this
// pause: the page was hidden); the pause panel waits for the player. True when it paused.
bool PauseRaceQuietly();

}  // namespace zv
