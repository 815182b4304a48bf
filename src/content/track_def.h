// Track data: the JSON files under data/tracks, their loader and the road geometry built from them.
//
// A track file is one JSON object:
//   "name"        string
//   "loop"        bool: a circuit raced for one lap from the start/finish line back to it; false: a
//                 point-to-point road from its first point to the finish line near its end
//   "width"       number, metres of road between the walls (8 .. 30)
//   "points"      array of 4 .. 2000 control points [x, z] or [x, z, y] (y = height, default 0), at least
//                 1 m apart; the centre line is a smooth curve through them, at most 20 km long
//   "checkpoints" array of at least 3 increasing fractions of the race distance (0 = start line,
//                 1 = finish line), each at least 40 m after the start and 10 m before the finish
//   optional:
//   "barriers"    bool (default true): walls along both sides
//   "start"       loop only: fraction of the closed line (from its first point) where the start/finish
//                 line stands (default 0)
//   "runout"      point-to-point only: metres of road after the finish line (default 250, 40 .. 600)
//   "nos"         array of {"at": fraction of the race distance, "offset": metres right of the centre}
//   "grid"        {"row_gap": metres between rows (6 .. 16), "column_gap": metres between the two
//                 columns (3 .. 8)}
//   "scenery"     {"seed": integer, "count": 0 .. 400, "kinds": ["tree", "rock", ...]} (kinds from
//                 kSceneryKinds)
// Geometry is checked too: at least 300 m of race, no bend tighter than the road can take (radius at
// least half the width + 3 m), and no part of the road closer to another than the width + 6 m.
// Every problem is a DataError (core/data_error.h) whose message names the file and the field. An
// unknown field, in the file or in any of its objects, is refused by its name, as the car catalogue
// refuses one. A file larger than kMaxDataFileBytes is refused before it is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"

namespace zv {

// The kinds of scenery a track may ask for (each has its look in the track builder).
inline constexpr const char* kSceneryKinds[] = {"tree",  "pine", "rock",  "building", "stand",
                                                "cactus", "light", "tyres", "house",    "crane"};
// No data file the game reads (cars, tracks) may be larger than this.
inline constexpr unsigned long long kMaxDataFileBytes = 4ull << 20;

struct TrackNos {
  float at = 0.5f;     // fraction of the race distance
  float offset = 0.0f; // metres right of the centre line
};

struct TrackScenery {
  std::uint32_t seed = 1;
  int count = 0;
  std::vector<std::string> kinds;
};

struct TrackDef {
  std::string file;  // where it was read from (for messages)
  std::string name;
  bool loop = true;
  float width = 12.0f;
  bool barriers = true;
  std::vector<Vec3> points;  // control points: x, y (height), z
  float start = 0.0f;
  float runout = 250.0f;
  std::vector<float> checkpoints;
  std::vector<TrackNos> nos;
  float rowGap = 8.0f, columnGap = 5.0f;
  TrackScenery scenery;
};


// The road as the builder lays it out. Distances u run along the race: u = 0 is the start line (the
// start/finish line of a circuit, the first point of a point-to-point road) and u = raceLength the
// finish line; on a circuit u wraps with the lap length.
struct TrackGeometry {
  std::vector<Vec3> line;  // centre line samples, about `spacing` apart, line[0] at u = 0
  std::vector<float> u;    // distance of each sample
  float length = 0;        // lap length (circuit) or road length (point-to-point)
  float raceLength = 0;    // start line to finish line
  bool loop = true;
  float minRadius = 0;     // tightest bend of the centre line
  int minRadiusNear = 0;   // index of the control point nearest to it

  // Position at distance u (wrapped on a circuit, clamped otherwise), with the unit direction (x,z).
  Vec3 At(float u, Vec2* dir = nullptr) const;
  // Heading in degrees (0 = +z) of the road at u.
  float HeadingAt(float u) const;
  // Position `offset` metres right of the centre line at u.
  Vec3 Beside(float u, float offset) const;
};

TrackDef ParseTrack(const nlohmann::json& j, const std::string& file);
// Reads, parses and checks a track file; with `geometry`, also hands back the geometry it checked.
TrackDef LoadTrack(const std::filesystem::path& path, TrackGeometry* geometry = nullptr);

// The whole of a regular file of at most kMaxDataFileBytes; anything else in its place (a directory, a
// FIFO, a device, a loop of symbolic links) is refused without blocking. Throws DataError("<file>: <why>").
std::string ReadRegularFile(const std::filesystem::path& path);
// Samples the centre line of a track (already validated or not); `spacing` in metres.
TrackGeometry BuildGeometry(const TrackDef& def, float spacing = 2.0f);
// Checks the geometry of a parsed track; throws like LoadTrack.
void ValidateGeometry(const TrackDef& def, const TrackGeometry& g);

}  // namespace zv
