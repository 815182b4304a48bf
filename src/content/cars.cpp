#include "content/cars.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "content/car_looks.h"
#include "content/gameplay_parts.h"
#include "content/json_reader.h"
#include "content/sound_content.h"
#include "content/track_def.h"
#include "core/tags.h"
#include "platform/log/log.h"
#include "platform/paths.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/vehicle.h"
#include "presentation/car_effects.h"
#include "race/finish_line.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "race/race_clock.h"
#include "race/standings.h"

namespace zv {

namespace {

using nlohmann::json;

// The player's row in the cars' time table: after the AI cars' rows 0..3.
constexpr int kPlayerTimerRow = 4;

using EntryReader = JsonReader<CarDataError>;

CarDef ReadCommon(const EntryReader& r) {
  CarDef c;
  c.carname = r.Text("carname");
  c.playername = r.Text("playername");
  c.speed = r.Number("speed", 60, 400);
  c.maxEngineTorque = r.Number("maxEngineTorque", 50, 3000);
  c.maxEngineTorqueAtRpm = r.Number("maxEngineTorqueAtRpm", 1000, 12000);
  c.brake = r.Number("brake", 100, 20000);
  c.skill = r.Number("skill", 0.5f, 1.0f);
  c.aggression = r.Number("aggression", 0.0f, 1.0f);
  c.colour = r.Colour("colour");
  r.Tuning("drive", c.drive, [](DriveDef& d, auto&& f) { ForEachDriveField(d, f); });
  if (auto ai = r.Tuning("aiDriver", c.aiTuning, [](AiTuning& t, auto&& f) { ForEachAiTuningField(t, f); })) {
    // Ranges that a step clamps into must not be upside down.
    const AiTuning& t = c.aiTuning;
    auto ordered = [&](float lo, float hi, const char* loName, const char* hiName) {
      if (lo > hi) ai->Fail(ai->Field(loName), std::string("must not be above ") + hiName);
    };
    ordered(t.lookNear, t.lookFar, "lookNear", "lookFar");
    ordered(t.shareMin, t.shareMax, "shareMin", "shareMax");
  }
  return c;
}

// The shipped looks onto the cars; a broken looks file costs the cars their looks, never the race.
void DressFromShippedLooks(CarCatalog& cars) {
  try {
    DressCars(cars, LoadCarLooks(CarLooksPath()));
  } catch (const CarDataError& e) {
    log::Error("cars: ", e.what(), "; the cars are drawn plain");
  }
}

const json& List(const json& doc, const std::string& file, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end()) throw CarDataError(file + ": " + key + ": missing");
  if (!it->is_array()) throw CarDataError(file + ": " + key + ": must be a list of cars");
  return *it;
}

}  // namespace

namespace {

SceneObject* BuildCar(GamePlayBuild& b, const CarDef& c, bool ai, const std::string& templateName, TyreMarks* marks) {
  SceneObject* root = b.scene.CreateTemplate(templateName);
  root->tag = ai ? tags::kAiCar : tags::kPlayer;
  SceneObject* identity = root->CreateChild(c.name);  // first child: the car's identity
  AddCarLook(*identity, c);
  if (auto* fx = identity->GetComponent<CarEffects>()) fx->marks = marks;

  const CarParts parts = AssembleCar(*root, ai);
  if (parts.ai) {
    parts.ai->skill = c.skill;
    parts.ai->aggression = c.aggression;
    parts.ai->tuning = c.aiTuning;
  }
  if (VehicleController* vc = parts.controller) {
    vc->drive() = c.drive;
    if (!ai) {
      // The garage's bars are what the car does: its handling bar sets its tyres' grip, its nitro bar
      // how long a full boost lasts (speed and power are the top speed and torque themselves).
      vc->maxLateralAccel = c.drive.maxLateralAccel * HandlingGrip(c.handling);
      vc->nitroDrainPerSecond = c.drive.nitroDrainPerSecond * NitroDrain(c.nitro);
    }
    vc->maxspeed = c.speed;
    vc->maxEngineTorque = c.maxEngineTorque;
    vc->maxEngineTorqueAtRpm = c.maxEngineTorqueAtRpm;
    vc->brakeTorque = c.brake;
    if (!ai) vc->nosButton = b.gm.nosButton;
  }

  auto* timer = root->AddComponent<Timer>();
  timer->carindex = ai ? 0 : kPlayerTimerRow;  // the spawner numbers the AI cars
  // A car moves on to the next standings segment once it is past the waypoint, and back only once it
  // is behind the segment's start: with no slack either way, a car that has just passed a waypoint
  // does not bounce between two segments, and the standings panel does not flicker.
  auto* tp = root->AddComponent<TrackPoint>();
  tp->start = 0.0f;
  tp->end = 0.0f;

  auto* ps = root->AddComponent<PlayerScript>();
  ps->AI = ai;
  ps->speed = c.speed;
  ps->maxEngineTorque = c.maxEngineTorque;
  ps->maxEngineTorqueAtRpm = c.maxEngineTorqueAtRpm;
  ps->brake = c.brake;
  ps->price = c.price;
  ps->carspeed = c.carspeed;
  ps->power = c.power;
  ps->handling = c.handling;
  ps->nitro = c.nitro;
  if (!ai) {
    SceneObject* fx = root->CreateChild("Speed Particle");
    fx->SetActive(false);
    fx->localPosition = Vec3(0, 0, -2.6f);
    // Wind streaks trailing off the car's corners: thin, faint lines, never a slab over the road.
    const Vec3 streaks[] = {{-1.05f, 0.35f, -0.6f}, {1.05f, 0.35f, -0.6f}, {-0.75f, 1.15f, -1.2f},
                            {0.75f, 1.15f, -1.2f},  {-1.2f, 0.8f, -2.0f},  {1.2f, 0.8f, -2.0f}};
    for (const Vec3& at : streaks)
      AddMesh(*fx, "Streak", MeshRenderer::Shape::Box, at, Vec3(0.035f, 0.035f, 2.4f), Color{1.0f, 1.0f, 1.0f, 0.3f});
    ps->speedParticle = fx;
  }

  auto* ranking = root->AddComponent<Ranking>();
  ranking->playername = c.playername;
  ranking->carname = c.carname;
  AddCarSound(*root, !ai);  // engine, tyres, boost and pickup, heard from where the car is
  return root;
}

}  // namespace

namespace {

CarCatalog ParseCatalog(const json& doc, const std::string& file) {
  if (!doc.is_object()) throw CarDataError(file + ": must be one JSON object");
  const auto type = doc.find("type");
  if (type == doc.end() || !type->is_string() || type->get<std::string>() != "cars")
    throw CarDataError(file + ": type: must be \"cars\"");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "type" && it.key() != "ai" && it.key() != "player")
      throw CarDataError(file + ": " + it.key() + ": unknown field");

  CarCatalog out;
  const json& ai = List(doc, file, "ai");
  if (ai.size() != kAiCarIdentities.size())
    throw CarDataError(file + ": ai: must list exactly " + std::to_string(kAiCarIdentities.size()) +
                       " cars, not " + std::to_string(ai.size()));
  for (std::size_t i = 0; i < ai.size(); ++i) {
    EntryReader r(file, ai[i], "ai[" + std::to_string(i) + "]");
    CarDef c = ReadCommon(r);
    c.name = r.Text("name");
    if (c.name != kAiCarIdentities[i])
      r.Fail(r.Field("name"), "must be \"" + std::string(kAiCarIdentities[i]) + "\" (AI car " + std::to_string(i) +
                                  "), not \"" + c.name + "\"");
    r.NoOthers();
    out.ai.push_back(std::move(c));
  }

  const json& player = List(doc, file, "player");
  if (player.empty()) throw CarDataError(file + ": player: must list at least one car");
  for (std::size_t i = 0; i < player.size(); ++i) {
    EntryReader r(file, player[i], "player[" + std::to_string(i) + "]");
    CarDef c = ReadCommon(r);
    c.name = names::kPlayerIdentity;
    c.price = r.Whole("price", 0);
    if (i == 0 && c.price != 0) r.Fail(r.Field("price"), "the first car must be free (0)");
    c.carspeed = r.Number("carspeed", 0, 1);
    c.power = r.Number("power", 0, 1);
    c.handling = r.Number("handling", 0, 1);
    c.nitro = r.Number("nitro", 0, 1);
    r.NoOthers();
    out.player.push_back(std::move(c));
  }
  return out;
}

}  // namespace

CarCatalog ParseCarCatalog(const json& doc, const std::string& file) {
  try {
    return ParseCatalog(doc, file);
  } catch (const json::exception& e) {
    // A value of a kind the checks above did not expect; still a fault of the file, named as such.
    throw CarDataError(file + ": " + e.what());
  }
}

CarCatalog LoadCarCatalog(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::string bytes;
  try {
    bytes = ReadRegularFile(file);
  } catch (const std::runtime_error& e) {
    throw CarDataError(e.what());
  }
  // The parser's place, so that a fault found while parsing (a number out of range, "speed": 1e400) can
  // be named by its field.
  struct Frame {
    bool array;
    std::string key;
    int index = -1;
  };
  std::vector<Frame> where;
  auto track = [&where](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (!where.empty() && where.back().array) ++where.back().index;
        where.push_back({event == json::parse_event_t::array_start, {}, -1});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!where.empty()) where.pop_back();
        break;
      case json::parse_event_t::key:
        if (!where.empty() && parsed.is_string()) where.back().key = parsed.get<std::string>();
        break;
      case json::parse_event_t::value:
        if (!where.empty() && where.back().array) ++where.back().index;
        break;
    }
    return true;
  };
  // A race reads the line-up up to three times (the command line's check, the race's, the scene's):
  // the same bytes give the same catalogue, so they are parsed once.
  struct Parsed {
    std::string name, bytes;
    CarCatalog catalog;
  };
  thread_local std::optional<Parsed> last;
  if (last && last->name == name && last->bytes == bytes) {
    CarCatalog catalog = last->catalog;
    DressFromShippedLooks(catalog);
    return catalog;
  }
  json doc;
  try {
    doc = json::parse(bytes, track);
  } catch (const json::exception& e) {
    std::string field;
    for (const Frame& f : where) {
      if (f.array && f.index >= 0) field += "[" + std::to_string(f.index) + "]";
      if (!f.array && !f.key.empty()) field += (field.empty() ? "" : ".") + f.key;
    }
    throw CarDataError(name + ": " + (field.empty() ? "" : field + ": ") + "not valid JSON (" + e.what() + ")");
  }
  CarCatalog catalog = ParseCarCatalog(doc, name);
  last = Parsed{name, std::move(bytes), catalog};
  DressFromShippedLooks(catalog);
  return catalog;
}

std::filesystem::path CarCatalogPath() { return ContentRoot() / "cars.json"; }

float HandlingGrip(float handling) { return 0.85f + 0.3f * std::clamp(handling, 0.0f, 1.0f); }
float NitroDrain(float nitro) { return 1.3f - 0.6f * std::clamp(nitro, 0.0f, 1.0f); }

void BuildCarTemplates(GamePlayBuild& b, const CarCatalog& cars) {
  if (!b.gm.nosButton) log::Warn("cars: the race screen has no boost button yet; player cars boost by input only");
  b.gm.car_AI.clear();
  b.gm.playerCars.clear();
  // The race's skid marks and tyre smoke, which every car lays.
  TyreMarks* marks = AddTyreMarks(b.scene);
  for (const CarDef& c : cars.ai) b.gm.car_AI.emplace_back(BuildCar(b, c, true, "AI " + c.name, marks));
  for (std::size_t i = 0; i < cars.player.size(); ++i)
    b.gm.playerCars.emplace_back(BuildCar(b, cars.player[i], false, "Player Car " + std::to_string(i), marks));
}

void BuildCarTemplates(GamePlayBuild& b) {
  try {
    BuildCarTemplates(b, LoadCarCatalog(CarCatalogPath()));
  } catch (const CarDataError& e) {
    // The race scene still loads; the spawner reports the missing templates.
    log::Error("cars: ", e.what());
  }
}

}  // namespace zv
