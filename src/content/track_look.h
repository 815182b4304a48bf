// The look of the tracks: ground, road, walls, gates, pickups and scenery (content/scenery.h) as shapes
// the painter draws, laid over what the track builder put into each level object (its road shape,
// walls and hints).
#pragma once

namespace zv {

struct GamePlayBuild;
class SceneObject;

struct TrackLook;

void DressTrackLevels(GamePlayBuild& b);
// `look` (data/looks/tracks.json) gives the sky, ground and road their colours; null: the plain ones.
void DressLevel(SceneObject& level, const TrackLook* look = nullptr);

}  // namespace zv
