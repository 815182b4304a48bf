#include "desktop/model/autoclick.h"

#include <charconv>
#include <cmath>

namespace zv::desktop {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool ParseAutoClick(std::string_view spec, std::vector<AutoClickStep>& out, std::string& error) {
  out.clear();
  double previous = 0;
  std::size_t start = 0;
  while (start <= spec.size()) {
    std::size_t end = spec.find(';', start);
    if (end == std::string_view::npos) end = spec.size();
    const std::string_view raw = Trim(spec.substr(start, end - start));
    start = end + 1;
    if (raw.empty()) continue;
    AutoClickStep step;
    std::string_view target = raw;
    step.at = previous + 1.0;
    if (const auto at = raw.rfind('@'); at != std::string_view::npos) {
      target = Trim(raw.substr(0, at));
      const std::string_view num = Trim(raw.substr(at + 1));
      double t = 0;
      const auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), t);
      if (num.empty() || ec != std::errc() || p != num.data() + num.size() || !std::isfinite(t) || t < 0) {
        error = "autoclick step '" + std::string(raw) + "': '" + std::string(num) + "' is not a time in seconds";
        return false;
      }
      if (t < previous) {
        error = "autoclick step '" + std::string(raw) + "' goes back in time (before " + std::to_string(previous) +
                " s)";
        return false;
      }
      step.at = t;
    }
    constexpr std::string_view kScene = "scene:";
    if (target.substr(0, kScene.size()) == kScene) {
      step.kind = AutoClickStep::Kind::LoadScene;
      target = Trim(target.substr(kScene.size()));
    }
    if (target.empty()) {
      error = "autoclick step '" + std::string(raw) + "' names no " +
              (step.kind == AutoClickStep::Kind::LoadScene ? "scene" : "object path");
      return false;
    }
    step.target = std::string(target);
    previous = step.at;
    out.push_back(std::move(step));
  }
  return true;
}

}  // namespace zv::desktop
