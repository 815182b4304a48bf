/*
 * Builds the shipped cars into a scene and checks the resulting templates, the catalogue parser
 * and the lights and wheels in motion. The fixture loads a new scene for each test, and its
 * pointers lead to the templates and the one boost button the player cars share. Parser tests
 * alter a fresh copy of the shipped JSON and expect either an error naming the field or the new
 * number in the car. The list of tuning fields comes from the same field walkers the tests read
 * cars back with, so both sides keep the same order.
 */
#include "content/cars.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/gameplay_parts.h"
#include "core/object_names.h"
#include "core/tags.h"
#include "platform/engine/engine.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/vehicle.h"
#include "presentation/car_effects.h"
#include "presentation/car_wheels.h"
#include "race/finish_line.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "race/race_clock.h"
#include "race/standings.h"

using namespace zv;
using nlohmann::json;

namespace {

// The shipped line-up built into a scene, with a boost button like the race screen's.
struct CarsTest : ::testing::Test {
  Engine engine;
  // Both pointers lead into the scene that engine holds. SetUp fills them while the scene is being
  // built, so they are usable only after it has run.
  GameManager* gm = nullptr;
  NosButton* nos = nullptr;

  // The button is created and handed to gm before BuildCarTemplates runs, because the tests expect
  // this very button in each player template's VehicleController.
  void SetUp() override {
    engine.LoadSceneNow(engine.RegisterScene("Cars", [&](Scene& s) {
      gm = s.CreateTemplate("Race Controller")->AddComponent<GameManager>();
      nos = s.CreateObject("Boost Button")->AddComponent<NosButton>();
      gm->nosButton = nos;
      GamePlayBuild b{s, *gm, nullptr, {}};
      BuildCarTemplates(b);
    }));
  }
  // Reads the file anew on each call, so a caller can alter the result without touching what the
  // next one gets.
  static json Shipped() {
    std::ifstream in(CarCatalogPath());
    return json::parse(in);
  }

  // The shipped file spoiled one way per case: each is refused, naming the file and `mentions`.
  struct Spoilt {
    std::string what;
    std::function<void(json&)> spoil;
    std::string mentions;
  };
  // Only CarDataError counts as a refusal. An exception of another type is not caught here and
  // ends the test before the remaining cases run. SCOPED_TRACE adds the case's name to a failure,
  // since the checks are the same lines for all of them.
  static void ExpectEachRefused(const std::vector<Spoilt>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      json doc = Shipped();
      c.spoil(doc);
      try {
        ParseCarCatalog(doc, "data/cars.json");
        ADD_FAILURE() << "accepted";
      } catch (const CarDataError& e) {
        const std::string msg = e.what();
        EXPECT_EQ(msg.rfind("data/cars.json: ", 0), 0u) << msg;
        EXPECT_NE(msg.find(c.mentions), std::string::npos) << msg;
      }
    }
  }
};

}  // namespace

TEST_F(CarsTest, FiveAiTemplatesNamedAsTheFinishLineExpects) {
  const std::vector<std::string> want = {"Lamborghini", "Maclaren", "Mustang", "Nissan", "Nissan turbo"};
  // Stops the test on a wrong count, since the loop below indexes car_AI by the length of want.
  ASSERT_EQ(gm->car_AI.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SceneObject* t = gm->car_AI[i].get();
    ASSERT_TRUE(t);
    // The identity is the name of the template's first child, not of the template itself, and
    // position counts: entry i must carry name i.
    EXPECT_EQ(t->GetChild(0)->name, want[i]);
    EXPECT_EQ(t->tag, tags::kAiCar);
    EXPECT_TRUE(t->GetComponent<PlayerScript>()->AI);
    EXPECT_TRUE(t->GetComponent<AiDriver>()->enabled());
    EXPECT_FALSE(t->GetComponent<Ranking>()->playername.empty());
    EXPECT_FALSE(t->GetComponent<VehicleController>()->nosButton) << "AI cars do not press the HUD's button";
  }
}

TEST_F(CarsTest, PlayerCarsDifferInTuningAndRiseInPrice) {
  ASSERT_GE(gm->playerCars.size(), 6u);
  // One entry per distinct set of four numbers. If the set ends up as large as the line-up, no two
  // cars agree on all four, though they may share some of them.
  std::set<std::tuple<float, float, float, float>> tunings;
  // Starts below zero so that the free first car, at price 0, passes the same strictly rising
  // check as the others.
  int lastPrice = -1;
  for (std::size_t i = 0; i < gm->playerCars.size(); ++i) {
    SCOPED_TRACE(i);
    SceneObject* t = gm->playerCars[i].get();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetChild(0)->name, names::kPlayerIdentity);
    EXPECT_EQ(t->tag, tags::kPlayer);
    auto* ps = t->GetComponent<PlayerScript>();
    ASSERT_TRUE(ps);
    EXPECT_FALSE(ps->AI);
    tunings.insert({ps->speed, ps->maxEngineTorque, ps->maxEngineTorqueAtRpm, ps->brake});
    if (i == 0) {
      EXPECT_EQ(ps->price, 0) << "the first car is free";
    }
    EXPECT_GT(ps->price, lastPrice);
    lastPrice = ps->price;
    for (float r : {ps->carspeed, ps->power, ps->handling, ps->nitro}) {
      EXPECT_GT(r, 0.0f);
      EXPECT_LE(r, 1.0f);
    }
    auto* ranking = t->GetComponent<Ranking>();
    ASSERT_TRUE(ranking);
    EXPECT_FALSE(ranking->playername.empty());
    EXPECT_FALSE(ranking->carname.empty());
    EXPECT_EQ(t->GetComponent<VehicleController>()->nosButton.get(), nos);
  }
  EXPECT_EQ(tunings.size(), gm->playerCars.size());
}

TEST_F(CarsTest, EveryTemplateCarriesTheRaceParts) {
  std::vector<SceneObject*> all;
  for (auto& t : gm->car_AI) all.push_back(t.get());
  for (auto& t : gm->playerCars) all.push_back(t.get());
  for (SceneObject* t : all) {
    SCOPED_TRACE(t->name);
    EXPECT_TRUE(t->GetComponent<CarBody>());
    EXPECT_TRUE(t->GetComponent<VehicleController>());
    EXPECT_TRUE(t->GetComponent<Timer>());
    EXPECT_TRUE(t->GetComponent<TrackPoint>());
    EXPECT_TRUE(t->GetComponent<PlayerScript>());
    EXPECT_TRUE(t->GetComponent<Ranking>());
    // The only ASSERT in this loop, because the check below dereferences the driver. The EXPECTs
    // above let one run report several missing parts.
    ASSERT_TRUE(t->GetComponent<AiDriver>());
    const bool ai = t->tag == tags::kAiCar;
    EXPECT_EQ(t->GetComponent<AiDriver>()->enabled(), ai) << "the player's autopilot starts switched off";
  }
}

TEST_F(CarsTest, ACopiedPlayerCarShowsItsOwnSpeedEffect) {
  SceneObject* t = gm->playerCars[2].get();
  SceneObject* fx = t->GetComponent<PlayerScript>()->speedParticle.get();
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->parent(), t);
  EXPECT_FALSE(fx->activeSelf());
  // Copying has to treat two kinds of reference differently. speedParticle points inside the
  // template's own tree, so the copy must point to its own child; nosButton points outside the
  // tree and must stay as it is. A copy still holding the template's effect would switch on an
  // object that is not part of the car.
  SceneObject* car = engine.Instantiate(*t, Vec3(0), QuatIdentity());
  SceneObject* copyFx = car->GetComponent<PlayerScript>()->speedParticle.get();
  ASSERT_TRUE(copyFx);
  EXPECT_EQ(copyFx->parent(), car);
  EXPECT_EQ(car->GetComponent<VehicleController>()->nosButton.get(), nos) << "the scene's button stays shared";
}

TEST_F(CarsTest, BadDataIsRefusedNamingFileAndField) {
  // Swapping two AI entries leaves five valid cars, so only their order can be at fault. The
  // misspelt field is added beside the correct one, so that case proves unknown names are refused
  // rather than a missing field noticed. A price of 99.5 is positive but not whole, and is refused
  // for that alone.
  const std::vector<Spoilt> cases = {
      {"wrong type", [](json& d) { d["type"] = "tracks"; }, "type"},
      {"missing list", [](json& d) { d.erase("player"); }, "player: missing"},
      {"four AI cars", [](json& d) { d["ai"].erase(4); }, "ai: must list exactly 5"},
      {"AI identity out of order", [](json& d) { std::swap(d["ai"][0], d["ai"][1]); }, "ai[0].name"},
      {"missing tuning", [](json& d) { d["player"][2].erase("brake"); }, "player[2].brake: missing"},
      {"text for a number", [](json& d) { d["player"][1]["speed"] = "fast"; }, "player[1].speed: must be a number"},
      {"rating above 1", [](json& d) { d["player"][3]["nitro"] = 1.5; }, "player[3].nitro"},
      {"negative price", [](json& d) { d["player"][4]["price"] = -10; }, "player[4].price"},
      {"fractional price", [](json& d) { d["player"][4]["price"] = 99.5; }, "player[4].price"},
      {"first car not free", [](json& d) { d["player"][0]["price"] = 100; }, "player[0].price"},
      {"empty name", [](json& d) { d["ai"][2]["playername"] = ""; }, "ai[2].playername"},
      {"bad colour", [](json& d) { d["ai"][3]["colour"] = "blue"; }, "ai[3].colour"},
      {"typo in a field", [](json& d) { d["player"][5]["spead"] = 200; }, "player[5].spead: unknown field"},
      {"skill out of range", [](json& d) { d["ai"][1]["skill"] = 1.4; }, "ai[1].skill"},
      {"type not a string", [](json& d) { d["type"] = 5200; }, "type: must be \"cars\""},
      {"type missing", [](json& d) { d.erase("type"); }, "type: must be \"cars\""},
      {"an entry that is a list", [](json& d) { d["player"][1] = json::array({1, 2}); }, "player[1]"},
      {"a list that is an object", [](json& d) { d["ai"] = json::object(); }, "ai: must be a list"},
      {"a look in the car file", [](json& d) { d["ai"][0]["body"] = "wedge"; }, "ai[0].body: unknown field"},
  };
  ExpectEachRefused(cases);
}

namespace {

// Every tuning field of a car entry, as the file names it ("drive.grip"), with its range and its default.
struct TuningField {
  std::string path;  // "drive.grip"
  std::string name;  // "grip"
  std::string group; // "drive"
  // Kept as double, which holds a float exactly, so a default can later be compared with ==
  // against a value read back from a car.
  double lo, hi, def;
  // Set when the C++ field has an integral type. The tests then step it by whole numbers and, for
  // accepted values, write it to the JSON as an integer.
  bool whole;
};
// Walks a default-built DriveDef and AiTuning, so the value handed to the visitor is the field's
// default. Drive fields come first, then the AI's; code that reads a car back must walk in that
// order for its indices to match this list.
std::vector<TuningField> AllTuningFields() {
  std::vector<TuningField> out;
  // Makes a visitor bound to one group name, so both walkers can append to the same list while
  // their paths stay apart: "grip" under "drive" becomes "drive.grip".
  auto collect = [&out](const std::string& group) {
    return [&out, group](const char* name, const auto& field, auto lo, auto hi) {
      // decltype(field) is a const reference here, and is_integral is false for a reference, so
      // the reference and const are stripped first. Without that an int field would be recorded as
      // not whole.
      out.push_back({group + "." + name, name, group, static_cast<double>(lo), static_cast<double>(hi),
                     static_cast<double>(field), std::is_integral_v<std::remove_cvref_t<decltype(field)>>});
    };
  };
  const DriveDef d;
  ForEachDriveField(d, collect("drive"));
  const AiTuning t;
  ForEachAiTuningField(t, collect("aiDriver"));
  return out;
}

}  // namespace

TEST_F(CarsTest, TuningFieldsAreOptionalWithTodaysValuesAsDefaults) {
  const std::vector<TuningField> fields = AllTuningFields();
  std::set<std::string> names;
  for (const TuningField& f : fields) {
    // insert returns false in second when the path is already in the set, which is how a field
    // listed twice shows up.
    EXPECT_TRUE(names.insert(f.path).second) << f.path << " listed twice";
    EXPECT_LE(f.lo, f.def) << f.path << ": today's value is in its range";
    EXPECT_GE(f.hi, f.def) << f.path << ": today's value is in its range";
  }
  // Guards the loops against passing for lack of work: with an empty field list they would check
  // nothing.
  EXPECT_GE(fields.size(), 100u) << "the driving model's and the AI's numbers";
  // The shipped file gives none, and every car carries the defaults.
  const CarCatalog shipped = ParseCarCatalog(Shipped(), "data/cars.json");
  // Every field written out with today's value reads back as the same car.
  json doc = Shipped();
  for (const TuningField& f : fields) {
    // Indexing a JSON object with an absent key creates it, so the first field of a group also
    // creates the group's object in this car's entry.
    json& at = doc["ai"][2][f.group][f.name];
    // The cast decides the JSON type: 5 is stored as an integer, whereas the double 5.0 would be
    // stored as a floating-point number.
    if (f.whole) at = static_cast<long long>(f.def);
    else at = f.def;
  }
  const CarCatalog spelled = ParseCarCatalog(doc, "data/cars.json");
  for (const CarCatalog* cat : {&shipped, &spelled}) {
    const CarDef& c = cat->ai[2];
    std::vector<double> got;
    // Collects values in walking order, drive before AI, so got[i] belongs to fields[i]. The
    // comparison below can be exact because float to double and back loses nothing.
    auto read = [&got](const char*, const auto& field, auto, auto) { got.push_back(static_cast<double>(field)); };
    ForEachDriveField(c.drive, read);
    ForEachAiTuningField(c.aiTuning, read);
    ASSERT_EQ(got.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(got[i], fields[i].def) << fields[i].path;
  }
}

// Every tuning field can be set from the car file: each in turn given a value of its own (inside its
// range, away from its default) reads back into that car's numbers, and no other field moves.
TEST_F(CarsTest, EveryTuningFieldIsReachableFromTheCarFile) {
  const std::vector<TuningField> fields = AllTuningFields();
  auto numbers = [](const CarDef& c) {
    std::vector<double> got;
    auto read = [&got](const char*, const auto& field, auto, auto) { got.push_back(static_cast<double>(field)); };
    ForEachDriveField(c.drive, read);
    ForEachAiTuningField(c.aiTuning, read);
    return got;
  };
  const std::vector<double> defaults = numbers(ParseCarCatalog(Shipped(), "data/cars.json").ai[2]);
  ASSERT_EQ(defaults.size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const TuningField& f = fields[i];
    // A third of the way from the default towards the further end of the range.
    const double room = f.hi - f.def > f.def - f.lo ? f.hi - f.def : f.lo - f.def;
    // With default 2 and range 0 to 10 the room is 8 and v is about 4.67. With default 9 the lower
    // end is further, the room is -9 and v is 6. Going towards the further end keeps v inside the
    // range.
    double v = f.def + room / 3;
    // A whole field is rounded, but in a narrow range that can land back on the default. With
    // default 3 and range 2 to 4 the room is -1, v is 2.67 and rounds to 3, so one full step
    // towards the chosen end is taken instead, giving 2.
    if (f.whole) v = std::round(v) != f.def ? std::round(v) : f.def + (room > 0 ? 1 : -1);
    json doc = Shipped();
    if (f.whole) doc["ai"][2][f.group][f.name] = static_cast<long long>(v);
    else doc["ai"][2][f.group][f.name] = v;
    std::vector<double> want = defaults;
    // The car stores fractions as float, so the expected value takes the same rounding: 0.1 as a
    // double is not equal to 0.1 passed through a float. A whole number is expected back
    // unchanged.
    want[i] = f.whole ? v : static_cast<double>(static_cast<float>(v));
    // Without a real change the comparison below would pass even for a field the parser ignores.
    ASSERT_NE(want[i], f.def) << f.path;
    CarCatalog cars;
    // Caught inside the loop so that one refused field is reported by name and the rest are still
    // tried. A value inside its own range can still be refused when it must stand in order with
    // another field, as lookNear must with lookFar.
    try {
      cars = ParseCarCatalog(doc, "data/cars.json");
    } catch (const CarDataError& e) {
      ADD_FAILURE() << f.path << " = " << v << " is refused: " << e.what();
      continue;
    }
    // Compares the whole list of numbers, so a value that landed in the wrong field fails here as
    // surely as one that was lost.
    EXPECT_EQ(numbers(cars.ai[2]), want) << f.path << " = " << v;
    EXPECT_EQ(numbers(cars.ai[1]), defaults) << f.path << ": only the car that gives it changes";
  }
}

// The garage's four bars are what each car does on the road, so a car that shows more is more: a
// pricier car is never worse on any of them.
TEST_F(CarsTest, EveryGarageBarIsWhatTheCarDoes) {
  struct Car {
    float bars[4];
    float does[4];  // top speed, torque, grip, seconds a full boost lasts
  };
  std::vector<Car> fleet;
  for (const Ref<SceneObject>& t : gm->playerCars) {
    const auto* ps = t->GetComponent<PlayerScript>();
    const auto* vc = t->GetComponent<VehicleController>();
    // The bars come from PlayerScript and the performance from VehicleController, so the two are
    // read from separate parts. Boost is turned into seconds because a higher drain is worse: a
    // drain of 20 per second empties 100 in 5 seconds, a drain of 25 in 4.
    fleet.push_back({{ps->carspeed, ps->power, ps->handling, ps->nitro},
                     {vc->maxspeed, vc->maxEngineTorque, vc->maxLateralAccel, 100.0f / vc->nitroDrainPerSecond}});
  }
  const char* what[] = {"speed", "power", "handling", "nitro"};
  // Visits each pair in both orders, so the strict check below sees whichever car has the shorter
  // bar. It runs one way only: a shorter bar must mean less on the road, but equal bars demand
  // nothing of the real figures.
  for (std::size_t i = 0; i < fleet.size(); ++i)
    for (std::size_t j = 0; j < fleet.size(); ++j)
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(std::string(what[k]) + " of cars " + std::to_string(i) + " and " + std::to_string(j));
        if (fleet[i].bars[k] < fleet[j].bars[k]) {
          EXPECT_LT(fleet[i].does[k], fleet[j].does[k]);
        }
        // A larger index stands for a pricier car, which holds because prices rise along
        // playerCars; PlayerCarsDifferInTuningAndRiseInPrice checks that.
        if (i < j) {
          EXPECT_LE(fleet[i].bars[k], fleet[j].bars[k]) << "a pricier car shows no less";
        }
      }
}

TEST_F(CarsTest, TuningFromTheFileReachesTheCarsParts) {
  json doc = Shipped();
  // A braced list of pairs that each begin with a string becomes a JSON object, so this sets three
  // drive fields and leaves the rest of the group out.
  doc["ai"][1]["drive"] = {{"grip", 0.7}, {"gears", 5}, {"wheelbase", 2.9}};
  doc["ai"][1]["aiDriver"] = {{"cornerGrip", 0.8}, {"trafficRange", 50}};
  doc["player"][0]["aiDriver"] = {{"lookFar", 30}};
  const CarCatalog cars = ParseCarCatalog(doc, "data/cars.json");
  // A second engine and manager, so these tuned templates are built apart from the fixture's
  // scene. The catalogue is passed to BuildCarTemplates explicitly; SetUp calls it without one.
  Engine e;
  GameManager* g = nullptr;
  e.LoadSceneNow(e.RegisterScene("Tuned", [&](Scene& s) {
    g = s.CreateTemplate("Race Controller")->AddComponent<GameManager>();
    GamePlayBuild b{s, *g, nullptr, {}};
    BuildCarTemplates(b, cars);
  }));
  const VehicleController* vc = g->car_AI[1]->GetComponent<VehicleController>();
  EXPECT_FLOAT_EQ(vc->grip, 0.7f);
  EXPECT_EQ(vc->gears, 5);
  EXPECT_FLOAT_EQ(vc->wheelbase, 2.9f);
  EXPECT_FLOAT_EQ(vc->maxLateralAccel, DriveDef{}.maxLateralAccel) << "what the file leaves out keeps its value";
  const AiDriver* ai = g->car_AI[1]->GetComponent<AiDriver>();
  EXPECT_FLOAT_EQ(ai->tuning.cornerGrip, 0.8f);
  EXPECT_FLOAT_EQ(ai->tuning.trafficRange, 50.0f);
  EXPECT_FLOAT_EQ(ai->tuning.lookFar, AiTuning{}.lookFar);
  EXPECT_FLOAT_EQ(g->playerCars[0]->GetComponent<AiDriver>()->tuning.lookFar, 30.0f) << "the autopilot's too";
  EXPECT_FLOAT_EQ(g->car_AI[0]->GetComponent<VehicleController>()->grip, DriveDef{}.grip) << "other cars untouched";
}

TEST_F(CarsTest, BadTuningIsRefusedNamingTheField) {
  // Not const, because the loop below adds three cases for each tuning field to these handwritten
  // ones. The handwritten ones cover what a single field's range cannot: the shape of a group,
  // misspelt names and pairs of limits that must stay in order.
  std::vector<Spoilt> cases = {
      {"drive not an object", [](json& d) { d["ai"][0]["drive"] = 3; }, "ai[0].drive: must be an object"},
      {"aiDriver a list", [](json& d) { d["player"][1]["aiDriver"] = json::array(); }, "player[1].aiDriver: must be an object"},
      {"typo in a tuning field", [](json& d) { d["ai"][3]["drive"]["gripp"] = 0.8; }, "ai[3].drive.gripp: unknown field"},
      {"gears not whole", [](json& d) { d["ai"][0]["drive"]["gears"] = 5.5; }, "ai[0].drive.gears: must be a whole number"},
      {"look limits upside down",
       [](json& d) { d["ai"][4]["aiDriver"] = {{"lookNear", 30}, {"lookFar", 20}}; }, "ai[4].aiDriver.lookNear"},
      {"corner skill limits upside down",
       [](json& d) { d["ai"][4]["aiDriver"]["cornerSkillMin"] = 1.5; }, "ai[4].aiDriver.cornerSkillMin"},
  };
  // Every field: text where a number belongs, and a value past each end of its range.
  for (const TuningField& f : AllTuningFields()) {
    const std::string where = "player[2]." + f.path;
    // The lambdas run only in ExpectEachRefused, after this loop and the list it walks are gone.
    // They therefore capture a copy of the field, not a reference to it.
    const TuningField g = f;
    cases.push_back({f.path + " as text", [g](json& d) { d["player"][2][g.group][g.name] = "fast"; }, where});
    // For a fractional field the overshoot grows with the limit, and the extra 0.01 keeps it from
    // being nil at a limit of 0: a limit of 3 gives 6.01, a limit of 0 gives 0.01.
    cases.push_back({f.path + " too high", [g](json& d) { d["player"][2][g.group][g.name] = g.hi + (g.whole ? 1 : 0.01 + g.hi); }, where});
    // The same towards the low end, with abs so that a negative limit is still passed downwards:
    // -2 gives -4.01 and 0.5 gives -0.01.
    cases.push_back({f.path + " too low", [g](json& d) { d["player"][2][g.group][g.name] = g.lo - (g.whole ? 1 : 0.01 + std::abs(g.lo)); }, where});
  }
  ExpectEachRefused(cases);
}

namespace {

// Passes a null object through as a null mesh, so a FindChild result can go straight in and one
// ASSERT covers both a missing child and a missing renderer.
const MeshRenderer* MeshOf(const SceneObject* o) { return o ? o->GetComponent<MeshRenderer>() : nullptr; }

// A plain sum of the three channels without alpha: black is 0 and full white is 3.
float Brightness(const Color& c) { return c.r + c.g + c.b; }

}  // namespace

TEST_F(CarsTest, EveryCarLooksLikeACarWithWheelsAndAShadow) {
  std::vector<SceneObject*> looks;
  for (auto& t : gm->car_AI) looks.push_back(t->GetChild(0));
  for (auto& t : gm->playerCars) looks.push_back(t->GetChild(0));
  std::set<std::vector<float>> shapes;
  for (SceneObject* look : looks) {
    SCOPED_TRACE(look->parent()->name);
    // The body is one mesh coloured per point: paint, darker glass, lamps.
    const MeshRenderer* body = MeshOf(look->FindChild("Body"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->shape, MeshRenderer::Shape::Triangles);
    ASSERT_EQ(body->colors.size(), body->path.size());
    // The path holds three points to a triangle, hence the division by 3.
    EXPECT_GE(body->path.size() / 3, 100u) << "a shaped body, not a box";
    EXPECT_LE(body->path.size() / 3, 400u) << "the low tier draws five of these every frame";
    // The limits start inside out, so the first point replaces them all. Height is measured along
    // y and length along z, with the front at the larger z.
    float lo = 1e9f, hi = -1e9f, front = -1e9f, back = 1e9f;
    for (const Vec3& p : body->path) lo = std::min(lo, p.y), hi = std::max(hi, p.y), front = std::max(front, p.z), back = std::min(back, p.z);
    EXPECT_GT(hi - lo, 0.9f);
    EXPECT_GT(front - back, 3.8f);
    // Colours are counted in steps of 1/50 per channel, so near-equal shades fall together: 0.50
    // and 0.51 both become 25, while 0.53 becomes 26. Slight shading of one paint therefore adds
    // little to the count.
    std::set<std::tuple<int, int, int>> colours;
    for (const Color& c : body->colors)
      colours.insert({static_cast<int>(c.r * 50), static_cast<int>(c.g * 50), static_cast<int>(c.b * 50)});
    EXPECT_GE(colours.size(), 5u) << "paint, glass, trim, head- and taillights";
    // The points and colours in one flat list identify a look. Two cars may share a body if their
    // colours differ; only an exact match in both makes the set smaller than the fleet.
    std::vector<float> key;
    for (const Vec3& p : body->path) key.insert(key.end(), {p.x, p.y, p.z});
    for (const Color& c : body->colors) key.insert(key.end(), {c.r, c.g, c.b});
    shapes.insert(key);
    // Brake lights: off until the car brakes, brighter than anything else red on it.
    const MeshRenderer* brake = MeshOf(look->FindChild("Brake Lights"));
    ASSERT_TRUE(brake);
    EXPECT_FALSE(brake->enabled());
    ASSERT_TRUE(look->GetComponent<CarLights>());
    EXPECT_EQ(look->GetComponent<CarLights>()->brake.get(), brake);
    // Extras only the high tier draws.
    const MeshRenderer* detail = MeshOf(look->FindChild("Body Detail"));
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->detail);
    EXPECT_FALSE(body->detail);
    // Four wheels: a pivot each, with a rolling tyre with its rim, standing on the ground.
    auto* wheels = look->GetComponent<CarWheels>();
    ASSERT_TRUE(wheels);
    // The order is the index order of CarWheels' pivots and tyres: front pair at 0 and 1, rear
    // pair at 2 and 3. The steering test relies on the same split.
    const char* names[] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
    for (int i = 0; i < 4; ++i) {
      SceneObject* pivot = look->FindChild(names[i]);
      ASSERT_TRUE(pivot) << names[i];
      EXPECT_EQ(wheels->pivots[static_cast<std::size_t>(i)].get(), pivot);
      SceneObject* tyre = wheels->tyres[static_cast<std::size_t>(i)].get();
      ASSERT_TRUE(tyre);
      EXPECT_EQ(tyre->parent(), pivot);
      const MeshRenderer* t = MeshOf(tyre);
      ASSERT_TRUE(t);
      EXPECT_EQ(t->shape, MeshRenderer::Shape::Triangles);
      EXPECT_LE(t->path.size() / 3, 80u) << "few triangles a wheel";
      float bottom = 1e9f, brightest = 0.0f;
      for (const Vec3& p : t->path) bottom = std::min(bottom, p.y);
      for (const Color& c : t->colors) brightest = std::max(brightest, Brightness(c));
      EXPECT_GT(brightest, 0.3f) << "a rim that shows the wheel turning";
      // Adds up the heights from the look to the pivot to the tyre's lowest point. A look at 0.1,
      // a pivot at 0.25 and a lowest point of -0.35 give 0, which is the ground.
      EXPECT_NEAR(look->localPosition.y + pivot->localPosition.y + bottom, 0.0f, 0.05f) << names[i];
    }
    // The shadow: a flat, dark, see-through ellipse just above the ground, under the whole car.
    SceneObject* shadowObj = look->FindChild("Shadow");
    const MeshRenderer* shadow = MeshOf(shadowObj);
    ASSERT_TRUE(shadow);
    EXPECT_LT(shadow->color.a, 1.0f);
    EXPECT_GT(shadow->color.a, 0.0f);
    EXPECT_LT(Brightness(shadow->color), 0.3f);
    // Height of the shadow's object over the ground. It must be above 0 yet below the body's
    // lowest point, checked further down with the same look offset.
    const float above = look->localPosition.y + shadowObj->localPosition.y;
    EXPECT_GT(above, 0.0f);
    EXPECT_LT(above, 0.2f);
    float shadowFront = -1e9f, shadowBack = 1e9f;
    for (const Vec3& p : shadow->path) shadowFront = std::max(shadowFront, p.z), shadowBack = std::min(shadowBack, p.z);
    EXPECT_GT(shadowFront - shadowBack, front - back) << "as long as the car";
    EXPECT_GT(look->localPosition.y + lo, above) << "the body is above its shadow";
  }
  EXPECT_EQ(shapes.size(), looks.size()) << "no two cars look the same";
}

TEST_F(CarsTest, BrakeLightsFollowTheBrake) {
  struct Case {
    const char* what;
    float brake;
    bool canControl, lit;
  };
  const Case cases[] = {
      {"brake pressed", 1.0f, true, true},
      {"a touch of brake", 0.3f, true, true},
      {"off the brake", 0.0f, true, false},
      {"brake held before the start", 1.0f, false, false},
  };
  SceneObject* car = engine.Instantiate(*gm->car_AI[0].get(), Vec3(0), QuatIdentity());
  auto* vc = car->GetComponent<VehicleController>();
  const MeshRenderer* brake = MeshOf(car->GetChild(0)->FindChild("Brake Lights"));
  ASSERT_TRUE(vc && brake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CarControls controls;
    controls.brake = c.brake;
    // The rule is first checked on its own as a function of the controls, then through the
    // component, so a failure shows whether the rule or its wiring is wrong.
    EXPECT_EQ(CarLights::Lit(controls, c.canControl), c.lit);
    // In play: the car's own lights, a frame after its driver's input.
    vc->controls.brake = c.brake;
    vc->canControl = c.canControl;
    // Update is called directly rather than through a frame, so the AiDriver, which is enabled on
    // this template, gets no turn in which it could replace the brake value set above. The third
    // case also shows that lit lamps go out again.
    car->GetChild(0)->GetComponent<CarLights>()->Update();
    EXPECT_EQ(brake->enabled(), c.lit);
  }
}

TEST_F(CarsTest, FrontWheelsSteerAndAllWheelsRollWithTheCar) {
  SceneObject* car = engine.Instantiate(*gm->car_AI[2].get(), Vec3(0), QuatIdentity());
  SceneObject* look = car->GetChild(0);
  auto* wheels = look->GetComponent<CarWheels>();
  ASSERT_TRUE(wheels);
  struct Case {
    const char* what;
    float speed, steer;
    bool rolls;
    // The side the front wheels should point to, as the sign of x. Zero sends all four wheels to
    // the straight-ahead check.
    float steerSign;
  };
  const Case cases[] = {
      {"forward, turning right", 20.0f, 1.0f, true, 1.0f},
      {"forward, turning left", 20.0f, -1.0f, true, -1.0f},
      {"reversing, straight", -4.0f, 0.0f, true, 0.0f},
      {"standing still, wheel turned", 0.0f, 0.6f, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<Quat, 4> tyreBefore;
    for (int i = 0; i < 4; ++i) tyreBefore[static_cast<std::size_t>(i)] = wheels->tyres[static_cast<std::size_t>(i)]->localRotation;
    const float rollBefore = wheels->rollDegrees();
    // Thirty steps of 1/60 make half a second: about 10 units of road at speed 20, and 2 backwards
    // at -4. The wheels keep their state between cases, so the second case has to swing from right
    // to left within that time.
    for (int f = 0; f < 30; ++f) wheels->Advance(c.speed, c.steer, 1.0f / 60);
    const float rolled = wheels->rollDegrees() - rollBefore;
    // The size of the roll is compared, not its sign, so reversing counts as rolling too.
    EXPECT_EQ(std::abs(rolled) > 1.0f, c.rolls) << rolled;
    for (int i = 0; i < 4; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // The dot product of two unit quaternions is the cosine of half the angle between them, and
      // abs is needed because q and -q are the same rotation. The threshold of one millionth below
      // 1 corresponds to a turn of roughly 0.16 degrees.
      const bool moved = std::abs(glm::dot(wheels->tyres[k]->localRotation, tyreBefore[k])) < 1.0f - 1e-6f;
      EXPECT_EQ(moved, c.rolls) << "tyre " << i;
      // Front wheels point where the car steers (+x is right); the rear ones stay straight.
      const Vec3 heading = wheels->pivots[k]->localRotation * Vec3(0, 0, 1);
      if (i >= 2 || c.steerSign == 0.0f) {
        EXPECT_NEAR(heading.x, 0.0f, 0.02f) << "wheel " << i;
      } else {
        // x of the turned unit vector is the sine of the steering angle, so 0.2 asks for more than
        // about 11.5 degrees. Multiplying by the sign lets one check serve both left and right.
        EXPECT_GT(heading.x * c.steerSign, 0.2f) << "wheel " << i;
      }
    }
  }
  // The controller drives it in play: a moving car's wheels roll.
  auto* vc = car->GetComponent<VehicleController>();
  vc->forwardSpeed = 15.0f;
  vc->controls.steer = 0.0f;
  const float before = wheels->rollDegrees();
  // Advance is not called here: the wheels have to pick up the controller's speed by themselves
  // while the engine runs its frames.
  for (int f = 0; f < 10; ++f) engine.Frame(1.0f / 60);
  EXPECT_GT(std::abs(wheels->rollDegrees() - before), 1.0f);
}

TEST_F(CarsTest, UnreadableFilesNameThemselves) {
  const auto dir = std::filesystem::temp_directory_path() / ("zv_cars_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  const auto broken = dir / "cars.json";
  // The text stops inside an open list, so it cannot be parsed, while absent.json is never
  // created. Both failures must arrive as a CarDataError carrying the path.
  std::ofstream(broken) << "{\"type\": \"cars\", \"ai\": [";
  for (const auto& f : {broken, dir / "absent.json"}) {
    try {
      LoadCarCatalog(f);
      ADD_FAILURE() << "accepted " << f;
    } catch (const CarDataError& e) {
      EXPECT_NE(std::string(e.what()).find(f.string()), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// Files that cannot even be parsed, and things that are not files: each is refused with the file (and,
// where there is one, the field) named, and none blocks.
TEST_F(CarsTest, BadFilesAreRefusedWithoutBlocking) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zv_carfiles_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears what an interrupted run with the same seed may have left behind; mkfifo, for one, fails
  // if the path already exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Kept as text rather than parsed JSON, because 1e400 is beyond what a double can hold and so
  // cannot be set as a number in a document.
  std::string shipped;
  {
    std::ifstream in(CarCatalogPath());
    shipped.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces only the first occurrence and needs the exact spelling, spaces included. If the
  // shipped file no longer contains the text, the check names it, so a case does not quietly run
  // on unspoiled data.
  auto spoiled = [&](const std::string& from, const std::string& to) {
    std::string s = shipped;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* mentions;
  } cases[] = {
      {"a number too large", [&](const auto& f) { std::ofstream(f) << spoiled("\"speed\": 232", "\"speed\": 1e400"); },
       "ai[0].speed"},
      {"a type that is a number", [&](const auto& f) { std::ofstream(f) << spoiled("\"type\": \"cars\"", "\"type\": 5200"); },
       "type"},
      {"a directory", [](const auto& f) { std::filesystem::create_directories(f); }, "is a directory"},
      {"a FIFO", [](const auto& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, "is a FIFO"},
      {"empty", [](const auto& f) { std::ofstream(f).close(); }, "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a directory of its own, so the path can end in cars.json whether it is a file,
    // a directory or a FIFO.
    const auto f = dir / c.name / "cars.json";
    std::filesystem::create_directories(f.parent_path());
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. The loader therefore has to find out what kind of thing the path is before an
    // ordinary open, or the test would hang.
    c.make(f);
    try {
      LoadCarCatalog(f);
      ADD_FAILURE() << "accepted";
    } catch (const CarDataError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind(f.string() + ": ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.mentions), std::string::npos) << msg;
    }
  }
  std::filesystem::remove_all(dir);
}
