/*
 * Reads the track looks from JSON into TrackLook values and refuses the whole file at the first
 * thing it cannot take. LoadTrackLooks parses the document, then fills one TrackLook per entry,
 * with Part reading the nested objects and ReadGroup each scenery group. A Reader carries the
 * place it reads from, so that errors can name it, and its NoOthers call comes after all its
 * fields have been asked for. Optional fields left out keep the defaults of the structs.
 */
#include "content/track_looks.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "content/json_reader.h"
#include "platform/paths.h"

namespace zv {

namespace {

using Reader = JsonReader<DataError>;

// An optional object under `key`, read by `each`, refusing fields it does not know.
template <class Each>
void Part(const std::string& file, const Reader& r, const char* key, Each each) {
  // A missing part is no error: the callback does not run and the look keeps its defaults.
  if (!r.Has(key)) return;
  const nlohmann::json& v = r.Need(key);
  Reader sub(file, v, r.Field(key));
  each(sub);
  sub.NoOthers();
}

// A list of `n` numbers, each within lo..hi.
std::vector<float> Numbers(const Reader& r, const char* key, std::size_t n, float lo, float hi) {
  const nlohmann::json& v = r.Need(key);
  // Checking the length here lets the callers index the result without a check of their own.
  if (!v.is_array() || v.size() != n) r.Fail(r.Field(key), "must be a list of " + std::to_string(n) + " numbers");
  std::vector<float> out;
  for (const nlohmann::json& x : v) {
    if (!x.is_number() || !(x.get<double>() >= lo && x.get<double>() <= hi))
      r.Fail(r.Field(key), "must hold numbers between " + std::to_string(static_cast<int>(lo)) + " and " +
                               std::to_string(static_cast<int>(hi)));
    out.push_back(x.get<float>());
  }
  return out;
}

SceneryGroup ReadGroup(const std::string& file, const nlohmann::json& v, const std::string& where) {
  Reader g(file, v, where);
  SceneryGroup s;
  s.kind = g.Text("kind");
  if (std::find_if(kSceneryGroupKinds.begin(), kSceneryGroupKinds.end(),
                   [&](const char* k) { return s.kind == k; }) == kSceneryGroupKinds.end()) {
    std::string list;
    for (const char* k : kSceneryGroupKinds) list += std::string(list.empty() ? "" : ", ") + k;
    g.Fail(g.Field("kind"), "\"" + s.kind + "\" is not a kind of scenery (the kinds: " + list + ")");
  }
  s.count = g.Whole("count", 0);
  // The limit holds for one group, not for the track: two groups of 800 both pass.
  if (s.count > 800) g.Fail(g.Field("count"), "must be at most 800");
  if (g.Has("near")) s.nearEdge = g.Number("near", 0.5f, 500.0f);
  if (g.Has("far")) {
    s.farEdge = g.Number("far", 0.5f, 600.0f);
    // This also compares with the default near of 6, so a far of 4 given alone is refused.
    if (s.farEdge < s.nearEdge) g.Fail(g.Field("far"), "must not be less than near");
  }
  // Needed when only near is given: a near of 80 would lie beyond the default far of 60, so far is
  // raised to 80 as well.
  s.farEdge = std::max(s.farEdge, s.nearEdge);
  s.side = g.OneOf("side", kSceneSides, s.side);
  if (g.Has("scale")) {
    const std::vector<float> sc = Numbers(g, "scale", 2, 0.1f, 10.0f);
    if (sc[1] < sc[0]) g.Fail(g.Field("scale"), "must be [smallest, largest]");
    s.scaleLo = sc[0], s.scaleHi = sc[1];
  }
  // The lower bound keeps a given size away from 0, which stands for the kind's own size.
  if (g.Has("size")) {
    const std::vector<float> sz = Numbers(g, "size", 3, 0.1f, 400.0f);
    s.size = Vec3(sz[0], sz[1], sz[2]);
  }
  if (g.Has("colours")) {
    const nlohmann::json& c = g.Need("colours");
    if (!c.is_array() || c.empty()) g.Fail(g.Field("colours"), "must be a list of colours \"#rrggbb\"");
    for (std::size_t i = 0; i < c.size(); ++i) {
      // Reader looks colours up by key, so each list element is wrapped in an object with a single
      // field. The place passed along keeps the index, as in "colours[2]", for the error text.
      const nlohmann::json one = {{"colour", c[i]}};
      const std::string at = g.Field("colours") + "[" + std::to_string(i) + "]";
      const Reader each(file, one, at);
      s.colours.push_back(each.Colour("colour"));
    }
  }
  if (g.Has("snow")) s.snow = g.Number("snow", 0.0f, 1.0f);
  g.NoOthers();
  return s;
}

}  // namespace

const TrackLook* TrackLooks::For(const std::string& track) const {
  // The result points into the vector, so it holds only until looks is changed or destroyed.
  for (const TrackLook& l : looks)
    if (l.track == track) return &l;
  return nullptr;
}

TrackLooks LoadTrackLooks(const std::filesystem::path& path) {
  const std::string file = path.string();
  std::ifstream in(path);
  if (!in) throw DataError(file, "", "cannot be read");
  nlohmann::json doc;
  try {
    // The parser's own exceptions are turned into DataError, the only type DressTrackLevels
    // catches.
    doc = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw DataError(file, "", std::string("not valid JSON: ") + e.what());
  }
  Reader top(file, doc, "");
  if (top.Text("type") != "track looks") top.Fail("type", "must be \"track looks\"");
  const nlohmann::json& list = top.Need("tracks");
  if (!list.is_array()) top.Fail("tracks", "must be a list of looks");
  top.NoOthers();
  TrackLooks out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = "tracks[" + std::to_string(i) + "]";
    Reader r(file, list[i], where);
    TrackLook l;
    l.track = r.Text("track");
    // At this point out holds just the earlier entries, so a match means a duplicate, which For
    // would never reach.
    if (out.For(l.track)) r.Fail(r.Field("track"), "\"" + l.track + "\" has a look already");
    Part(file, r, "sky", [&](const Reader& s) {
      l.zenith = s.Colour("zenith");
      l.horizon = s.Colour("horizon");
      l.clouds = s.Number("clouds", 0.0f, 1.0f);
    });
    Part(file, r, "ground", [&](const Reader& g) {
      l.ground = g.OneOf("kind", kGroundKinds, l.ground);
      l.groundColour = g.Colour("colour");
      if (g.Has("grain")) l.grain = g.Number("grain", 0.0f, 0.5f);
    });
    Part(file, r, "road", [&](const Reader& d) {
      l.asphalt = d.Colour("asphalt");
      l.verge = d.Colour("verge");
      l.kerb = d.Colour("kerb");
      l.kerbAlternate = d.Colour("kerbAlternate");
    });
    // Scenery is a list, not an object, so it cannot go through Part; the groups keep their order
    // in the file.
    if (r.Has("scenery")) {
      const nlohmann::json& groups = r.Need("scenery");
      if (!groups.is_array()) r.Fail(r.Field("scenery"), "must be a list of scenery groups");
      for (std::size_t k = 0; k < groups.size(); ++k)
        l.scenery.push_back(ReadGroup(file, groups[k], r.Field("scenery") + "[" + std::to_string(k) + "]"));
    }
    Part(file, r, "backdrop", [&](const Reader& h) {
      // Set by the part's presence alone, since the backdrop's default values cannot show whether
      // one was asked for.
      l.hasBackdrop = true;
      l.backdrop.kind = h.OneOf("kind", kBackdropKinds, l.backdrop.kind);
      l.backdrop.colour = h.Colour("colour");
      if (h.Has("height")) l.backdrop.height = h.Number("height", 5.0f, 300.0f);
      if (h.Has("snow")) l.backdrop.snow = h.Number("snow", 0.0f, 1.0f);
    });
    r.NoOthers();
    out.looks.push_back(std::move(l));
  }
  return out;
}

std::filesystem::path TrackLooksPath() { return ContentRoot() / "looks" / "tracks.json"; }

}  // namespace zv
