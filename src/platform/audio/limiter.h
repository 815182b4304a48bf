// The output stage of the mix: a peak limiter that turns the gain down as the sum rises past the knee
// and lets it back up slowly, then a soft knee as a last guard. Below the knee the signal passes
// untouched; what comes out stays within the knee and never reaches +-1. The gain follows the signal's
// own peaks, so it moves only as fast as the signal does: a loud mix gets quieter, it is not clipped,
// and the limiter adds no step that was not in the signal.
#pragma once

namespace zv {

class Limiter {
 public:
  static constexpr float kKnee = 0.8f;         // level where the gain and the soft knee start to act
  static constexpr float kHoldSeconds = 0.01f;
  static constexpr float kReleaseSeconds = 0.15f;

  // In place, on `frames` frames of `channels` interleaved samples; the channels share one gain.
  void Process(float* samples, int frames, int channels, int sampleRate);
  void Reset() {
    env_ = 0.0f;
    held_ = 0;
  }
  // The gain the limiter applies now (1 while the mix stays below the knee).
  float gain() const { return env_ > kKnee ? kKnee / env_ : 1.0f; }

  // The soft knee alone: identity up to kKnee, then a tanh bend towards (never reaching) 1.
  static float SoftKnee(float v);

 private:
  float env_ = 0.0f;  // the followed peak level
  int held_ = 0;      // samples the peak is still held for
};

}  // namespace zv
