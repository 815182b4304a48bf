// The small tiling pictures laid over a surface's colour (asphalt grain, grass, sand, gravel, a kerb's
// stripes), made when the renderer starts: nothing to ship, and each is a few kilobytes. Every texel is
// a multiplier of the surface's colour stored at half scale (128 leaves the colour as it is), so one
// picture serves every colour a track gives that surface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/mesh.h"

namespace zv::desktop {

struct PatternImage {
  int size = 0;                    // square, texels a side
  std::vector<std::uint8_t> rgba;  // size * size * 4
  float metres = 1.0f;             // the ground one tile covers (kerbs: along the ribbon)
  bool alongRibbon = false;        // mapped by the ribbon's own across/along coordinates, not world x/z
};

// The picture for `p` (Pattern::None: an empty image). The same pattern always gives the same texels.
PatternImage MakePattern(MeshRenderer::Pattern p, int size = 64);

}  // namespace zv::desktop
