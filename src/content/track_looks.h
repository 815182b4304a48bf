// What each track looks like beyond its shape: its sky and haze, its ground, its road's colours. Read
// from data/looks/tracks.json in the style of the car catalogue (an unknown field or kind is refused by
// name), so a new place is a new entry, not new code:
//
//   {"type": "track looks", "tracks": [{"track": "harbour_oval.json",
//     "sky": {"zenith": "#4d85db", "horizon": "#bdd6f0", "clouds": 0.55},
//     "ground": {"kind": "grass", "colour": "#4f8a3a", "grain": 0.2},
//     "road": {"asphalt": "#3a3d42", "verge": "#8d8468", "kerb": "#d32f2f", "kerbAlternate": "#eeeeee"},
//     "scenery": [{"kind": "warehouse", "count": 14, "near": 20, "far": 70, "side": "left",
//                  "scale": [0.8, 1.3], "size": [30, 9, 16], "colours": ["#8d9aa6", "#a1887f"], "snow": 0}],
//     "backdrop": {"kind": "skyline", "colour": "#7f8c9a", "height": 60}}]}
//
// A scenery group puts `count` things of its kind beside the road, `near` to `far` metres beyond the
// road's edge (left, right or both sides of the driving direction), each scaled by a factor from
// `scale` and coloured by one of `colours`; `size` overrides the kind's own (width, height, depth);
// `snow` whitens the tops that face the sky. The backdrop is a ring of low shapes far around the eye.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_error.h"
#include "platform/engine/math.h"

namespace zv {

inline constexpr std::array<const char*, 4> kGroundKinds = {"grass", "sand", "snow", "gravel"};
// What a scenery group may hold (content/scenery.h builds each).
inline constexpr std::array<const char*, 18> kSceneryGroupKinds = {
    "tree",  "pine",  "bush",      "rock",  "cliff", "cactus", "house",    "tower",   "warehouse",
    "stand", "crane", "container", "light", "tyres", "water",  "fence",    "building", "hoarding"};
inline constexpr std::array<const char*, 3> kSceneSides = {"both", "left", "right"};
inline constexpr std::array<const char*, 4> kBackdropKinds = {"hills", "mountains", "skyline", "mesas"};

struct SceneryGroup {
  std::string kind;
  int count = 0;
  float nearEdge = 6.0f, farEdge = 60.0f;  // metres beyond the road's edge
  std::string side = "both";
  float scaleLo = 0.8f, scaleHi = 1.2f;
  Vec3 size{0.0f};  // 0: the kind's own
  std::vector<std::uint32_t> colours;  // empty: the kind's own
  float snow = 0.0f;
};

struct BackdropLook {
  std::string kind = "hills";
  std::uint32_t colour = 0x6E8A63;
  float height = 45.0f;  // metres, the tallest shapes about twice that
  float snow = 0.0f;
};

struct TrackLook {
  std::string track;  // the track file it dresses, as data/levels.json names it
  std::uint32_t zenith = 0x4D85DB, horizon = 0xBDD6F0;
  float clouds = 0.55f;  // 0: overcast .. 1: clear
  std::string ground = "grass";
  std::uint32_t groundColour = 0x4F8A3A;
  float grain = 0.2f;  // how far the ground's colour wanders from patch to patch
  std::uint32_t asphalt = 0x3A3D42, verge = 0x8D8468, kerb = 0xD32F2F, kerbAlternate = 0xEEEEEE;
  std::vector<SceneryGroup> scenery;
  bool hasBackdrop = false;
  BackdropLook backdrop;
};

struct TrackLooks {
  std::vector<TrackLook> looks;
  // The look of `track` (a track file name), or null when the file has none for it.
  const TrackLook* For(const std::string& track) const;
};

// Throws DataError naming the file and field for anything it cannot take.
TrackLooks LoadTrackLooks(const std::filesystem::path& file);
std::filesystem::path TrackLooksPath();

}  // namespace zv
