// The output stage of the mix: a look-ahead peak limiter. It delays the signal by a couple of
// milliseconds and, within that time, brings its gain down smoothly before a peak arrives, so that no
// sample leaves louder than kCeiling (-1.4 dBFS) and nothing is clamped: a loud mix gets quieter, its
// waveform keeps its shape (no flat tops, no added step), and the gain comes back up over the release
// time. Below the ceiling the signal passes untouched, only later by LatencyFrames.
#pragma once

#include <vector>

namespace zv {

class Limiter {
 public:
  static constexpr float kCeiling = 0.85f;  // -1.41 dBFS: under -1 dBFS with room for a DAC's overshoot
  static constexpr float kLookaheadSeconds = 0.002f;
  static constexpr float kReleaseSeconds = 0.1f;  // the gain's time constant on its way back up

  // How many frames the output lags the input at `sampleRate`.
  static int LatencyFrames(int sampleRate);

  // In place, on `frames` frames of `channels` interleaved samples; the channels share one gain. A sample
  // that is not finite counts, and comes out, as silence. A change of channels or rate starts afresh.
  void Process(float* samples, int frames, int channels, int sampleRate);
  void Reset();
  // The gain applied to the frame that came out last (1 while the mix stays below the ceiling).
  float gain() const { return gain_; }

 private:
  void Start(int channels, int sampleRate);
  int channels_ = 0, rate_ = 0, lookahead_ = 0;
  float release_ = 0;
  std::vector<float> delay_;     // the last lookahead_ frames, interleaved, oldest at pos_
  std::vector<float> required_;  // the gain each of the last lookahead_ + 1 frames asks for
  std::vector<float> released_;  // the released gain after each of them, averaged into the gain
  double releasedSum_ = 0;
  std::size_t pos_ = 0, gainPos_ = 0;
  float envelope_ = 1;  // the released gain of the newest frame
  float gain_ = 1;
};

}  // namespace zv
