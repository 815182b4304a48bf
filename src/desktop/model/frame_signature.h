// A fingerprint of what a frame would paint: the view camera, every drawn shape's pose, geometry and
// colour, every widget's rectangle and look, the window size and the mouse. Two frames with the same
// fingerprint paint the same picture, so an idle menu can skip its repaint and sleep until something
// changes. Cheap next to painting: no GL, a walk over the scene's shapes and widgets.
#pragma once

#include <cstdint>

#include "platform/engine/engine.h"

namespace zv::desktop {

std::uint64_t FrameSignature(Engine& engine, Vec2 screenSize, Vec2 mouse);

}  // namespace zv::desktop
