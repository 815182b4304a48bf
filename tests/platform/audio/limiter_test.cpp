#include "platform/audio/limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zv;

namespace {

constexpr int kRate = 44100;

std::vector<float> Sine(float amp, float hz, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) out[static_cast<std::size_t>(i)] = amp * std::sin(6.2831853f * hz * i / kRate);
  return out;
}

float LargestStep(const std::vector<float>& v) {
  float step = 0.0f;
  for (std::size_t i = 1; i < v.size(); ++i) step = std::max(step, std::fabs(v[i] - v[i - 1]));
  return step;
}

float Peak(const std::vector<float>& v, std::size_t from = 0) {
  float p = 0.0f;
  for (std::size_t i = from; i < v.size(); ++i) p = std::max(p, std::fabs(v[i]));
  return p;
}

// The longest run of loud samples that each hold the value before them: a clamp's flat top.
int LongestFlatRun(const std::vector<float>& v) {
  int longest = 0, run = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    run = std::fabs(v[i]) > 0.05f && std::fabs(v[i] - v[i - 1]) < 1e-6f ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Through the limiter in device-sized blocks: the gain and the look-ahead carry over from one call to
// the next.
std::vector<float> Limit(std::vector<float> v, Limiter& lim, int block = 1024) {
  for (std::size_t at = 0; at < v.size(); at += static_cast<std::size_t>(block))
    lim.Process(v.data() + at, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), v.size() - at)), 1, kRate);
  return v;
}

TEST(Limiter, LeavesAMixBelowTheCeilingUntouchedOnlyLater) {
  const std::vector<float> in = Sine(Limiter::kCeiling - 0.01f, 440.0f, 4410);
  Limiter lim;
  const std::vector<float> out = Limit(in, lim, 333);
  const int lag = Limiter::LatencyFrames(kRate);
  EXPECT_EQ(lag, 88) << "2 ms at 44.1 kHz";
  for (int i = 0; i < lag; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.0f);
  for (std::size_t i = static_cast<std::size_t>(lag); i < in.size(); ++i) ASSERT_EQ(out[i], in[i - lag]) << i;
  EXPECT_EQ(lim.gain(), 1.0f);
}

// A mix that suddenly gets four times too loud, as when five engines, the music and an effect meet; and
// single spikes, which a limiter without look-ahead can only clamp.
TEST(Limiter, RidesALoudMixDownBeforeItsPeaksWithoutFlatTopsOrClicks) {
  std::vector<float> in = Sine(0.5f, 220.0f, kRate / 2);
  const std::vector<float> loud = Sine(3.2f, 220.0f, kRate);
  in.insert(in.end(), loud.begin(), loud.end());
  const std::vector<float> quiet = Sine(0.5f, 220.0f, kRate);
  in.insert(in.end(), quiet.begin(), quiet.end());
  for (std::size_t at = in.size() - kRate * 3 / 10; at < in.size(); at += kRate / 10) in[at] = 2.5f;  // clicks

  Limiter lim;
  const std::vector<float> out = Limit(in, lim);
  const auto lag = static_cast<std::size_t>(Limiter::LatencyFrames(kRate));

  EXPECT_LE(Peak(out), Limiter::kCeiling) << "nothing passes the ceiling, not even the first peak";
  EXPECT_LE(LongestFlatRun(out), 1) << "no run of clamped samples";
  // The loud part sits at the ceiling: limited, not squashed.
  const std::size_t loudFrom = kRate / 2 + lag, loudTo = kRate / 2 + kRate + lag;
  const std::vector<float> loudOut(out.begin() + static_cast<long>(loudFrom), out.begin() + static_cast<long>(loudTo));
  EXPECT_GT(Peak(loudOut), Limiter::kCeiling - 0.01f);
  // The limiter adds no step of its own: nothing jumps further than the input did, and the loud part
  // moves like a sine at the ceiling's level.
  EXPECT_LE(LargestStep(out), LargestStep(in));
  EXPECT_LE(LargestStep(std::vector<float>(loudOut.begin() + kRate / 100, loudOut.end())),
            LargestStep(loud) * Limiter::kCeiling / 3.2f * 1.05f);
  // The gain comes back after the loud part (100 ms release): half a second on, the quiet stretch before
  // the clicks is as it went in.
  const std::size_t quietFrom = kRate / 2 + kRate + kRate / 2 + lag;
  EXPECT_NEAR(Peak(std::vector<float>(out.begin() + static_cast<long>(quietFrom), out.begin() + static_cast<long>(quietFrom + kRate / 5))),
              0.5f, 0.01f);
}

TEST(Limiter, SilencesWhatIsNotANumberAndStartsAfreshOnANewFormat) {
  std::vector<float> v = {0.1f, std::nanf(""), INFINITY, -INFINITY, 0.2f};
  v.resize(400, 0.3f);
  Limiter lim;
  lim.Process(v.data(), static_cast<int>(v.size()), 1, kRate);
  const int lag = Limiter::LatencyFrames(kRate);
  EXPECT_EQ(v[static_cast<std::size_t>(lag)], 0.1f);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(v[static_cast<std::size_t>(lag + i)], 0.0f);
  EXPECT_EQ(v[static_cast<std::size_t>(lag + 4)], 0.2f);
  // Stereo at 48 kHz: a new delay line, nothing of the mono stream leaks into it.
  std::vector<float> st(200, 0.0f);
  lim.Process(st.data(), 100, 2, 48000);
  for (float x : st) EXPECT_EQ(x, 0.0f);
}

TEST(Limiter, StereoChannelsShareOneGainSoTheImageStays) {
  std::vector<float> frames;
  for (int i = 0; i < kRate / 4; ++i) {
    const float s = std::sin(6.2831853f * 300.0f * i / kRate);
    frames.push_back(4.0f * s);  // a loud left
    frames.push_back(1.0f * s);  // and a quieter right
  }
  Limiter lim;
  lim.Process(frames.data(), kRate / 4, 2, kRate);
  for (std::size_t i = frames.size() / 4 * 2; i + 1 < frames.size(); i += 2)
    if (std::fabs(frames[i]) > 0.05f) {
      EXPECT_NEAR(frames[i + 1] / frames[i], 0.25f, 0.01f) << "left and right keep their balance";
    }
}

}  // namespace
