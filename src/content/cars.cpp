#include "content/cars.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "content/gameplay_parts.h"
#include "content/sound_content.h"
#include "content/track_def.h"
#include "platform/log/log.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/vehicle.h"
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

// Reads one car entry, naming `where` ("player[2]") in every complaint.
class EntryReader {
 public:
  EntryReader(const std::string& file, const json& entry, std::string where)
      : file_(file), entry_(entry), where_(std::move(where)) {
    if (!entry_.is_object()) Fail(where_, "must be an object");
  }

  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw CarDataError(file_ + ": " + field + ": " + what);
  }
  std::string Field(const char* key) const { return where_ + "." + key; }

  const json& Need(const char* key) const {
    seen_.insert(key);
    auto it = entry_.find(key);
    if (it == entry_.end()) Fail(Field(key), "missing");
    return *it;
  }
  float Number(const char* key, float lo, float hi) const {
    const json& v = Need(key);
    if (!v.is_number()) Fail(Field(key), "must be a number");
    const double d = v.get<double>();
    if (!(d >= lo && d <= hi))
      Fail(Field(key), "must be between " + Fmt(lo) + " and " + Fmt(hi) + ", not " + Fmt(d));
    return static_cast<float>(d);
  }
  int Whole(const char* key, int lo) const {
    const json& v = Need(key);
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > 100000000)
      Fail(Field(key), "must be a whole number of at least " + std::to_string(lo));
    return static_cast<int>(v.get<long long>());
  }
  std::string Text(const char* key) const {
    const json& v = Need(key);
    if (!v.is_string() || v.get<std::string>().empty()) Fail(Field(key), "must be a non-empty string");
    return v.get<std::string>();
  }
  std::uint32_t Colour(const char* key) const {
    const std::string s = Text(key);
    unsigned value = 0;
    int used = 0;
    if (s.size() != 7 || s[0] != '#' || std::sscanf(s.c_str() + 1, "%6x%n", &value, &used) != 1 || used != 6)
      Fail(Field(key), "must be a colour \"#rrggbb\", not \"" + s + "\"");
    return value;
  }
  void NoOthers() const {
    for (auto it = entry_.begin(); it != entry_.end(); ++it)
      if (!seen_.count(it.key())) Fail(Field(it.key().c_str()), "unknown field");
  }

 private:
  static std::string Fmt(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
  }
  const std::string& file_;
  const json& entry_;
  std::string where_;
  mutable std::set<std::string> seen_;
};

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
  return c;
}

const json& List(const json& doc, const std::string& file, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end()) throw CarDataError(file + ": " + key + ": missing");
  if (!it->is_array()) throw CarDataError(file + ": " + key + ": must be a list of cars");
  return *it;
}

Color ToColor(std::uint32_t rgb, float scale = 1.0f) { return Color::FromRgb(rgb, 1.0f, scale); }


}  // namespace

// The body the painters draw, on the identity child; the cabin sits on top of it.
void AddCarLook(SceneObject& identity, const CarDef& c) {
  auto* body = identity.AddComponent<MeshRenderer>();
  body->size = Vec3(1.9f, 0.8f, 4.4f);
  body->color = ToColor(c.colour);
  identity.localPosition = Vec3(0, 0.55f, 0);
  SceneObject* cabin = identity.CreateChild("Cabin");
  cabin->localPosition = Vec3(0, 0.65f, -0.3f);
  auto* glass = cabin->AddComponent<MeshRenderer>();
  glass->size = Vec3(1.6f, 0.55f, 2.0f);
  glass->color = ToColor(c.colour, 0.45f);
  // Wheels (upright cylinders laid on their side), lights front and back.
  const char* wheelNames[] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
  for (int i = 0; i < 4; ++i) {
    const float x = (i % 2 == 0) ? -0.92f : 0.92f;
    const float z = (i < 2) ? 1.4f : -1.35f;
    MeshRenderer* w = AddMesh(identity, wheelNames[i], MeshRenderer::Shape::Cylinder, Vec3(x, -0.25f, z),
                           Vec3(0.72f, 0.34f, 0.72f), Color::FromRgb(0x1C1C1C));
    w->gameObject().localRotation = EulerDeg(0, 0, 90);
  }
  for (float x : {-0.6f, 0.6f}) {
    AddMesh(identity, "Headlight", MeshRenderer::Shape::Box, Vec3(x, 0.05f, 2.2f), Vec3(0.45f, 0.18f, 0.05f),
         Color::FromRgb(0xFFF8E1));
    AddMesh(identity, "Taillight", MeshRenderer::Shape::Box, Vec3(x, 0.1f, -2.2f), Vec3(0.45f, 0.16f, 0.05f),
         Color::FromRgb(0xD50000));
  }
}

namespace {

SceneObject* BuildCar(GamePlayBuild& b, const CarDef& c, bool ai, const std::string& templateName) {
  SceneObject* root = b.scene.CreateTemplate(templateName);
  root->tag = ai ? "AICar" : "Player";
  AddCarLook(*root->CreateChild(c.name), c);  // first child: the car's identity

  const CarParts parts = AssembleCar(*root, ai);
  if (parts.ai) {
    parts.ai->skill = c.skill;
    parts.ai->aggression = c.aggression;
  }
  if (VehicleController* vc = parts.controller) {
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
    fx->localPosition = Vec3(0, 0.5f, -2.8f);
    auto* streak = fx->AddComponent<MeshRenderer>();
    streak->size = Vec3(1.7f, 0.08f, 1.6f);
    streak->color = Color{0.55f, 0.85f, 1.0f, 0.6f};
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
    c.name = "Player";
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
  return ParseCarCatalog(doc, name);
}

std::filesystem::path CarCatalogPath() {
  // ZV_DATA points the game at another data directory, as it does for the assets.
  if (const char* d = std::getenv("ZV_DATA"); d && *d) return std::filesystem::path(d) / "cars.json";
  return std::filesystem::path(ZV_DATA_DIR) / "cars.json";
}

void BuildCarTemplates(GamePlayBuild& b, const CarCatalog& cars) {
  if (!b.gm.nosButton) log::Warn("cars: the race screen has no boost button yet; player cars boost by input only");
  b.gm.car_AI.clear();
  b.gm.playerCars.clear();
  for (const CarDef& c : cars.ai) b.gm.car_AI.emplace_back(BuildCar(b, c, true, "AI " + c.name));
  for (std::size_t i = 0; i < cars.player.size(); ++i)
    b.gm.playerCars.emplace_back(BuildCar(b, cars.player[i], false, "Player Car " + std::to_string(i)));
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
