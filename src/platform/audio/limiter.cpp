#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace zv {

int Limiter::LatencyFrames(int sampleRate) {
  return sampleRate > 0 ? std::max(1, static_cast<int>(std::lround(kLookaheadSeconds * sampleRate))) : 0;
}

void Limiter::Reset() {
  channels_ = 0;
  rate_ = 0;
  gain_ = 1;
}

void Limiter::Start(int channels, int sampleRate) {
  channels_ = channels;
  rate_ = sampleRate;
  lookahead_ = LatencyFrames(sampleRate);
  release_ = 1.0f - std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(sampleRate)));
  delay_.assign(static_cast<std::size_t>(lookahead_) * channels, 0.0f);
  required_.assign(static_cast<std::size_t>(lookahead_) + 1, 1.0f);
  released_.assign(required_.size(), 1.0f);
  releasedSum_ = static_cast<double>(released_.size());
  pos_ = gainPos_ = 0;
  envelope_ = 1;
  gain_ = 1;
}

// Frame n comes in and frame n - L goes out (L = lookahead_). The gain for the outgoing frame is the mean
// of the released gains of frames n - L .. n, each of which is at most the least gain that any frame of
// its own window n' - L .. n' asks for. Every one of those windows holds frame n - L, so the mean is at
// most what frame n - L asks for: it leaves at or under the ceiling. The mean of L + 1 values moves by at
// most 1 / (L + 1) of a step between frames, which spreads each turn of the gain over the look-ahead.
void Limiter::Process(float* samples, int frames, int channels, int sampleRate) {
  if (frames <= 0 || channels <= 0 || sampleRate <= 0) return;
  if (channels != channels_ || sampleRate != rate_) Start(channels, sampleRate);
  const auto window = static_cast<double>(required_.size());
  const auto ch = static_cast<std::size_t>(channels);
  for (int f = 0; f < frames; ++f) {
    float* frame = samples + static_cast<long>(f) * channels;
    float peak = 0.0f;
    for (std::size_t c = 0; c < ch; ++c) {
      if (!std::isfinite(frame[c])) frame[c] = 0.0f;
      peak = std::max(peak, std::fabs(frame[c]));
    }
    required_[gainPos_] = peak > kCeiling ? kCeiling / peak : 1.0f;
    const float least = *std::min_element(required_.begin(), required_.end());
    envelope_ = std::min(least, envelope_ + (1.0f - envelope_) * release_);
    releasedSum_ += static_cast<double>(envelope_) - released_[gainPos_];
    released_[gainPos_] = envelope_;
    gainPos_ = (gainPos_ + 1) % required_.size();
    gain_ = static_cast<float>(std::min(1.0, releasedSum_ / window));
    // Out goes the frame of L frames ago, in comes this one.
    float* slot = delay_.data() + pos_ * ch;
    for (std::size_t c = 0; c < ch; ++c) {
      const float in = frame[c];
      frame[c] = std::clamp(slot[c] * gain_, -kCeiling, kCeiling);  // the clamp only catches rounding
      slot[c] = in;
    }
    pos_ = (pos_ + 1) % static_cast<std::size_t>(lookahead_);
  }
}

}  // namespace zv
