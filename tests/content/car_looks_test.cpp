/*
 * Holds the shipped looks file against the shipped car catalogue, then tries the parser's refusals
 * and the plain look used when a car has none. The refusal test changes one field of a freshly
 * read document per case and looks for that field's path in the error text. The last test goes
 * through the disk loader with a cut-off file and an absent one, then builds scene objects for a
 * car dressed from an empty set of looks.
 */
#include "content/car_looks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/scene.h"
#include "platform/render/mesh.h"

using namespace zv;
using nlohmann::json;

namespace {

json ShippedLooks() {
  std::ifstream in(CarLooksPath());
  return json::parse(in);
}

TEST(CarLooks, EveryCarOfTheCarFileHasALookAndEveryLookACar) {
  const CarLooks looks = LoadCarLooks(CarLooksPath());
  const CarCatalog cars = LoadCarCatalog(CarCatalogPath());
  std::size_t fleet = 0;
  for (const auto* list : {&cars.ai, &cars.player})
    for (const CarDef& c : *list) {
      ++fleet;
      EXPECT_TRUE(looks.For(c.carname)) << c.carname << " has no look";
      // LoadCarCatalog has already put the look on the car by the time it returns; this test makes
      // no DressCars call.
      EXPECT_EQ(c.look.car, c.carname) << "the catalogue comes dressed";
    }
  // Equal counts settle the other direction: once each car has found a look, a spare look would
  // make this size larger than the fleet.
  EXPECT_EQ(looks.cars.size(), fleet) << "a look for a car that does not exist";
}

TEST(CarLooks, BadLooksAreRefusedNamingFileAndField) {
  struct Case {
    const char* what;
    std::function<void(json&)> spoil;
    const char* mentions;
  };
  // Each lambda makes one change to valid data, so a refusal can be laid to that change. In the
  // two duplicate cases the error is expected at entry 1, the second to use the name.
  const Case cases[] = {
      {"unknown top field", [](json& d) { d["colours"] = 1; }, "colours: unknown field"},
      {"wrong type", [](json& d) { d["type"] = "cars"; }, "type: must be \"car looks\""},
      {"unknown car field", [](json& d) { d["cars"][2]["bumper"] = 1; }, "cars[2].bumper: unknown field"},
      {"unknown hull field", [](json& d) { d["shapes"][0]["hull"]["chin"] = 1; }, "shapes[0].hull.chin: unknown field"},
      {"unknown shape", [](json& d) { d["cars"][0]["shape"] = "boat"; }, "cars[0].shape: must be one of the shapes"},
      {"unknown spoiler kind", [](json& d) { d["cars"][1]["spoiler"]["kind"] = "fin"; }, "cars[1].spoiler.kind"},
      {"a line running backwards", [](json& d) { d["shapes"][1]["hull"]["line"][1][0] = 2.9; },
       "shapes[1].hull.line[1]: must lie behind"},
      {"a point that is not a pair", [](json& d) { d["shapes"][2]["cabin"]["line"][0] = json::array({1}); },
       "shapes[2].cabin.line[0]"},
      {"a wheel out of range", [](json& d) { d["cars"][3]["wheels"]["radius"] = 2; }, "cars[3].wheels.radius"},
      {"a bad colour", [](json& d) { d["cars"][4]["trim"] = "black"; }, "cars[4].trim: must be a colour"},
      {"a car dressed twice", [](json& d) { d["cars"][1]["car"] = d["cars"][0]["car"]; }, "cars[1].car"},
      {"a shape named twice", [](json& d) { d["shapes"][1]["name"] = d["shapes"][0]["name"]; }, "shapes[1].name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = ShippedLooks();
    c.spoil(doc);
    try {
      ParseCarLooks(doc, "data/looks/cars.json");
      ADD_FAILURE() << "accepted";
    } catch (const CarDataError& e) {
      const std::string msg = e.what();
      // rfind with position 0 can only match at the very start, so this is a prefix check: the
      // file name has to come first.
      EXPECT_EQ(msg.rfind("data/looks/cars.json: ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.mentions), std::string::npos) << msg;
    }
  }
}

TEST(CarLooks, ABrokenFileNamesItselfAndACarWithoutALookIsStillDrawn) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zv_looks_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  const auto broken = dir / "cars.json";
  // The temporary stream closes at the end of this statement, so the cut-off text is on disk
  // before the loader opens it.
  std::ofstream(broken) << "{\"type\": \"car looks\", \"shapes\": [";
  for (const auto& f : {broken, dir / "absent.json"}) {
    try {
      LoadCarLooks(f);
      ADD_FAILURE() << "accepted " << f;
    } catch (const CarDataError& e) {
      EXPECT_NE(std::string(e.what()).find(f.string()), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);

  // Without a look the car keeps the plain one, and it still makes a whole car.
  CarCatalog cars = LoadCarCatalog(CarCatalogPath());
  DressCars(cars, CarLooks{});
  Scene scene("Looks", 1);
  SceneObject* look = scene.CreateObject("Car");
  AddCarLook(*look, cars.ai[0]);
  const SceneObject* body = look->FindChild("Body");
  ASSERT_TRUE(body && body->GetComponent<MeshRenderer>());
  EXPECT_GT(body->GetComponent<MeshRenderer>()->path.size(), 100u);
  for (const char* part : {"Wheel FL", "Wheel RR", "Brake Lights", "Shadow"}) EXPECT_TRUE(look->FindChild(part)) << part;
}

}  // namespace
