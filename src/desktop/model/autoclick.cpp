/*
 * Parses the schedule text in one left-to-right pass: cut a piece at ';', split off its time, let
 * a prefix choose the kind, then append the step. The time of the step before is carried along,
 * both as the base for untimed steps and as the lower limit for timed ones. Parsing stops at the
 * first bad step, and out then still holds the steps read before it.
 */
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
    // For the last piece end equals spec.size(), so start moves one past it and ends the loop.
    start = end + 1;
    if (raw.empty()) continue;
    AutoClickStep step;
    std::string_view target = raw;
    step.at = previous + 1.0;
    // Searching from the back lets the target itself contain an earlier '@'.
    if (const auto at = raw.rfind('@'); at != std::string_view::npos) {
      target = Trim(raw.substr(0, at));
      const std::string_view num = Trim(raw.substr(at + 1));
      double t = 0;
      const auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), t);
      // from_chars stops quietly at trailing text, so the end pointer is compared to refuse
      // "4.5s"; it also accepts "inf" and "nan", which isfinite refuses.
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
    // Strips the prefix from target when it matches and leaves target alone otherwise, so the
    // tests below can run one after another.
    auto prefixed = [&](std::string_view prefix) {
      if (target.substr(0, prefix.size()) != prefix) return false;
      target = Trim(target.substr(prefix.size()));
      return true;
    };
    const char* what = "object path";
    if (prefixed("scene:")) {
      step.kind = AutoClickStep::Kind::LoadScene;
      what = "scene";
    } else if (prefixed("key:")) {
      step.kind = AutoClickStep::Kind::Key;
      what = "key";
    } else if (prefixed("tap:")) {
      step.kind = AutoClickStep::Kind::Tap;
      const auto comma = target.find(',');
      // Without a comma, xs takes the whole text and ys stays empty, which the check below
      // rejects.
      const std::string_view xs = Trim(target.substr(0, comma)),
                             ys = comma == std::string_view::npos ? std::string_view() : Trim(target.substr(comma + 1));
      const auto [px, ex] = std::from_chars(xs.data(), xs.data() + xs.size(), step.x);
      const auto [py, ey] = std::from_chars(ys.data(), ys.data() + ys.size(), step.y);
      if (xs.empty() || ys.empty() || ex != std::errc() || ey != std::errc() || px != xs.data() + xs.size() ||
          py != ys.data() + ys.size() || step.x < 0 || step.y < 0) {
        error = "autoclick step '" + std::string(raw) + "': a tap needs window pixels X,Y";
        return false;
      }
    }
    if (target.empty()) {
      error = "autoclick step '" + std::string(raw) + "' names no " + what;
      return false;
    }
    step.target = std::string(target);
    previous = step.at;
    out.push_back(std::move(step));
  }
  return true;
}

}  // namespace zv::desktop
