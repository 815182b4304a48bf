// The output stage of the mix: a peak limiter that rides the gain down smoothly when the sum gets loud,
// followed by a soft knee that bends the few peaks the gain has not caught yet. Below the knee the
// signal passes untouched; nothing that comes out reaches +-1, and there is no hard corner anywhere
// (the knee's slope never exceeds 1 and the gain moves a little per sample), so a loud mix is quieter,
// not clipped.
#pragma once

namespace zv {

class Limiter {
 public:
  static constexpr float kKnee = 0.8f;         // level where the gain and the soft knee start to act
  static constexpr float kAttackSeconds = 0.0015f;
  static constexpr float kReleaseSeconds = 0.15f;

  // In place, on `frames` frames of `channels` interleaved samples; the channels share one gain.
  void Process(float* samples, int frames, int channels, int sampleRate);
  void Reset() { gain_ = 1.0f; }
  float gain() const { return gain_; }

  // The soft knee alone: identity up to kKnee, then a tanh bend towards (never reaching) 1.
  static float SoftKnee(float v);

 private:
  float gain_ = 1.0f;
};

}  // namespace zv
