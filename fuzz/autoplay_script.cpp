// An autoplay script, parsed; every step it accepts reads back as the same step from its description
// (the messages quote steps that way).
#include <cstddef>
#include <cstdint>

#include "app/autoplay_script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zv::AutoplayScript script = zv::ParseAutoplayScript(zv::fuzz::Bytes(data, size));
  for (const zv::AutoplayStep& step : script.steps) {
    const zv::AutoplayScript again = zv::ParseAutoplayScript(zv::DescribeStep(step));
    if (!again.ok() || again.steps.size() != 1) __builtin_trap();
    const zv::AutoplayStep& back = again.steps[0];
    if (back.kind != step.kind || back.target != step.target || back.autopilot != step.autopilot ||
        back.outcome != step.outcome)
      __builtin_trap();
  }
  return 0;
}
