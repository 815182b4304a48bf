/*
 * Turns a JSON track file into a checked TrackDef and the sampled road geometry that goes with it.
 * LoadTrack drives the whole path: ReadRegularFile fetches the bytes, ParseTrack checks fields and
 * ranges, BuildGeometry lays a smooth curve and resamples it evenly, and ValidateGeometry tests
 * what can be judged only in metres. A problem found on the way is thrown as a DataError naming
 * the file and, where there is one, the field. The TrackGeometry queries at the end then answer
 * positions and headings by distance along the race, so they need a geometry that BuildGeometry
 * has filled.
 */
#include "content/track_def.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "core/data_error.h"

namespace zv {

namespace {

using nlohmann::json;

constexpr float kMinRaceLength = 300.0f;
constexpr float kMaxRoadLength = 20000.0f;  // keeps a runaway file from taking minutes to lay out
constexpr std::size_t kMaxPoints = 2000;
// Metres from the start line; despite the name, ValidateGeometry holds the boost pickups to this
// limit and the next one too.
constexpr float kCheckpointFromStart = 40.0f;
constexpr float kCheckpointBeforeFinish = 10.0f;

// Throws and does not return, so callers use a value or iterator straight after the check that
// calls this, without an else branch.
[[noreturn]] void Fail(const std::string& file, const std::string& field, const std::string& what) {
  throw DataError(file, field, what);
}

// Four significant digits keep messages short: 12.3456 prints as 12.35.
std::string Fmt(float v) {
  std::ostringstream o;
  o.precision(4);
  o << v;
  return o.str();
}

// Every field an object may hold; any other is refused by its name, as the car catalogue refuses one
// (a misspelt "time_limt" would otherwise leave the clock at its default without a word).
void OnlyKnown(const json& j, std::initializer_list<std::string_view> known, const std::string& file,
               const std::string& where) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Compares text, not pointers, since both sides are string types with their own ==. The first
    // unknown key ends the parse.
    if (std::find(known.begin(), known.end(), it.key()) != known.end()) continue;
    std::string list;
    for (const std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
    Fail(file, where.empty() ? it.key() : where + "." + it.key(), "unknown field (known here: " + list + ")");
  }
}

// The reference points into `j`, which must outlive it. A field that is present but null passes
// here and is refused by the type check that follows. The message carries the bare key, so this
// suits top-level fields; ParseNos looks up "at" itself to report a path such as nos[2].at.
const json& Require(const json& j, const char* key, const std::string& file) {
  auto it = j.find(key);
  if (it == j.end()) Fail(file, key, "missing");
  return *it;
}

float Number(const json& v, const std::string& file, const std::string& field) {
  if (!v.is_number()) Fail(file, field, std::string("expected a number, got ") + v.type_name());
  // Checked as a double before narrowing, so a huge value is refused here and never reaches the
  // conversion to float.
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::abs(d) > 1e7) Fail(file, field, "number out of range");
  return static_cast<float>(d);
}

float NumberIn(const json& v, const std::string& file, const std::string& field, float lo, float hi) {
  const float f = Number(v, file, field);
  // Both ends are allowed: a width of exactly 8 or 30 passes.
  if (f < lo || f > hi) Fail(file, field, Fmt(f) + " is outside " + Fmt(lo) + " .. " + Fmt(hi));
  return f;
}

bool Bool(const json& v, const std::string& file, const std::string& field) {
  if (!v.is_boolean()) Fail(file, field, std::string("expected true or false, got ") + v.type_name());
  return v.get<bool>();
}

// Hands its argument back so that checks can be nested in one expression, as in
// Array(Require(...)); the result lives as long as the JSON it came from. Object works the same
// way.
const json& Array(const json& v, const std::string& file, const std::string& field) {
  if (!v.is_array()) Fail(file, field, std::string("expected an array, got ") + v.type_name());
  return v;
}

const json& Object(const json& v, const std::string& file, const std::string& field) {
  if (!v.is_object()) Fail(file, field, std::string("expected an object, got ") + v.type_name());
  return v;
}

// Ground distance, height ignored. Lengths, spacing and clearances here all rest on it, so a slope
// adds nothing to a road's length.
float Dist2D(const Vec3& a, const Vec3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Centripetal Catmull-Rom between p1 and p2 (x,z set the knots; y follows).
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  // Knots are spaced by the square root of the distance, which keeps the curve from looping where
  // short and long gaps meet. The 0.001 floor keeps neighbouring knots apart even for coincident
  // points, as the divisions below need.
  auto knot = [](float ti, const Vec3& a, const Vec3& b) {
    return ti + std::max(1e-3f, std::sqrt(Dist2D(a, b)));
  };
  const float t0 = 0.0f;
  const float t1 = knot(t0, p0, p1);
  const float t2 = knot(t1, p1, p2);
  const float t3 = knot(t2, p2, p3);
  // `t` runs from 0 at p1 to 1 at p2 in knot space, not in metres. Equal steps of t are therefore
  // unequal steps along the road, which is why BuildGeometry resamples the curve by distance.
  const float u = t1 + (t2 - t1) * t;
  const Vec3 a1 = (t1 - u) / (t1 - t0) * p0 + (u - t0) / (t1 - t0) * p1;
  const Vec3 a2 = (t2 - u) / (t2 - t1) * p1 + (u - t1) / (t2 - t1) * p2;
  const Vec3 a3 = (t3 - u) / (t3 - t2) * p2 + (u - t2) / (t3 - t2) * p3;
  const Vec3 b1 = (t2 - u) / (t2 - t0) * a1 + (u - t0) / (t2 - t0) * a2;
  const Vec3 b2 = (t3 - u) / (t3 - t1) * a2 + (u - t1) / (t3 - t1) * a3;
  return (t2 - u) / (t2 - t1) * b1 + (u - t1) / (t2 - t1) * b2;
}

// Radius of the circle through three points on the ground: the product of the sides over four
// times the triangle's area. `cross` is twice that area, hence the 2. Sides 3, 4 and 5 give cross
// 12 and 60 / 24 = 2.5.
float CircleRadius(const Vec3& a, const Vec3& b, const Vec3& c) {
  const float ab = Dist2D(a, b), bc = Dist2D(b, c), ca = Dist2D(c, a);
  const float cross = std::abs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x));
  // Three points in line have no circle and would divide by about zero; they count as practically
  // straight.
  if (cross < 1e-6f) return 1e6f;
  return ab * bc * ca / (2.0f * cross);
}

// Lets messages about the sampled curve name a point the track's author can find in the file. On a
// tie the lower index wins, and an empty list gives 0.
int NearestControlPoint(const TrackDef& def, const Vec3& p) {
  int best = 0;
  float bd = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < def.points.size(); ++i) {
    const float d = Dist2D(def.points[i], p);
    if (d < bd) {
      bd = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// ParseTrack's steps, in the order it takes them (below, after the rest of the file).
void ParsePoints(const json& j, const std::string& file, TrackDef& d);
void ParseEnds(const json& j, const std::string& file, TrackDef& d);
void ParseCheckpoints(const json& j, const std::string& file, TrackDef& d);
void ParseNos(const json& j, const std::string& file, TrackDef& d);
void ParseGrid(const json& j, const std::string& file, TrackDef& d);

}  // namespace

// ---------------------------------------------------------------- parsing

TrackDef ParseTrack(const json& j, const std::string& file) {
  TrackDef d;
  d.file = file;
  // This must come before OnlyKnown, which reads keys and so needs an object.
  if (!j.is_object()) Fail(file, "", std::string("expected an object, got ") + j.type_name());
  OnlyKnown(j,
            {"name", "loop", "width", "points", "checkpoints", "barriers", "start", "runout", "nos", "grid",
             "scenery"},
            file, "");

  const json& name = Require(j, "name", file);
  if (!name.is_string() || name.get<std::string>().empty()) Fail(file, "name", "expected a non-empty string");
  d.name = name.get<std::string>();
  // Loop and width are read before the steps below because those depend on them: ParsePoints and
  // ParseEnds branch on loop, while ParseNos and ParseGrid derive their limits from width.
  d.loop = Bool(Require(j, "loop", file), file, "loop");
  d.width = NumberIn(Require(j, "width", file), file, "width", 8.0f, 30.0f);
  if (auto it = j.find("barriers"); it != j.end()) d.barriers = Bool(*it, file, "barriers");
  ParsePoints(j, file, d);
  ParseEnds(j, file, d);
  ParseCheckpoints(j, file, d);
  ParseNos(j, file, d);
  ParseGrid(j, file, d);

  if (auto it = j.find("scenery"); it != j.end()) {
    const json& s = Object(*it, file, "scenery");
    OnlyKnown(s, {"seed", "count", "kinds"}, file, "scenery");
    if (auto seed = s.find("seed"); seed != s.end()) {
      // The range is tested as long long before the cast to 32 bits, so an oversized seed is
      // refused instead of being cut down to another one.
      if (!seed->is_number_integer() || seed->get<long long>() < 0 || seed->get<long long>() > 0xffffffffLL)
        Fail(file, "scenery.seed", "expected a whole number 0 .. 4294967295");
      d.scenery.seed = static_cast<std::uint32_t>(seed->get<long long>());
    }
    if (auto count = s.find("count"); count != s.end()) {
      // A number written with a decimal point, such as 3.0, is parsed as floating point and
      // refused here.
      if (!count->is_number_integer()) Fail(file, "scenery.count", std::string("expected a whole number, got ") + count->type_name());
      const long long c = count->get<long long>();
      if (c < 0 || c > 400) Fail(file, "scenery.count", std::to_string(c) + " is outside 0 .. 400");
      d.scenery.count = static_cast<int>(c);
    }
    if (auto kinds = s.find("kinds"); kinds != s.end()) {
      const json& k = Array(*kinds, file, "scenery.kinds");
      for (std::size_t i = 0; i < k.size(); ++i) {
        const std::string f = "scenery.kinds[" + std::to_string(i) + "]";
        if (!k[i].is_string() || k[i].get<std::string>().empty()) Fail(file, f, "expected a non-empty string");
        const std::string kind = k[i].get<std::string>();
        if (std::find(std::begin(kSceneryKinds), std::end(kSceneryKinds), kind) == std::end(kSceneryKinds)) {
          std::string list;
          for (const char* known : kSceneryKinds) list += (list.empty() ? "" : ", ") + std::string(known);
          Fail(file, f, "\"" + kind + "\" is not a kind of scenery (the kinds: " + list + ")");
        }
        d.scenery.kinds.push_back(kind);
      }
    }
    // Kinds may be left out, or left empty, only while the count is 0; otherwise there would be
    // nothing to choose from.
    if (d.scenery.count > 0 && d.scenery.kinds.empty()) Fail(file, "scenery.kinds", "missing (count is above 0)");
  }
  return d;
}

std::string ReadRegularFile(const std::filesystem::path& path) {
  const std::string file = path.string();
  // Opened without blocking (a FIFO would wait for a writer for ever), then checked for what it is.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // errno is copied at once, because building the message could change it.
    const int e = errno;
    throw DataError(file, "", e == ELOOP ? std::string("is a loop of symbolic links")
                                         : std::string("cannot open the file: ") + std::strerror(e));
  }
  struct stat st {};
  // The open descriptor is examined, not the path, so the file checked is the very file read below
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw DataError(file, "",
                    S_ISDIR(st.st_mode) ? "is a directory" : S_ISFIFO(st.st_mode) ? "is a FIFO" : "is not a regular file");
  }
  // Sized before it is read: a file far larger than any the game ships would only cost memory and time
  // on its way to being refused.
  const auto tooLarge = [&](unsigned long long size) {
    ::close(fd);
    throw DataError(file, "",
                    "is " + std::to_string(size) + " bytes, larger than a game data file may be (" +
                        std::to_string(kMaxDataFileBytes) + " bytes)");
  };
  // The limit itself is allowed: a file of exactly kMaxDataFileBytes passes. tooLarge closes the
  // descriptor and throws, so control does not come back.
  if (static_cast<unsigned long long>(st.st_size) > kMaxDataFileBytes) tooLarge(static_cast<unsigned long long>(st.st_size));
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal interrupted the read before any data arrived; nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      throw DataError(file, "", std::string("cannot read the file: ") + std::strerror(e));
    }
    if (n == 0) break;
    // A read may return fewer bytes than asked for, so only the `n` bytes received are appended,
    // and the loop goes on until a read gives 0.
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxDataFileBytes) tooLarge(bytes.size());  // it grew while being read
  }
  ::close(fd);
  return bytes;
}

TrackDef LoadTrack(const std::filesystem::path& path, TrackGeometry* geometry) {
  const std::string file = path.string();
  const std::string bytes = ReadRegularFile(path);
  json j;
  try {
    j = json::parse(bytes);
  } catch (const json::exception& e) {
    throw DataError(file, "", std::string("not valid JSON: ") + e.what());
  }
  TrackDef d = ParseTrack(j, file);
  // Parsing comes first because the curve needs checked points, and validation comes last because
  // it needs the curve's real length.
  TrackGeometry g = BuildGeometry(d);
  ValidateGeometry(d, g);
  // Handed over only after every check has passed; when loading throws, the caller's geometry is
  // left as it was.
  if (geometry) *geometry = std::move(g);
  return d;
}

// ---------------------------------------------------------------- geometry

TrackGeometry BuildGeometry(const TrackDef& def, float spacing) {
  TrackGeometry g;
  g.loop = def.loop;
  const std::size_t n = def.points.size();
  // Too few points for a curve: the result has no samples and a length of 0, which At answers with
  // the origin.
  if (n < 2) return g;
  // A dense polyline through the control points.
  auto cp = [&](long i) -> Vec3 {
    const long ni = static_cast<long>(n);
    if (def.loop) return def.points[static_cast<std::size_t>(((i % ni) + ni) % ni)];
    if (i < 0) return def.points[0] * 2.0f - def.points[1];
    if (i >= ni) return def.points[n - 1] * 2.0f - def.points[n - 2];
    return def.points[static_cast<std::size_t>(i)];
  };
  constexpr int kSub = 48;
  std::vector<Vec3> dense;
  const long spans = def.loop ? static_cast<long>(n) : static_cast<long>(n) - 1;
  // Each span yields 48 points from its first control point up to, but not including, its second,
  // which the next span supplies. The push after the loop adds the one end point still lacking.
  for (long i = 0; i < spans; ++i)
    for (int k = 0; k < kSub; ++k)
      dense.push_back(CatmullRom(cp(i - 1), cp(i), cp(i + 1), cp(i + 2), static_cast<float>(k) / kSub));
  dense.push_back(def.loop ? def.points[0] : def.points[n - 1]);
  std::vector<float> ds(dense.size(), 0.0f);
  for (std::size_t i = 1; i < dense.size(); ++i) ds[i] = ds[i - 1] + Dist2D(dense[i - 1], dense[i]);
  const float total = ds.back();
  g.length = total;
  // Finds the dense segment holding distance `s` and interpolates along it. The index is held to 1
  // or more so that i - 1 is valid, and a segment of no length gives its first point.
  auto denseAt = [&](float s) {
    s = std::clamp(s, 0.0f, total);
    std::size_t i = static_cast<std::size_t>(std::upper_bound(ds.begin(), ds.end(), s) - ds.begin());
    i = std::clamp<std::size_t>(i, 1, dense.size() - 1);
    const float len = ds[i] - ds[i - 1];
    const float t = len > 1e-6f ? (s - ds[i - 1]) / len : 0.0f;
    return dense[i - 1] + (dense[i] - dense[i - 1]) * t;
  };
  // Even samples, from the start line on.
  const float s0 = def.loop ? def.start * total : 0.0f;
  // Rounding to a whole number of steps makes them fit the length exactly: 999 m at 2 m spacing
  // gives 500 steps of 1.998 m. A loop stores 500 samples, as the next would repeat the first; an
  // open road stores 501 so that its end is included.
  const int samples = std::max(2, static_cast<int>(std::round(total / spacing)));
  const float step = total / static_cast<float>(samples);
  const int count = def.loop ? samples : samples + 1;
  for (int i = 0; i < count; ++i) {
    float s = s0 + step * static_cast<float>(i);
    // Positions are taken from the start line while `u` still counts from 0. With a 1000 m lap and
    // start 0.25, the sample at u = 800 comes from 1050 - 1000 = 50 m along the control points'
    // curve.
    if (def.loop && s >= total) s -= total;
    g.line.push_back(denseAt(s));
    g.u.push_back(step * static_cast<float>(i));
  }
  g.raceLength = def.loop ? total : std::max(0.0f, total - def.runout);

  // Tightest bend, over about 6 m each side.
  const int m = static_cast<int>(g.line.size());
  // Widens the three-point test to about 6 m each way, three samples at a 2 m step, so that small
  // kinks between samples do not pass for tight bends.
  const int span = std::max(1, static_cast<int>(std::round(6.0f / step)));
  g.minRadius = 1e6f;
  for (int i = 0; i < m; ++i) {
    // An open road has no samples past its ends, so the stretch there is skipped; a loop wraps
    // through `at`.
    if (!def.loop && (i - span < 0 || i + span >= m)) continue;
    const auto at = [&](int k) { return g.line[static_cast<std::size_t>(((k % m) + m) % m)]; };
    const float r = CircleRadius(at(i - span), at(i), at(i + span));
    if (r < g.minRadius) {
      g.minRadius = r;
      g.minRadiusNear = NearestControlPoint(def, at(i));
    }
  }
  return g;
}

void ValidateGeometry(const TrackDef& def, const TrackGeometry& g) {
  const std::string& file = def.file;
  if (def.loop && g.length < kMinRaceLength)
    Fail(file, "points", "the lap is " + Fmt(g.length) + " m, at least " + Fmt(kMinRaceLength) + " m");
  // Blames the field more likely at fault. A 700 m road with a 450 m run-out leaves 250 m and
  // names "runout", since 450 is over half of 700; a 500 m road with a 250 m run-out names
  // "points".
  if (!def.loop && g.raceLength < kMinRaceLength)
    Fail(file, def.runout > g.length * 0.5f ? "runout" : "points",
         "the race is " + Fmt(g.raceLength) + " m (road " + Fmt(g.length) + " m less the run-out), at least " +
             Fmt(kMinRaceLength) + " m");
  const float needRadius = 0.5f * def.width + 3.0f;
  if (g.minRadius < needRadius)
    Fail(file, "points",
         "the line bends too tightly near points[" + std::to_string(g.minRadiusNear) + "] (radius " +
             Fmt(g.minRadius) + " m, at least " + Fmt(needRadius) + " m for a road " + Fmt(def.width) + " m wide)");
  // No part of the road may come near another.
  const float clearance = def.width + 6.0f;
  // Samples this close along the road are neighbours and naturally lie near each other, so they
  // are not compared. A 12 m road uses 40 m, a 20 m road 60 m.
  const float apart = std::max(3.0f * def.width, 40.0f);
  const std::size_t m = g.line.size();
  const float len = g.length;
  // Every second sample is enough at the default spacing, about 4 m apart, and cuts the pairs to a
  // quarter.
  for (std::size_t i = 0; i < m; i += 2) {
    for (std::size_t k = i + 2; k < m; k += 2) {
      float du = g.u[k] - g.u[i];
      // The shorter way round counts on a loop: on a 1000 m lap, u = 10 and u = 990 are 20 m
      // apart, not 980, and so are neighbours across the line.
      if (def.loop) du = std::min(du, len - du);
      if (du <= apart) continue;
      if (Dist2D(g.line[i], g.line[k]) < clearance)
        Fail(file, "points",
             "the road runs into itself between points[" + std::to_string(NearestControlPoint(def, g.line[i])) +
                 "] and points[" + std::to_string(NearestControlPoint(def, g.line[k])) + "] (" +
                 Fmt(Dist2D(g.line[i], g.line[k])) + " m apart, at least " + Fmt(clearance) + " m)");
    }
  }
  for (std::size_t i = 0; i < def.checkpoints.size(); ++i) {
    // Fractions are of the race, not of the whole road, so the run-out does not shift them. In a
    // 1000 m race 0.04 is the earliest place allowed, and 0.995 is refused because 995 is past
    // 990.
    const float u = def.checkpoints[i] * g.raceLength;
    if (u < kCheckpointFromStart || u > g.raceLength - kCheckpointBeforeFinish)
      Fail(file, "checkpoints[" + std::to_string(i) + "]",
           "at " + Fmt(u) + " m of " + Fmt(g.raceLength) + " m: keep it " + Fmt(kCheckpointFromStart) +
               " m after the start and " + Fmt(kCheckpointBeforeFinish) + " m before the finish");
  }
  for (std::size_t i = 0; i < def.nos.size(); ++i) {
    const float u = def.nos[i].at * g.raceLength;
    if (u < kCheckpointFromStart || u > g.raceLength - kCheckpointBeforeFinish)
      Fail(file, "nos[" + std::to_string(i) + "].at", "at " + Fmt(u) + " m: keep pickups off the grid and the finish");
  }
}

// ---------------------------------------------------------------- queries

Vec3 TrackGeometry::At(float s, Vec2* dir) const {
  const std::size_t n = line.size();
  if (n == 0) {
    if (dir) *dir = Vec2(0, 1);
    return Vec3(0.0f);
  }
  if (n == 1) {
    if (dir) *dir = Vec2(0, 1);
    return line[0];
  }
  if (loop) {
    // fmod keeps the sign, so -2 on a 1000 m lap stays -2 and needs the lap added to become 998.
    // HeadingAt relies on this just after the start line.
    s = std::fmod(s, length);
    if (s < 0) s += length;
  } else {
    s = std::clamp(s, 0.0f, u.back());
  }
  // upper_bound finds the first sample beyond `s`, and the one before it begins the segment. With
  // u = 0, 2, 4 and s = 3 it finds index 2, so the segment starts at 1 and t is 0.5.
  std::size_t i = static_cast<std::size_t>(std::upper_bound(u.begin(), u.end(), s) - u.begin());
  i = i == 0 ? 0 : i - 1;
  // At the very end of an open road the last sample starts no segment, so the one before it is
  // used, with t = 1.
  if (!loop && i >= n - 1) i = n - 2;
  const std::size_t k = (i + 1) % n;
  // A loop's last segment runs from the last sample back to line[0] and ends at the lap length,
  // which is not stored in `u`. With 500 samples 2 m apart, s = 999 lies halfway along it.
  const float segEnd = i + 1 < n ? u[i + 1] : length;
  const float t = segEnd - u[i] > 1e-6f ? std::clamp((s - u[i]) / (segEnd - u[i]), 0.0f, 1.0f) : 0.0f;
  if (dir) {
    Vec2 d(line[k].x - line[i].x, line[k].z - line[i].z);
    const float l = glm::length(d);
    *dir = l > 1e-6f ? d / l : Vec2(0, 1);
  }
  return line[i] + (line[k] - line[i]) * t;
}

float TrackGeometry::HeadingAt(float s) const {
  // The direction over a few metres, so a sample's kink does not show.
  const Vec3 a = At(s - 2.0f), b = At(s + 2.0f);
  // x goes first so that 0 degrees faces +z and 90 faces +x. On an open road At clamps, so at
  // either end the direction is taken over 2 m instead of 4.
  return glm::degrees(std::atan2(b.x - a.x, b.z - a.z));
}

Vec3 TrackGeometry::Beside(float s, float offset) const {
  // The height is the centre line's, so the road is level across. A negative offset lies to the
  // left.
  const Vec3 p = At(s);
  const float h = glm::radians(HeadingAt(s));
  // Right of a heading h: (cos h, -sin h) in x,z.
  return Vec3(p.x + std::cos(h) * offset, p.y, p.z - std::sin(h) * offset);
}

// ---------------------------------------------------------------- ParseTrack's steps

namespace {

// The control points, each at least 1 m from the one before it, the road at most kMaxRoadLength long.
void ParsePoints(const json& j, const std::string& file, TrackDef& d) {
  const json& pts = Array(Require(j, "points", file), file, "points");
  if (pts.size() < 4) Fail(file, "points", "too few points: " + std::to_string(pts.size()) + ", at least 4");
  if (pts.size() > kMaxPoints)
    Fail(file, "points", "too many points: " + std::to_string(pts.size()) + ", at most " + std::to_string(kMaxPoints));
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const std::string f = "points[" + std::to_string(i) + "]";
    const json& p = pts[i];
    if (!p.is_array() || p.size() < 2 || p.size() > 3) Fail(file, f, "expected [x, z] or [x, z, y]");
    const float x = Number(p[0], file, f + "[0]");
    const float z = Number(p[1], file, f + "[1]");
    const float y = p.size() == 3 ? Number(p[2], file, f + "[2]") : 0.0f;
    // The file's order is x, z, y but Vec3 takes x, y, z: [10, 20, 3] is stored as (10, 3, 20).
    d.points.emplace_back(x, y, z);
  }
  float span = 0.0f;
  for (std::size_t i = 0; i < d.points.size(); ++i) {
    const std::size_t k = (i + 1) % d.points.size();
    // Only a loop has a gap from the last point back to the first. Repeating the first point at
    // the end of a loop is therefore refused, reported against points[0].
    if (k == 0 && !d.loop) break;
    const float step = Dist2D(d.points[i], d.points[k]);
    if (step < 1.0f) Fail(file, "points[" + std::to_string(k) + "]", "less than 1 m from the point before it");
    span += step;
  }
  // Straight lines between the points are summed, so an overlong road is refused before any curve
  // is computed.
  if (span > kMaxRoadLength)
    Fail(file, "points", "the road is about " + Fmt(span / 1000.0f) + " km long, at most " + Fmt(kMaxRoadLength / 1000.0f) + " km");
}

// Where a loop's line sits, or how far a point-to-point road runs on past it.
void ParseEnds(const json& j, const std::string& file, TrackDef& d) {
  if (auto it = j.find("start"); it != j.end()) {
    if (!d.loop) Fail(file, "start", "only a loop has a start fraction (the line starts a road)");
    // Stops short of 1, which would be the same place as 0.
    d.start = NumberIn(*it, file, "start", 0.0f, 0.999f);
  }
  if (auto it = j.find("runout"); it != j.end()) {
    if (d.loop) Fail(file, "runout", "only a point-to-point road has a run-out");
    d.runout = NumberIn(*it, file, "runout", 40.0f, 600.0f);
  }
}

// The checkpoints, as rising fractions of the road.
void ParseCheckpoints(const json& j, const std::string& file, TrackDef& d) {
  const json& cps = Array(Require(j, "checkpoints", file), file, "checkpoints");
  if (cps.size() < 3) Fail(file, "checkpoints", "too few checkpoints: " + std::to_string(cps.size()) + ", at least 3");
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const std::string f = "checkpoints[" + std::to_string(i) + "]";
    const float c = NumberIn(cps[i], file, f, 0.0f, 1.0f);
    // Equal fractions are refused as well, so the list rises strictly.
    if (!d.checkpoints.empty() && c <= d.checkpoints.back()) Fail(file, f, "not after the checkpoint before it");
    d.checkpoints.push_back(c);
  }
}

// The boost pickups, each at a fraction of the road and an offset across it.
void ParseNos(const json& j, const std::string& file, TrackDef& d) {
  if (auto it = j.find("nos"); it != j.end()) {
    const json& nos = Array(*it, file, "nos");
    for (std::size_t i = 0; i < nos.size(); ++i) {
      const std::string f = "nos[" + std::to_string(i) + "]";
      const json& n = Object(nos[i], file, f);
      OnlyKnown(n, {"at", "offset"}, file, f);
      TrackNos p;
      auto at = n.find("at");
      if (at == n.end()) Fail(file, f + ".at", "missing");
      p.at = NumberIn(*at, file, f + ".at", 0.0f, 1.0f);
      // Keeps a pickup's centre at least 1 m inside the road's edge: a 12 m road allows offsets
      // from -5 to 5.
      const float half = 0.5f * d.width - 1.0f;
      if (auto o = n.find("offset"); o != n.end()) p.offset = NumberIn(*o, file, f + ".offset", -half, half);
      d.nos.push_back(p);
    }
  }
}

// The starting grid's spacing.
void ParseGrid(const json& j, const std::string& file, TrackDef& d) {
  if (auto it = j.find("grid"); it != j.end()) {
    const json& g = Object(*it, file, "grid");
    OnlyKnown(g, {"row_gap", "column_gap"}, file, "grid");
    if (auto r = g.find("row_gap"); r != g.end()) d.rowGap = NumberIn(*r, file, "grid.row_gap", 6.0f, 16.0f);
    // The upper limit shrinks on narrow roads: 5 m for a width of 8, and the full 8 m from a width
    // of 11 up. The smallest width still leaves room for the default of 5.
    if (auto c = g.find("column_gap"); c != g.end())
      d.columnGap = NumberIn(*c, file, "grid.column_gap", 3.0f, std::min(8.0f, d.width - 3.0f));
  }
}

}  // namespace

}  // namespace zv
