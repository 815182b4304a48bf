// The garage's stage, where the car on show stands lit: a dark hall under a dusk sky, a turntable with
// a pool of light under the car, a strip of lights round its rim and a glow on the floor about it, and
// four lamps on low stands aimed at the car. Few draws: each kind of piece is one merged mesh.
#pragma once

#include <vector>

#include "platform/engine/scene.h"

namespace zv {

class StageLights;

// Builds the stage as children of `room` (the showroom's root, the car spot at its origin) and returns
// the component that brings its lights up on each car shown, watching `cars`.
StageLights* BuildShowroomStage(SceneObject& room, const std::vector<SceneObject*>& cars);

}  // namespace zv
