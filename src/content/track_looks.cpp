#include "content/track_looks.h"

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
  if (!r.Has(key)) return;
  const nlohmann::json& v = r.Need(key);
  Reader sub(file, v, r.Field(key));
  each(sub);
  sub.NoOthers();
}

}  // namespace

const TrackLook* TrackLooks::For(const std::string& track) const {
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
    r.NoOthers();
    out.looks.push_back(std::move(l));
  }
  return out;
}

std::filesystem::path TrackLooksPath() { return ContentRoot() / "looks" / "tracks.json"; }

}  // namespace zv
