// What each track looks like beyond its shape: its sky and haze, its ground, its road's colours. Read
// from data/looks/tracks.json in the style of the car catalogue (an unknown field or kind is refused by
// name), so a new place is a new entry, not new code:
//
//   {"type": "track looks", "tracks": [{"track": "harbour_oval.json",
//     "sky": {"zenith": "#4d85db", "horizon": "#bdd6f0", "clouds": 0.55},
//     "ground": {"kind": "grass", "colour": "#4f8a3a", "grain": 0.2},
//     "road": {"asphalt": "#3a3d42", "verge": "#8d8468", "kerb": "#d32f2f", "kerbAlternate": "#eeeeee"}}]}
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_error.h"

namespace zv {

inline constexpr std::array<const char*, 4> kGroundKinds = {"grass", "sand", "snow", "gravel"};

struct TrackLook {
  std::string track;  // the track file it dresses, as data/levels.json names it
  std::uint32_t zenith = 0x4D85DB, horizon = 0xBDD6F0;
  float clouds = 0.55f;  // 0: overcast .. 1: clear
  std::string ground = "grass";
  std::uint32_t groundColour = 0x4F8A3A;
  float grain = 0.2f;  // how far the ground's colour wanders from patch to patch
  std::uint32_t asphalt = 0x3A3D42, verge = 0x8D8468, kerb = 0xD32F2F, kerbAlternate = 0xEEEEEE;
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
