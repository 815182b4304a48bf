#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace zv {

float Limiter::SoftKnee(float v) {
  if (!std::isfinite(v)) return 0.0f;
  const float a = std::fabs(v);
  if (a <= kKnee) return v;
  const float room = 1.0f - kKnee;
  const float bent = kKnee + room * std::tanh((a - kKnee) / room);
  return std::copysign(std::min(bent, 0.99999f), v);
}

void Limiter::Process(float* samples, int frames, int channels, int sampleRate) {
  if (frames <= 0 || channels <= 0 || sampleRate <= 0) return;
  const float rate = static_cast<float>(sampleRate);
  const float attack = 1.0f - std::exp(-1.0f / (kAttackSeconds * rate));
  const float release = 1.0f - std::exp(-1.0f / (kReleaseSeconds * rate));
  float g = gain_;
  for (int f = 0; f < frames; ++f) {
    float* frame = samples + static_cast<long>(f) * channels;
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
      if (std::isfinite(frame[c])) peak = std::max(peak, std::fabs(frame[c]));
    const float target = peak > kKnee ? kKnee / peak : 1.0f;
    g += (target - g) * (target < g ? attack : release);
    for (int c = 0; c < channels; ++c) frame[c] = SoftKnee(frame[c] * g);
  }
  gain_ = g;
}

}  // namespace zv
