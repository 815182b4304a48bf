// A track file as the race scene reads it: loaded and checked, and when it passes, laid out into a level
// object (road, AI line, spawn points, checkpoints, walls, scenery) as a race would build it.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "content/track_builder.h"
#include "content/track_def.h"
#include "fuzz_support.h"
#include "platform/engine/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = zv::fuzz::Scratch() / "track.json";
  zv::fuzz::WriteFile(file, data, size);
  zv::TrackDef def;
  try {
    def = zv::LoadTrack(file);
  } catch (const std::runtime_error&) {
    return 0;  // refused with a message: what a bad file should get
  }
  zv::Scene scene("GamePlay", 1);
  zv::EnsurePhysicsWorld(scene);
  zv::BuildTrack(scene, *scene.CreateObject("Level"), def);
  return 0;
}
