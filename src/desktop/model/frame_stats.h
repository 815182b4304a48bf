// Frame-time figures of a window run (`zorvanta --bench-frames N`): each frame's wall time from one
// buffer swap to the next and the part of it our own code took (the frame's game work before the draw
// calls), summed up as median, 99th percentile and mean, with the process's peak memory.
#pragma once

#include <string>
#include <vector>

namespace zv::desktop {

struct FrameSummary {
  int frames = 0;
  double medianMs = 0, p99Ms = 0, meanMs = 0;
  double ownMedianMs = 0, ownMeanMs = 0;
  double peakMemoryMb = 0;
};

class FrameStats {
 public:
  void Add(double frameMs, double ownMs) {
    frame_.push_back(frameMs);
    own_.push_back(ownMs);
  }
  int count() const { return static_cast<int>(frame_.size()); }
  FrameSummary Summary(double peakMemoryMb) const;

 private:
  std::vector<double> frame_, own_;
};

// The value at fraction q (0..1) of the sorted values, nearest rank; 0 for none.
double Quantile(std::vector<double> values, double q);
// "frames 600, median 14.2 ms, 99th percentile 21.0 ms, ..." or one JSON object with the same figures.
// `tier`: the quality tier the frames were drawn at ("low", "high").
std::string FormatSummary(const FrameSummary& s, const std::string& size, float renderScale, const std::string& tier,
                          bool json);

}  // namespace zv::desktop
