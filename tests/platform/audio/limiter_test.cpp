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

TEST(Limiter, LeavesAMixBelowTheKneeUntouched) {
  const std::vector<float> in = Sine(0.79f, 440.0f, 4410);
  std::vector<float> out = in;
  Limiter lim;
  lim.Process(out.data(), static_cast<int>(out.size()), 1, kRate);
  EXPECT_EQ(out, in);
  EXPECT_EQ(lim.gain(), 1.0f);
}

TEST(Limiter, TheSoftKneeBendsWithoutACornerAndNeverReachesOne) {
  float prev = Limiter::SoftKnee(0.0f);
  float prevSlope = 1.0f;
  for (float x = 0.001f; x < 50.0f; x += 0.001f) {
    const float y = Limiter::SoftKnee(x);
    const float slope = (y - prev) / 0.001f;
    EXPECT_LT(y, 1.0f) << x;
    EXPECT_LE(slope, 1.0f + 1e-2f) << "never steeper than the signal, at " << x;
    EXPECT_GE(slope, -1e-3f) << "never turns back, at " << x;
    EXPECT_LT(std::fabs(slope - prevSlope), 0.01f) << "a corner at " << x;
    EXPECT_EQ(Limiter::SoftKnee(-x), -y) << "symmetric";
    prev = y;
    prevSlope = slope;
  }
  EXPECT_EQ(Limiter::SoftKnee(std::nanf("")), 0.0f);
  EXPECT_EQ(Limiter::SoftKnee(INFINITY), 0.0f);
}

// A mix that suddenly gets four times too loud, as when five engines, the music and an effect meet.
TEST(Limiter, RidesALoudMixDownWithoutClippingOrClicking) {
  std::vector<float> in = Sine(0.5f, 220.0f, kRate / 2);
  const std::vector<float> loud = Sine(3.2f, 220.0f, kRate);
  in.insert(in.end(), loud.begin(), loud.end());
  const std::vector<float> quiet = Sine(0.5f, 220.0f, kRate);
  in.insert(in.end(), quiet.begin(), quiet.end());

  std::vector<float> out = in;
  Limiter lim;
  // In device-sized blocks: the gain carries over from one call to the next.
  for (std::size_t at = 0; at < out.size(); at += 1024)
    lim.Process(out.data() + at, static_cast<int>(std::min<std::size_t>(1024, out.size() - at)), 1, kRate);

  EXPECT_LT(Peak(out), 1.0f) << "nothing reaches full scale";
  // Once the gain has caught up (10 ms in) the loud part sits just under the knee: limited, not squashed.
  const std::size_t loudFrom = kRate / 2 + kRate / 100, loudTo = kRate / 2 + kRate;
  const float loudPeak = Peak(std::vector<float>(out.begin() + static_cast<long>(loudFrom), out.begin() + static_cast<long>(loudTo)));
  EXPECT_GT(loudPeak, 0.75f);
  EXPECT_LE(loudPeak, Limiter::kKnee + 0.02f);
  // The limiter adds no step of its own: nothing jumps further than the input did, and once the gain has
  // caught up the loud part moves like a sine at the knee's level.
  EXPECT_LE(LargestStep(out), LargestStep(in));
  EXPECT_LE(LargestStep(std::vector<float>(out.begin() + static_cast<long>(loudFrom), out.begin() + static_cast<long>(loudTo))),
            LargestStep(loud) * Limiter::kKnee / 3.2f * 1.05f);
  // The gain comes back after the loud part (150 ms release): the quiet end is as it went in.
  const std::size_t tail = out.size() - kRate / 4;
  EXPECT_NEAR(Peak(out, tail), 0.5f, 0.01f);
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
    if (std::fabs(frames[i]) > 0.05f && std::fabs(frames[i]) < Limiter::kKnee) {
      EXPECT_NEAR(frames[i + 1] / frames[i], 0.25f, 0.01f) << "left and right keep their balance";
    }
}

}  // namespace
