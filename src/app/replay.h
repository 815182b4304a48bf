// A recorded race: what `zorvanta race --record FILE` writes and `--replay FILE` plays back.
//
// The file holds everything the race needs to run again the same way: the race's parameters and seed,
// the saved progress the race started from (upgrades and the like change the cars), the player car's
// controls for every physics step from the moment its driver took over (with the pose of every reset
// of the car onto the track), and a hash of every car's state after every frame, which the replay
// compares to find the first frame that differs.
//
// Layout (integers and floats little-endian; floats as their IEEE-754 bits):
//   magic        8 bytes "ZVREPLAY"
//   format       u32, kReplayFormat
//   body length  u32, the bytes of the body that follows
//   body:
//     game version   u16 length + bytes (the game that recorded it; printable ASCII)
//     type, level, car   u8 each (type: the mode number 0..3; level 0..5; car 0..254)
//     seed           u32
//     frame seconds  f32 (the frame length the race ran at, kReplayMinFrameSeconds .. kReplayMaxFrameSeconds)
//     saved keys     u32 count, then per key: u16 length + bytes, i32 value
//     steps          u32 count, then per step: f32 throttle, f32 brake, f32 steer, u8 flags
//                    (1 handbrake, 2 boost, 4 a reset follows: f32 x, f32 y, f32 z, f32 body angle)
//     frames         u32 count, then per frame: u64 state hash
//   checksum     u64, FNV-1a of every byte before it
// ParseReplay checks all of it and never reads past the bytes given; it refuses more steps or frames than
// a race of kReplayMaxRaceSeconds can have. The checksum finds damage, not intent: anyone can write a file
// that passes it, which is why the counts are bounded and a replay stops once it can no longer match.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

inline constexpr char kReplayMagic[8] = {'Z', 'V', 'R', 'E', 'P', 'L', 'A', 'Y'};
inline constexpr std::uint32_t kReplayFormat = 1;
// What a replay may hold: a race of at most this much game time (a headless race's limit), at a frame
// length within these bounds (the game records at 1/60 s).
inline constexpr double kReplayMaxRaceSeconds = 600;
inline constexpr float kReplayMinFrameSeconds = 1.0f / 1000;
inline constexpr float kReplayMaxFrameSeconds = 1.0f;

// One physics step of the player's car as its driver left it.
struct ReplayStep {
  float throttle = 0, brake = 0, steer = 0;
  bool handbrake = false, boost = false;
  bool reset = false;  // the driver put the car back onto the track this step, at rest, at this pose
  float x = 0, y = 0, z = 0, angle = 0;  // object position; the body's angle (radians)
  bool operator==(const ReplayStep&) const = default;
};

struct Replay {
  std::string gameVersion;
  int type = 0;  // mode number: 0 race, 1 time, 2 checkpoint, 3 championship
  int level = 0;
  int car = 0;
  std::uint32_t seed = 1;
  float frameSeconds = 1.0f / 60;
  std::map<std::string, int> savedKeys;  // the progress the race started from
  std::vector<ReplayStep> steps;
  std::vector<std::uint64_t> frameHashes;
  bool operator==(const Replay&) const = default;
};

struct ReplayParse {
  bool ok = false;
  std::string error;  // what is wrong with the bytes, when not ok
  Replay replay;
};

std::string SerializeReplay(const Replay& r);
// Pure: no I/O, any bytes.
ReplayParse ParseReplay(std::string_view bytes);

// FNV-1a, 64 bits (the file's checksum; the state hashes use it too).
std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t h = 0xcbf29ce484222325ull);

}  // namespace zv
