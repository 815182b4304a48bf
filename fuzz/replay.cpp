// A replay file as `zorvanta race --replay FILE` reads it: any bytes are either refused with a reason or
// read into a replay that writes back to the very same bytes.
#include <cstddef>
#include <cstdint>

#include "app/replay.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = zv::fuzz::Bytes(data, size);
  const zv::ReplayParse p = zv::ParseReplay(bytes);
  if (!p.ok) {
    if (p.error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  // What was accepted is exactly what the writer makes of it.
  if (zv::SerializeReplay(p.replay) != bytes) __builtin_trap();
  return 0;
}
