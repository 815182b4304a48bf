// A replay file as `zorvanta race --replay FILE` reads it: any bytes are either refused with a reason or
// read into a replay that writes back to the very same bytes.
//
// Inputs of odd length are taken as they come; the others have their checksum made right first, as a
// file written on purpose would have it, so that mutations reach what lies behind the checksum: the
// frame length, the counts of steps and frames, every field.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/replay.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(zv::fuzz::Bytes(data, size));
  if (bytes.size() > 8 && bytes.size() % 2 == 0) {
    const std::uint64_t h = zv::Fnv1a64(std::string_view(bytes).substr(0, bytes.size() - 8));
    for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<char>((h >> (8 * i)) & 0xff);
  }
  const zv::ReplayParse p = zv::ParseReplay(bytes);
  if (!p.ok) {
    if (p.error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  // What was accepted is exactly what the writer makes of it, and no more than a race can hold.
  if (zv::SerializeReplay(p.replay) != bytes) __builtin_trap();
  if (!(p.replay.frameSeconds >= zv::kReplayMinFrameSeconds && p.replay.frameSeconds <= zv::kReplayMaxFrameSeconds))
    __builtin_trap();
  if (static_cast<double>(p.replay.frameHashes.size()) * p.replay.frameSeconds > zv::kReplayMaxRaceSeconds + 1.0)
    __builtin_trap();
  return 0;
}
