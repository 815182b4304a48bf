// The car line-up: the AI and player car templates of the race scene, built from data/cars.json.
//
// data/cars.json is one object: {"type": "cars", "ai": [...5 cars...], "player": [...]}. Every car has
//   carname, playername          the names the results table shows (Ranking)
//   speed                        top speed, km/h
//   maxEngineTorque              N·m
//   maxEngineTorqueAtRpm         rpm of the peak torque
//   brake                        brake torque, N·m
//   skill, aggression            the AI driver (on player cars: the autopilot): skill 0.5..1 is its share of
//                                the pace the level asks for (data/levels.json), aggression 0..1 how readily
//                                it overtakes, defends and boosts (the level scales it)
//   colour                       "#rrggbb", the body colour painters use
//   drive                        optional: an object of driving-model numbers (DriveDef, with the names,
//                                units and ranges of platform/vehicle/tuning.h), each optional
//   aiDriver                     optional: the same for the AI driver's numbers (AiTuning)
// AI cars also have `name`, the car's identity (the first child of its template): the finish line looks
// the five up as "Lamborghini", "Maclaren", "Mustang", "Nissan", "Nissan turbo", in that order. Player
// cars also have `price` (cash, whole number >= 0; the first car is free) and the garage's rating bars
// carspeed, power, handling, nitro (each 0..1). Unknown fields are refused, so a typo cannot pass unseen.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/car_look_def.h"
#include "core/data_error.h"
#include "core/object_names.h"
#include "platform/vehicle/tuning.h"

namespace zv {

struct GamePlayBuild;
class SceneObject;

// The identities of the five AI templates, in car_AI order (core/object_names.h).
using names::kAiCarIdentities;

struct CarDef {
  std::string name;  // AI: identity (first child); player cars: "Player"
  std::string carname, playername;
  float speed = 220, maxEngineTorque = 600, maxEngineTorqueAtRpm = 4500, brake = 3000;
  float skill = 1.0f, aggression = 0.5f;
  std::uint32_t colour = 0xcccccc;
  CarLookDef look;             // its shape and trim: data/looks/cars.json (content/car_looks.h)
  DriveDef drive;              // the driving model's numbers (defaults where the file gives none)
  AiTuning aiTuning;           // the AI driver's (and the autopilot's)
  // Player cars only.
  int price = 0;
  float carspeed = 0, power = 0, handling = 0, nitro = 0;
};

struct CarCatalog {
  std::vector<CarDef> ai;      // exactly five, in kAiCarIdentities order
  std::vector<CarDef> player;  // at least one; index = GameConstants::currentCar
};

// Bad car data: the message names the file and the field ("data/cars.json: player[2].price: ...") as
// every loader's does (core/data_error.h).
struct CarDataError : DataError {
  using DataError::DataError;
};

// Reads and checks a catalogue; throws CarDataError. `file` only names the source in messages. The cars
// keep the plain look; LoadCarCatalog dresses them from the shipped looks file.
CarCatalog ParseCarCatalog(const nlohmann::json& doc, const std::string& file);
CarCatalog LoadCarCatalog(const std::filesystem::path& file);
// The shipped catalogue: <content root>/cars.json (ContentRoot(), platform/paths.h).
std::filesystem::path CarCatalogPath();

// The car's body as the painters draw it on `identity`, raised so that its wheels stand on the object's
// parent's ground, from c.look in c.colour: "Body", one mesh of triangles coloured per point (hull,
// glass, roof, bumpers, spoiler, lamps, exhausts); "Brake Lights", lit by a CarLights while the car
// brakes; "Boost Flame" at the exhausts (off); four wheels "Wheel FL", "Wheel FR", "Wheel RL",
// "Wheel RR" (each a pivot with a rolling "Tyre" with its rim), turned by a CarWheels on `identity`;
// a soft "Shadow" on the ground under it all; and, for the high tier only, "Body Detail" (mirrors,
// grille, plates).
void AddCarLook(SceneObject& identity, const CarDef& c);

// A player car's garage bars as it drives: its grip is the drive's maxLateralAccel times
// HandlingGrip(handling) (1 at a bar of 0.5, more above), its boost drains at nitroDrainPerSecond times
// NitroDrain(nitro) (a fuller bar lasts longer). Speed and power are the car's speed and torque.
float HandlingGrip(float handling);
float NitroDrain(float nitro);

// Builds the templates from a catalogue and sets b.gm.car_AI and b.gm.playerCars.
void BuildCarTemplates(GamePlayBuild& b, const CarCatalog& cars);

}  // namespace zv
