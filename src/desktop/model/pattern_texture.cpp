#include "desktop/model/pattern_texture.h"

#include <algorithm>
#include <cmath>

namespace zv::desktop {

namespace {

// A small integer hash: the same texel of the same pattern always gets the same noise.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float Noise(int x, int y, std::uint32_t seed) {  // 0..1
  return static_cast<float>(Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xFFFFu) /
         65535.0f;
}

// Smooth noise that tiles over `size` texels: value noise on a grid of `cell` texels.
float Smooth(int x, int y, int size, int cell, std::uint32_t seed) {
  const int cells = std::max(1, size / cell);
  const float fx = static_cast<float>(x) / static_cast<float>(cell), fy = static_cast<float>(y) / static_cast<float>(cell);
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  auto at = [&](int i, int j) { return Noise(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

std::uint8_t Half(float k) {  // a multiplier stored at half scale
  return static_cast<std::uint8_t>(std::clamp(std::lround(k * 128.0f), 0l, 255l));
}

}  // namespace

PatternImage MakePattern(MeshRenderer::Pattern p, int size) {
  using P = MeshRenderer::Pattern;
  PatternImage img;
  if (p == P::None || size <= 0) return img;
  img.size = size;
  img.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  const auto seed = static_cast<std::uint32_t>(p) * 7919u;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float fine = Noise(x, y, seed), coarse = Smooth(x, y, size, 16, seed + 1), mid = Smooth(x, y, size, 4, seed + 2);
      float r = 1, g = 1, b = 1;
      switch (p) {
        case P::Asphalt: {
          // Grain: dark and light stones, a few pale chips, broad wear patches.
          float k = 0.90f + 0.16f * fine + 0.10f * (coarse - 0.5f);
          if (fine > 0.97f) k += 0.22f;
          r = k * (0.98f + 0.04f * mid), g = k, b = k * (1.02f + 0.03f * (0.5f - mid));
          break;
        }
        case P::Grass: {
          // Blades of lighter and darker green over mown patches, a touch of yellow where it is dry.
          const float k = 0.78f + 0.30f * fine + 0.22f * (coarse - 0.5f);
          const float dry = std::max(0.0f, mid - 0.6f) * 0.9f;
          r = k * (0.92f + dry + 0.10f * Noise(x, y, seed + 3)), g = k * (1.02f + 0.06f * mid), b = k * (0.90f + 0.08f * fine);
          break;
        }
        case P::Sand: {
          // Ripples across, fine grains over them.
          const float ripple = 0.5f + 0.5f * std::sin(6.2831853f * (static_cast<float>(y) / static_cast<float>(size) * 4.0f + 0.6f * coarse));
          const float k = 0.90f + 0.08f * ripple + 0.12f * fine;
          r = k * 1.02f, g = k, b = k * (0.94f + 0.06f * mid);
          break;
        }
        case P::Gravel: {
          const float k = 0.72f + 0.45f * fine + 0.12f * (mid - 0.5f);
          r = k * (1.0f + 0.05f * coarse), g = k, b = k * 0.96f;
          break;
        }
        case P::Kerb: {
          // Red and white blocks across the ribbon, a darker seam between them, scuffed a little.
          const bool red = (y * 2 / size) % 2 == 0;
          const bool seam = y % (size / 2) == 0;
          const float k = 0.93f + 0.10f * fine;
          if (red) r = 1.0f * k, g = 0.18f * k, b = 0.16f * k;
          else r = g = b = k;
          if (seam) r *= 0.6f, g *= 0.6f, b *= 0.6f;
          break;
        }
        case P::None: break;
      }
      std::uint8_t* t = &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
      t[0] = Half(r), t[1] = Half(g), t[2] = Half(b), t[3] = 255;
    }
  switch (p) {
    case P::Asphalt: img.metres = 4.0f; break;
    case P::Grass: img.metres = 6.0f; break;
    case P::Sand: img.metres = 8.0f; break;
    case P::Gravel: img.metres = 3.0f; break;
    case P::Kerb: img.metres = 4.0f, img.alongRibbon = true; break;  // a red and a white block of 2 m
    case P::None: break;
  }
  return img;
}

}  // namespace zv::desktop
