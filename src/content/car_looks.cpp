/*
 * Turns the looks JSON into CarLooks and copies each look onto the cars of a catalogue.
 * LoadCarLooks reads the bytes, parses them and passes the document through ParseCarLooks to
 * Parse, which reads the shapes before the cars because each car names its shape. One Reader per
 * JSON object does the field checks and knows its place in the document for messages. DressCars
 * then matches looks to cars by carname.
 */
#include "content/car_looks.h"

#include <nlohmann/json.hpp>

#include "content/json_reader.h"
#include "content/track_def.h"
#include "platform/log/log.h"
#include "platform/paths.h"

namespace zv {

namespace {

using nlohmann::json;
using Reader = JsonReader<CarDataError>;

// An object under `key` (optional unless `required`), read by `each`, refusing fields it does not know.
template <class Each>
void Part(const std::string& file, const Reader& r, const char* key, bool required, Each each) {
  // An absent optional part leaves the caller's struct at its defaults from car_look_def.h.
  if (!required && !r.Has(key)) return;
  Reader sub(file, r.Need(key), r.Field(key));
  each(sub);
  // Must come after `each`: NoOthers is given no list of names, so it goes by the fields that
  // `each` has asked for.
  sub.NoOthers();
}

// A line: [z, y] points from front to back (z falling), at least `least` of them, within `reach` metres.
std::vector<Vec2> Line(const Reader& r, const char* key, std::size_t least) {
  const json& v = r.Need(key);
  const std::string field = r.Field(key);
  if (!v.is_array() || v.size() < least || v.size() > 16)
    r.Fail(field, "must be a list of " + std::to_string(least) + " to 16 [z, y] points");
  std::vector<Vec2> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& p = v[i];
    const std::string at = field + "[" + std::to_string(i) + "]";
    // The kinds are checked before get<float>(), which would throw a json exception without the
    // point's index.
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      r.Fail(at, "must be a point [z, y] of two numbers");
    const float z = p[0].get<float>(), y = p[1].get<float>();
    // Written as "not inside" so that a NaN would fail too. A point's z is kept in Vec2::x and its
    // y in Vec2::y.
    if (!(z >= -3.0f && z <= 3.0f) || !(y >= -0.6f && y <= 2.0f))
      r.Fail(at, "must lie within z -3..3 and y -0.6..2 metres");
    // Strictly falling: after z 2.0, another 2.0 is refused as well as 2.1.
    if (!out.empty() && !(z < out.back().x)) r.Fail(at, "must lie behind the point before it (z falling)");
    out.emplace_back(z, y);
  }
  return out;
}

CarShapeDef ReadShape(const std::string& file, const Reader& r) {
  CarShapeDef s;
  s.name = r.Text("name");
  Part(file, r, "hull", true, [&](const Reader& h) {
    CarHullDef& d = s.hull;
    d.halfWidth = h.Number("halfWidth", 0.5f, 1.2f);
    d.shoulder = h.Number("shoulder", 0.5f, 1.0f);
    d.bottom = h.Number("bottom", -0.5f, 0.0f);
    d.noseTaper = h.Number("noseTaper", 0.5f, 1.0f);
    d.tailTaper = h.Number("tailTaper", 0.5f, 1.0f);
    d.line = Line(h, "line", 3);
    // Needs both bottom and line read first. The gap must exceed 0.05: with bottom at -0.32 a
    // point at y -0.25 passes, while one at -0.3 is refused although it is above the bottom.
    for (std::size_t i = 0; i < d.line.size(); ++i)
      if (!(d.line[i].y > d.bottom + 0.05f))
        h.Fail(h.Field("line") + "[" + std::to_string(i) + "]", "must stand above the bottom");
  });
  Part(file, r, "cabin", true, [&](const Reader& c) {
    CarCabinDef& d = s.cabin;
    d.halfWidth = c.Number("halfWidth", 0.3f, 1.2f);
    d.roofHalfWidth = c.Number("roofHalfWidth", 0.2f, 1.2f);
    d.line = Line(c, "line", 3);
  });
  // The two ranges do not overlap, so the front axle is at least 1 m ahead of the rear one without
  // a separate check.
  Part(file, r, "axles", true, [&](const Reader& a) {
    s.axles.front = a.Number("front", 0.5f, 2.5f);
    s.axles.rear = a.Number("rear", -2.5f, -0.5f);
    s.axles.track = a.Number("track", 0.5f, 1.2f);
  });
  return s;
}

CarLookDef ReadCar(const std::string& file, const Reader& r, const std::vector<CarShapeDef>& shapes) {
  CarLookDef l;
  l.car = r.Text("car");
  const std::string shape = r.Text("shape");
  const CarShapeDef* found = nullptr;
  std::string known;
  // Runs through the whole list even after a match, since `known` gathers the names for the
  // message below. Parse has refused duplicate names, so at most one shape matches.
  for (const CarShapeDef& s : shapes) {
    if (s.name == shape) found = &s;
    known += (known.empty() ? "\"" : ", \"") + s.name + "\"";
  }
  if (!found) r.Fail(r.Field("shape"), "must be one of the shapes (" + known + "), not \"" + shape + "\"");
  // A copy, because `shapes` is a local list of Parse and the look outlives it.
  l.shape = *found;
  if (r.Has("trim")) l.trim = r.Colour("trim");
  // The flag, not the colour, says that a lower colour was given: "#000000" reads as 0, which is
  // also the default.
  if (r.Has("lower")) {
    l.twoTone = true;
    l.lower = r.Colour("lower");
  }
  Part(file, r, "stripe", false, [&](const Reader& s) {
    l.striped = true;
    l.stripe = s.Colour("colour");
    l.stripeWidth = s.Number("width", 0.05f, 1.0f);
  });
  Part(file, r, "spoiler", false, [&](const Reader& s) {
    const std::string kind = s.OneOf("kind", kSpoilerKinds, "none");
    l.spoiler.kind = kind == "wing"  ? CarSpoilerDef::Kind::Wing
                     : kind == "lip" ? CarSpoilerDef::Kind::Lip
                                     : CarSpoilerDef::Kind::None;
    // With kind "none" the sizes are never asked for, so a height left beside it is refused by
    // NoOthers in Part.
    if (l.spoiler.kind != CarSpoilerDef::Kind::None) {
      l.spoiler.height = s.Number("height", 0.02f, 0.6f);
      l.spoiler.chord = s.Number("chord", 0.05f, 0.6f);
      l.spoiler.width = s.Number("width", 0.5f, 2.2f);
    }
  });
  auto lamps = [&](const char* key, CarLampsDef& d) {
    Part(file, r, key, false, [&](const Reader& s) {
      d.x = s.Number("x", 0.1f, 1.0f);
      d.y = s.Number("y", -0.4f, 1.5f);
      d.width = s.Number("width", 0.05f, 0.8f);
      d.height = s.Number("height", 0.03f, 0.4f);
    });
  };
  lamps("headlights", l.headlights);
  lamps("taillights", l.taillights);
  Part(file, r, "wheels", false, [&](const Reader& s) {
    l.wheels.radius = s.Number("radius", 0.25f, 0.5f);
    l.wheels.width = s.Number("width", 0.15f, 0.5f);
    l.wheels.rim = s.Colour("rim");
    l.wheels.spokes = static_cast<int>(s.Number("spokes", 3, 8));
  });
  Part(file, r, "exhausts", false, [&](const Reader& s) {
    const json& xs = s.Need("x");
    if (!xs.is_array() || xs.empty() || xs.size() > 4) s.Fail(s.Field("x"), "must be a list of 1 to 4 numbers");
    // The default list already holds one pipe at -0.4; without the clear it would stay beside the
    // file's own.
    l.exhausts.x.clear();
    for (const json& x : xs) {
      if (!x.is_number() || !(x.get<float>() >= -1.0f && x.get<float>() <= 1.0f))
        s.Fail(s.Field("x"), "must hold numbers between -1 and 1");
      l.exhausts.x.push_back(x.get<float>());
    }
    l.exhausts.y = s.Number("y", -0.4f, 0.5f);
  });
  return l;
}

CarLooks Parse(const json& doc, const std::string& file) {
  Reader top(file, doc, "");
  if (top.Text("type") != "car looks") top.Fail("type", "must be \"car looks\"");
  const json& shapes = top.Need("shapes");
  const json& cars = top.Need("cars");
  if (!shapes.is_array() || shapes.empty()) top.Fail("shapes", "must be a list of body shapes");
  if (!cars.is_array()) top.Fail("cars", "must be a list of looks");
  // Placed after type, shapes and cars have been asked for, so that only other top-level fields
  // are refused.
  top.NoOthers();
  std::vector<CarShapeDef> known;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    Reader r(file, shapes[i], "shapes[" + std::to_string(i) + "]");
    CarShapeDef s = ReadShape(file, r);
    for (const CarShapeDef& k : known)
      if (k.name == s.name) r.Fail(r.Field("name"), "\"" + s.name + "\" is named twice");
    r.NoOthers();
    known.push_back(std::move(s));
  }
  CarLooks out;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    Reader r(file, cars[i], "cars[" + std::to_string(i) + "]");
    CarLookDef l = ReadCar(file, r, known);
    // Checked before the push, or the look would find itself. An empty cars list is accepted and
    // gives no looks.
    if (out.For(l.car)) r.Fail(r.Field("car"), "\"" + l.car + "\" has a look already");
    r.NoOthers();
    out.cars.push_back(std::move(l));
  }
  return out;
}

}  // namespace

// Matches the carname exactly, case included. The pointer is into `cars`, so it lasts only until
// that vector changes or its CarLooks goes away.
const CarLookDef* CarLooks::For(const std::string& car) const {
  for (const CarLookDef& l : cars)
    if (l.car == car) return &l;
  return nullptr;
}

CarLooks ParseCarLooks(const json& doc, const std::string& file) {
  try {
    // Named field faults leave Parse as CarDataError already; the catch turns the JSON library's
    // own exceptions into the same type, so callers handle just one.
    return Parse(doc, file);
  } catch (const json::exception& e) {
    throw CarDataError(file + ": " + e.what());
  }
}

CarLooks LoadCarLooks(const std::filesystem::path& path) {
  const std::string file = path.string();
  std::string bytes;
  try {
    bytes = ReadRegularFile(path);
  } catch (const std::runtime_error& e) {
    throw CarDataError(e.what());
  }
  // Read for every race and the garage: the same bytes give the same looks, so they are parsed once.
  struct Parsed {
    std::string file, bytes;
    CarLooks looks;
  };
  // One cache per thread, so no lock is needed. It holds only the last file parsed.
  thread_local Parsed last;
  // The file is read on every call and compared in full, so an edit is picked up at once. The
  // empty test keeps the blank initial entry from counting as a hit; an empty file goes on to
  // json::parse and fails there.
  if (!last.bytes.empty() && last.file == file && last.bytes == bytes) return last.looks;
  json doc;
  try {
    doc = json::parse(bytes);
  } catch (const json::exception& e) {
    throw CarDataError(file, "", std::string("not valid JSON (") + e.what() + ")");
  }
  CarLooks looks = ParseCarLooks(doc, file);
  // Stored only after parsing and checks succeed, so a broken file never replaces a good entry.
  // `bytes` is moved here because nothing below needs it.
  last = Parsed{file, std::move(bytes), looks};
  return looks;
}

std::filesystem::path CarLooksPath() { return ContentRoot() / "looks" / "cars.json"; }

// Looks are copied into the cars, so `looks` may be a temporary. LoadCarCatalog caches its line-up
// undressed and calls this on each load, which lets a changed looks file show even when the cars
// file is the same.
void DressCars(CarCatalog& cars, const CarLooks& looks) {
  for (auto* list : {&cars.ai, &cars.player})
    for (CarDef& c : *list) {
      if (const CarLookDef* l = looks.For(c.carname)) {
        c.look = *l;
      } else {
        log::Warn("cars: no look for \"", c.carname, "\" in ", CarLooksPath().string(), "; it is drawn plain");
        // Resets the whole look, so a car dressed earlier does not keep its old one.
        c.look = CarLookDef{};
        c.look.car = c.carname;
      }
    }
}

}  // namespace zv
