// The car file as the race scene reads it: parsed and checked from its text, and when it passes, each
// car's body drawn onto an object as the templates are.
#include <cstddef>
#include <cstdint>

#include "content/cars.h"
#include "fuzz_support.h"
#include "platform/engine/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = zv::fuzz::Scratch() / "cars.json";
  zv::fuzz::WriteFile(file, data, size);
  zv::CarCatalog cars;
  try {
    cars = zv::LoadCarCatalog(file);
  } catch (const zv::CarDataError&) {
    return 0;  // refused with a message naming the file and the field
  }
  zv::Scene scene("GamePlay", 1);
  for (const auto* list : {&cars.ai, &cars.player})
    for (const zv::CarDef& c : *list) zv::AddCarLook(*scene.CreateObject(c.carname), c);
  return 0;
}
