// The race scene ("GamePlay") is put together from parts, each in its own file:
//   gameplay_scene.cpp  the race controller, HUD and panels, the 20 level objects (only the raced one
//                       gets its track), and the call order;
//   tracks.cpp          the tracks inside the level objects (paths, spawn points, gates, pickups, ...);
//   cars.cpp            the AI and player car templates;
//   race_rules_content.cpp  finish line, checkpoints, clock and results table wiring;
//   race_intro_content.cpp  standings, intro timeline and cameras.
#pragma once

#include <vector>

#include "platform/engine/scene.h"

namespace zv {

class GameManager;

struct GamePlayBuild {
  Scene& scene;
  GameManager& gm;
  SceneObject* canvas = nullptr;      // root of the race screen's UI
  std::vector<SceneObject*> levels;   // the level objects, inactive, index = level
};

// Level object content, for the one level object the race activates (the others stay empty: a race
// never shows them, and a new level or a restart loads the scene anew). Inside it, by name:
//   "Waypoints Container" (WaypointPath; children = AI line), "Transforms" (spawn points: AI first, the
//   player's last), "Rank Waypoints" (standings line), "CheckPoints" (one child per gate, trigger
//   volumes), "Finish Line" (trigger volume), pickups tagged "NOS", barriers and scenery.
void BuildTrackLevel(GamePlayBuild& b, int level);
void BuildCarTemplates(GamePlayBuild& b);
void BuildRaceRules(GamePlayBuild& b);
void BuildRaceIntro(GamePlayBuild& b);

}  // namespace zv
