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
  const float release = 1.0f - std::exp(-1.0f / (kReleaseSeconds * rate));
  const int hold = static_cast<int>(kHoldSeconds * rate);
  // The envelope is the peak level: it rises with the signal at once (a signal that moves continuously
  // moves it continuously, so the gain never jumps), holds each peak for kHoldSeconds, so it stays put
  // through the cycles of a loud note, then decays over the release time.
  float env = env_;
  int held = held_;
  for (int f = 0; f < frames; ++f) {
    float* frame = samples + static_cast<long>(f) * channels;
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
      if (std::isfinite(frame[c])) peak = std::max(peak, std::fabs(frame[c]));
    if (peak >= env) {
      env = peak;
      held = hold;
    } else if (held > 0) {
      --held;
    } else {
      env += (peak - env) * release;
    }
    const float g = env > kKnee ? kKnee / env : 1.0f;
    for (int c = 0; c < channels; ++c) frame[c] = SoftKnee(frame[c] * g);
  }
  env_ = env;
  held_ = held;
}

}  // namespace zv
