/*
 * Reduces the recorded frame times to a summary and prints it as a sentence or a JSON object.
 * Summary takes its medians and 99th percentile from Quantile, which sorts its own copy, so the
 * recorded order stays intact. FormatSummary only rounds and words the figures.
 */
#include "desktop/model/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

#include <nlohmann/json.hpp>

namespace zv::desktop {

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Ranks count from 1: for four values and q = 0.5 the rank is 2, index 1, the lower of the
  // middle pair. No averaging takes place, and q = 0 gives the smallest value.
  const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size()));
  const std::size_t i = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return values[std::min(i, values.size() - 1)];
}

FrameSummary FrameStats::Summary(double peakMemoryMb) const {
  FrameSummary s;
  s.frames = count();
  s.peakMemoryMb = peakMemoryMb;
  // Without frames the times stay 0, which also avoids dividing by zero.
  if (frame_.empty()) return s;
  const double n = static_cast<double>(frame_.size());
  s.medianMs = Quantile(frame_, 0.5);
  s.p99Ms = Quantile(frame_, 0.99);
  s.meanMs = std::accumulate(frame_.begin(), frame_.end(), 0.0) / n;
  s.ownMedianMs = Quantile(own_, 0.5);
  // Add fills both lists together, so the same n serves here.
  s.ownMeanMs = std::accumulate(own_.begin(), own_.end(), 0.0) / n;
  return s;
}

std::string FormatSummary(const FrameSummary& s, const std::string& size, float renderScale, const std::string& tier,
                          bool json) {
  // JSON numbers carry no precision setting, so they are rounded beforehand: 14.237 becomes 14.24.
  auto round2 = [](double v) { return std::round(v * 100.0) / 100.0; };
  if (json) {
    nlohmann::json j{{"frames", s.frames},
                     {"size", size},
                     {"render_scale", round2(renderScale)},
                     {"tier", tier},
                     {"median_frame_ms", round2(s.medianMs)},
                     {"p99_frame_ms", round2(s.p99Ms)},
                     {"mean_frame_ms", round2(s.meanMs)},
                     {"own_code_median_ms", round2(s.ownMedianMs)},
                     {"own_code_mean_ms", round2(s.ownMeanMs)},
                     {"peak_memory_mb", round2(s.peakMemoryMb)}};
    return j.dump();
  }
  std::ostringstream o;
  o.setf(std::ios::fixed);
  o.precision(2);
  o << "frames " << s.frames << " at " << size << " (" << tier << " tier, 3D at " << renderScale * 100 << " %): median " << s.medianMs
    << " ms, 99th percentile " << s.p99Ms << " ms, mean " << s.meanMs << " ms; our own code " << s.ownMedianMs
    << " ms median, " << s.ownMeanMs << " ms mean; peak memory " << s.peakMemoryMb << " MB";
  return o.str();
}

}  // namespace zv::desktop
