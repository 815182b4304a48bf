// The tracks inside the level objects of the race scene, built from data/tracks/*.json.
//
// Inside a level object the builder creates, by name:
//   "Road"                TrackShape (centre line, width) for painters and the minimap
//   "Waypoints Container" WaypointPath; children "Waypoint i" = the AI line, from behind the grid over the
//                         finish line into a run-out where the AI pulls up
//   "Transforms"          five spawn points "Spawn 0..4" facing along the road: four AI slots in two
//                         staggered columns, the player's slot last, behind them in the middle
//   "Rank Waypoints"      children "Rank i": the standings line from behind the grid to the finish line
//                         (laid flat at height 0: the standings project in 3D, and a flat line keeps a
//                         slope from hiding the step to the next waypoint)
//   "CheckPoints"         children "CheckPoint i": trigger boxes across the road
//   "Finish Line"         trigger box across the road; the grid stands after it, so no car crosses it
//                         at the start
//   "Pickups"             children "NOS i", tag "NOS": trigger boxes on the road
//   "Barriers"            static walls along both sides (a point-to-point road is closed at both ends)
//   "Scenery"             plain objects with a MeshHint
// and the level object itself carries the TrackSurface (heights). The scene gets one PhysicsWorld, on a
// root object "Physics".
//
// Circuits are raced for one lap (start line = finish line); point-to-point roads end at their finish
// line. Either way the standings line runs from the start to the finish once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "content/track_def.h"
#include "platform/engine/scene.h"

namespace zv {

class PhysicsWorld;

// The level objects that carry a track of their own; the others copy level 0's.
inline constexpr int kRacedLevels[] = {0, 1, 2, 3, 4, 5, 19};

std::filesystem::path TracksDir();
// The track file of a level object ("" for a placeholder level).
std::string TrackFileForLevel(int level);
// The track of a level: its file, loaded; a bad file is logged and replaced by a plain oval, so a race
// always has a road.
TrackDef TrackForLevel(int level);
// The plain oval used when a track file cannot be read.
TrackDef FallbackTrack();

// Builds one track into a level object; `scenery` false leaves the scenery out.
void BuildTrack(Scene& scene, SceneObject& level, const TrackDef& def, bool scenery = true);
// The track of level object `level` built into `levelObject`, and the scene's PhysicsWorld if it has
// none yet. The race scene builds only the level object it races; the others stay empty.
void BuildTrackLevel(Scene& scene, SceneObject& levelObject, int level);
// Every level object's track (index = level; null entries are skipped), and the PhysicsWorld.
void BuildTrackLevels(Scene& scene, const std::vector<SceneObject*>& levels);
PhysicsWorld* EnsurePhysicsWorld(Scene& scene);

}  // namespace zv
