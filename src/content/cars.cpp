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

#include "content/gameplay_parts.h"
#include "content/json_reader.h"
#include "content/sound_content.h"
#include "content/track_def.h"
#include "core/tags.h"
#include "platform/log/log.h"
#include "platform/paths.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/vehicle.h"
#include "presentation/car_wheels.h"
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
  c.body = r.OneOf("body", kCarBodyStyles, c.body);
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

const json& List(const json& doc, const std::string& file, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end()) throw CarDataError(file + ": " + key + ": missing");
  if (!it->is_array()) throw CarDataError(file + ": " + key + ": must be a list of cars");
  return *it;
}

Color ToColor(std::uint32_t rgb, float scale = 1.0f) { return Color::FromRgb(rgb, 1.0f, scale); }


}  // namespace

namespace {

// One body style, in the look's frame (metres; +z forward; y from the identity, whose wheels' centres
// are at y = -0.25). Profiles are side views (z, y) with each point's half-width in x.
struct BodyStyle {
  const char* name;
  std::vector<Vec3> body, glass;  // Vec3(half-width, y, z)
  float roofFront, roofBack, roofY, roofHalfWidth;  // the roof panel over the glass (none when front <= back)
  enum class Wing { None, Lip, High } wing;
  float front, back;  // the bumpers' z
  float lightY;       // height of the head- and taillights
};

const std::vector<BodyStyle>& BodyStyles() {
  using W = BodyStyle::Wing;
  static const std::vector<BodyStyle> styles = {
      {"wedge",
       {{0.95f, -0.32f, -2.15f}, {0.95f, -0.32f, 2.2f}, {0.9f, -0.1f, 2.3f}, {0.9f, 0.12f, 1.7f},
        {0.92f, 0.3f, 0.5f}, {0.92f, 0.36f, -2.0f}, {0.95f, 0.16f, -2.18f}},
       {{0.84f, 0.26f, 0.9f}, {0.62f, 0.72f, -0.1f}, {0.62f, 0.72f, -0.8f}, {0.84f, 0.3f, -1.8f}},
       -0.1f, -0.8f, 0.74f, 0.6f, W::High, 2.25f, -2.15f, 0.0f},
      {"coupe",
       {{0.95f, -0.32f, -2.15f}, {0.95f, -0.32f, 2.2f}, {0.9f, 0.0f, 2.25f}, {0.9f, 0.25f, 1.7f},
        {0.92f, 0.36f, -1.9f}, {0.95f, 0.2f, -2.15f}},
       {{0.86f, 0.3f, 1.05f}, {0.66f, 0.84f, 0.0f}, {0.66f, 0.84f, -0.9f}, {0.86f, 0.34f, -1.75f}},
       0.0f, -0.9f, 0.86f, 0.64f, W::Lip, 2.2f, -2.15f, 0.05f},
      {"muscle",
       {{0.96f, -0.32f, -2.25f}, {0.96f, -0.32f, 2.3f}, {0.94f, 0.14f, 2.35f}, {0.92f, 0.38f, 2.1f},
        {0.93f, 0.4f, -2.0f}, {0.96f, 0.3f, -2.25f}},
       {{0.84f, 0.38f, 0.35f}, {0.72f, 0.9f, -0.3f}, {0.72f, 0.9f, -1.1f}, {0.84f, 0.4f, -1.85f}},
       -0.3f, -1.1f, 0.92f, 0.7f, W::Lip, 2.3f, -2.25f, 0.12f},
      {"hatch",
       {{0.93f, -0.32f, -1.95f}, {0.93f, -0.32f, 2.05f}, {0.9f, 0.05f, 2.1f}, {0.9f, 0.34f, 1.5f},
        {0.9f, 0.4f, -1.85f}, {0.93f, 0.1f, -1.95f}},
       {{0.86f, 0.36f, 1.2f}, {0.72f, 0.98f, 0.35f}, {0.74f, 1.0f, -1.62f}, {0.86f, 0.42f, -1.86f}},
       0.35f, -1.62f, 1.01f, 0.72f, W::None, 2.05f, -1.95f, 0.1f},
      {"van",
       {{0.94f, -0.32f, -2.2f}, {0.94f, -0.32f, 2.2f}, {0.94f, 0.1f, 2.25f}, {0.92f, 0.45f, 1.8f},
        {0.9f, 1.36f, 0.9f}, {0.9f, 1.36f, -2.15f}, {0.94f, 0.1f, -2.2f}},
       {{0.95f, 0.47f, 1.85f}, {0.94f, 1.26f, 1.06f}, {0.96f, 1.26f, 0.2f}, {0.96f, 0.5f, 0.2f}},
       0.0f, 0.0f, 0.0f, 0.0f, W::None, 2.2f, -2.2f, 0.12f},
  };
  return styles;
}

const BodyStyle& StyleNamed(const std::string& name) {
  for (const BodyStyle& s : BodyStyles())
    if (name == s.name) return s;
  return BodyStyles()[1];  // the coupe
}

Color Darker(std::uint32_t rgb, float scale) { return Color::FromRgb(rgb, 1.0f, scale); }

MeshRenderer* AddProfile(SceneObject& parent, const char* name, std::vector<Vec3> profile, Color colour) {
  MeshRenderer* m = AddMesh(parent, name, MeshRenderer::Shape::Prism, Vec3(0), Vec3(1), colour);
  m->path = std::move(profile);
  return m;
}

}  // namespace

void AddCarLook(SceneObject& identity, const CarDef& c) {
  const BodyStyle& style = StyleNamed(c.body);
  const Color paint = ToColor(c.colour);
  const Color trim = Color::FromRgb(0x22252A);
  identity.localPosition = Vec3(0, 0.55f, 0);
  AddProfile(identity, "Body", style.body, paint);
  // Glass: the paint's own hue, dark, with a blue cast so that even a black car's windows read.
  const Color body = ToColor(c.colour, 0.22f);
  AddProfile(identity, "Glass", style.glass, Color{body.r * 0.6f + 0.05f, body.g * 0.6f + 0.07f, body.b * 0.6f + 0.12f, 1});
  if (style.roofFront > style.roofBack)
    AddMesh(identity, "Roof", MeshRenderer::Shape::Box,
            Vec3(0, style.roofY, 0.5f * (style.roofFront + style.roofBack)),
            Vec3(2.0f * style.roofHalfWidth, 0.05f, style.roofFront - style.roofBack), paint);
  AddMesh(identity, "Front Bumper", MeshRenderer::Shape::Box, Vec3(0, -0.24f, style.front), Vec3(1.94f, 0.2f, 0.16f),
          trim);
  AddMesh(identity, "Rear Bumper", MeshRenderer::Shape::Box, Vec3(0, -0.24f, style.back), Vec3(1.94f, 0.2f, 0.16f),
          trim);
  const float tail = style.body[style.body.size() - 2].y;  // the rear deck's height
  switch (style.wing) {
    case BodyStyle::Wing::High:
      AddMesh(identity, "Wing", MeshRenderer::Shape::Box, Vec3(0, tail + 0.32f, style.back + 0.25f),
              Vec3(1.8f, 0.06f, 0.38f), Darker(c.colour, 0.7f));
      for (float x : {-0.6f, 0.6f})
        AddMesh(identity, "Wing Stand", MeshRenderer::Shape::Box, Vec3(x, tail + 0.15f, style.back + 0.3f),
                Vec3(0.08f, 0.3f, 0.16f), trim);
      break;
    case BodyStyle::Wing::Lip:
      AddMesh(identity, "Wing", MeshRenderer::Shape::Box, Vec3(0, tail + 0.05f, style.back + 0.18f),
              Vec3(1.7f, 0.08f, 0.26f), Darker(c.colour, 0.8f));
      break;
    case BodyStyle::Wing::None:
      break;
  }

  // Wheels: a pivot that steers, a tyre that rolls, a hub bar across the tyre that shows it rolling.
  auto* wheels = identity.AddComponent<CarWheels>();
  wheels->radius = 0.36f;
  const char* wheelNames[] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
  for (int i = 0; i < 4; ++i) {
    const float x = (i % 2 == 0) ? -0.9f : 0.9f;
    const float z = (i < 2) ? 1.4f : -1.35f;
    SceneObject* pivot = identity.CreateChild(wheelNames[i]);
    pivot->localPosition = Vec3(x, -0.25f, z);
    MeshRenderer* tyre = AddMesh(*pivot, "Tyre", MeshRenderer::Shape::Cylinder, Vec3(0), Vec3(0.72f, 0.3f, 0.72f),
                                 Color::FromRgb(0x1A1A1A));
    tyre->gameObject().localRotation = EulerDeg(0, 0, 90);
    AddMesh(tyre->gameObject(), "Hub", MeshRenderer::Shape::Box, Vec3(0), Vec3(0.46f, 0.33f, 0.1f),
            Color::FromRgb(0xB0B6BE));
    wheels->pivots[static_cast<std::size_t>(i)] = pivot;
    wheels->tyres[static_cast<std::size_t>(i)] = &tyre->gameObject();
  }
  for (float x : {-0.62f, 0.62f}) {
    AddMesh(identity, "Headlight", MeshRenderer::Shape::Box, Vec3(x, style.lightY, style.front - 0.02f),
            Vec3(0.4f, 0.14f, 0.06f), Color::FromRgb(0xFFF8E1));
    AddMesh(identity, "Taillight", MeshRenderer::Shape::Box, Vec3(x, style.lightY + 0.04f, style.back + 0.02f),
            Vec3(0.42f, 0.14f, 0.06f), Color::FromRgb(0xD50000));
  }
  // The sun's soft shadow: a dark see-through ellipse just above the road, under the whole car.
  MeshRenderer* shadow = AddMesh(identity, "Shadow", MeshRenderer::Shape::Cylinder, Vec3(0, -0.43f, -0.05f),
                                 Vec3(2.5f, 0.02f, 2.5f), Color{0.0f, 0.0f, 0.0f, 0.5f});
  shadow->gameObject().localScale = Vec3(1.0f, 1.0f, (style.front - style.back + 0.5f) / 2.5f);
}

namespace {

SceneObject* BuildCar(GamePlayBuild& b, const CarDef& c, bool ai, const std::string& templateName) {
  SceneObject* root = b.scene.CreateTemplate(templateName);
  root->tag = ai ? tags::kAiCar : tags::kPlayer;
  AddCarLook(*root->CreateChild(c.name), c);  // first child: the car's identity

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
  if (last && last->name == name && last->bytes == bytes) return last->catalog;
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
  return catalog;
}

std::filesystem::path CarCatalogPath() { return ContentRoot() / "cars.json"; }

float HandlingGrip(float handling) { return 0.85f + 0.3f * std::clamp(handling, 0.0f, 1.0f); }
float NitroDrain(float nitro) { return 1.3f - 0.6f * std::clamp(nitro, 0.0f, 1.0f); }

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
