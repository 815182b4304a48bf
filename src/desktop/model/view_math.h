// The maths between the engine's world and OpenGL's clip space.
//
// The engine's frames are y up with +z forward and +x to the right (a left-handed set); OpenGL's eye
// space looks down -z with +x right. The view matrix therefore inverts the camera's pose and then mirrors
// z. Mirroring swaps triangle winding, which is one reason the renderer draws without face culling.
#pragma once

#include <glm/glm.hpp>

#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace zv::desktop {

// Local-to-world of an object as the engine composes it: its world position and rotation, scaled by its
// own localScale (a parent's scale moves its children but does not stretch them).
glm::mat4 WorldMatrix(const SceneObject& o);
glm::mat4 PoseMatrix(Vec3 position, Quat rotation, Vec3 scale = Vec3(1.0f));

// World to GL eye space for a camera at `position` looking along rotation * +z.
glm::mat4 ViewMatrix(Vec3 position, Quat rotation);
// Perspective with a vertical field of view in degrees; aspect = width / height.
glm::mat4 Projection(float fieldOfViewDeg, float aspect, float nearClip, float farClip);
// A camera straight above `centre` looking down with +z (north) at the top of the picture, showing a
// square of 2 * radius metres (wider sides grow with the aspect).
glm::mat4 TopDownViewProjection(Vec3 centre, float radius, float aspect);

}  // namespace zv::desktop
