// Reading the car looks file (content/car_look_def.h says what an entry holds) and dressing a line-up
// with it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/car_look_def.h"
#include "content/cars.h"

namespace zv {

struct CarLooks {
  std::vector<CarLookDef> cars;
  // The look of the car of that carname, or null.
  const CarLookDef* For(const std::string& car) const;
};

// Reads and checks a looks file; throws CarDataError naming `file` and the field.
CarLooks ParseCarLooks(const nlohmann::json& doc, const std::string& file);
CarLooks LoadCarLooks(const std::filesystem::path& file);
// The shipped looks: <content root>/looks/cars.json.
std::filesystem::path CarLooksPath();

// Gives every car of `cars` its look from `looks` (by carname); a car with none keeps the plain look
// and a warning names it.
void DressCars(CarCatalog& cars, const CarLooks& looks);

}  // namespace zv
