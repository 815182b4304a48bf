// The tags are a contract between the game and the engine layer: the driving camera, given no target,
// follows the car tagged as the game tags the player's car.
#include "core/tags.h"

#include "platform/vehicle/vehicle.h"

namespace zv {

static_assert(VehicleCamera::kDefaultTargetTag == tags::kPlayer,
              "the driving camera's default target must be the player's car");

}  // namespace zv
