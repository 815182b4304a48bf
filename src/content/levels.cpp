/*
 * Turns the levels JSON into a checked LevelsDef and answers lookups in it. LoadLevels reads the
 * bytes and hands the parsed document to ParseLevels, which checks it field by field through
 * JsonReader and throws LevelDataError at the first fault, so a half-read set is not returned.
 * Levels passes that error on, while LevelsOrFallback swaps in built-in levels. The results are
 * kept per thread, so no locking is needed.
 */
#include "content/levels.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "content/json_reader.h"
#include "content/track_def.h"
#include "platform/log/log.h"
#include "platform/paths.h"

namespace zv {

namespace {

using nlohmann::json;
using Reader = JsonReader<LevelDataError>;

// The modes' names in the file, in ModeNumber order (as the command line names them).
constexpr std::array<const char*, 4> kModeNames = {"race", "time", "checkpoint", "championship"};
// One less than kLevelObjects in gameplay_scene.h, as the indices start at 0; change the two
// together.
constexpr int kMaxLevelObject = 19;

// NoOthers must follow the reads, since a field counts as known only once it was asked for. So a
// "timeRemaining" outside the time mode is refused as unknown.
LevelDef ReadLevel(const Reader& r, bool timed) {
  LevelDef d;
  d.pace = r.Number("pace", 0.3f, 1.1f);
  d.aggression = r.Number("aggression", 0.0f, 2.0f);
  d.boost = r.Number("boost", 0.0f, 1.0f);
  if (timed) d.timeRemaining = r.Number("timeRemaining", 5.0f, 600.0f);
  r.NoOthers();
  return d;
}

}  // namespace

// An unknown type reads the first mode's row, and the level is clamped: 9 gives level 5, -1 gives
// level 0.
const LevelDef& LevelsDef::Of(RaceType type, int level) const {
  const int m = IsRaceType(type) ? ModeNumber(type) : 0;
  return modes[static_cast<std::size_t>(m)][static_cast<std::size_t>(std::clamp(level, 0, kLevelsPerMode - 1))];
}

std::string LevelsDef::TrackFile(int levelObject) const {
  for (const LevelTrack& t : tracks)
    if (t.levelObject == levelObject) return t.file;
  return "";
}

LevelsDef ParseLevels(const json& doc, const std::string& file) {
  if (!doc.is_object()) throw LevelDataError(file, "", "must be one JSON object");
  const Reader top(file, doc, "");
  if (top.Text("type") != "levels") top.Fail("type", "must be \"levels\"");
  LevelsDef d;
  const json& tracks = top.Need("tracks");
  if (!tracks.is_array() || tracks.empty()) top.Fail("tracks", "must be a list of {levelObject, file}");
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const Reader r(file, tracks[i], "tracks[" + std::to_string(i) + "]");
    LevelTrack t;
    t.levelObject = r.Whole("levelObject", 0);
    if (t.levelObject > kMaxLevelObject)
      r.Fail(r.Field("levelObject"), "must be at most " + std::to_string(kMaxLevelObject));
    t.file = r.Text("file");
    // Text has already refused an empty string, so reading the first character is valid.
    if (t.file.find('/') != std::string::npos || t.file.find('\\') != std::string::npos || t.file[0] == '.')
      r.Fail(r.Field("file"), "must name a file in tracks/, not a path (\"" + t.file + "\")");
    // Looks among the tracks stored so far, so it must run before the push_back below, or each
    // entry would find itself.
    if (!d.TrackFile(t.levelObject).empty())
      r.Fail(r.Field("levelObject"), "level object " + std::to_string(t.levelObject) + " is listed twice");
    r.NoOthers();
    d.tracks.push_back(std::move(t));
  }
  const json& modes = top.Need("modes");
  const Reader m(file, modes, "modes");
  for (std::size_t k = 0; k < kModeNames.size(); ++k) {
    const std::string where = std::string("modes.") + kModeNames[k];
    const json& list = m.Need(kModeNames[k]);
    if (!list.is_array() || list.size() != kLevelsPerMode)
      m.Fail(where, "must list exactly " + std::to_string(kLevelsPerMode) + " levels");
    for (std::size_t i = 0; i < list.size(); ++i)
      d.modes[k][i] = ReadLevel(Reader(file, list[i], where + "[" + std::to_string(i) + "]"),
                                k == static_cast<std::size_t>(ModeNumber(RaceType::Time)));
  }
  m.NoOthers();
  top.NoOthers();
  return d;
}

LevelsDef LoadLevels(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::string bytes;
  try {
    bytes = ReadRegularFile(file);
  } catch (const std::runtime_error& e) {
    throw LevelDataError(e.what());
  }
  // A race asks several times (the command line's check, the scene, the tracks): the same bytes give
  // the same levels, so they are parsed once.
  struct Parsed {
    std::string name, bytes;
    LevelsDef levels;
  };
  static thread_local std::optional<Parsed> last;
  // The file is read on each call, so an edit is noticed; only the parsing is skipped. A parse
  // that throws leaves the earlier entry in place.
  if (last && last->name == name && last->bytes == bytes) return last->levels;
  json doc;
  try {
    doc = json::parse(bytes);
  } catch (const json::exception& e) {
    throw LevelDataError(name, "", std::string("not valid JSON (") + e.what() + ")");
  }
  LevelsDef levels = ParseLevels(doc, name);
  last = Parsed{name, std::move(bytes), levels};
  return levels;
}

std::filesystem::path LevelsPath() { return ContentRoot() / "levels.json"; }

const LevelsDef& Levels() {
  static thread_local LevelsDef current;
  // Overwrites what earlier calls on this thread returned, so don't hold references into its
  // tracks across calls. If LoadLevels throws, the old value stays.
  current = LoadLevels(LevelsPath());
  return current;
}

const LevelsDef& LevelsOrFallback() {
  try {
    return Levels();
  } catch (const LevelDataError& e) {
    static thread_local LevelsDef fallback;
    static thread_local std::string reported;
    if (reported != e.what()) log::Error("levels: ", e.what(), "; racing every level on the first track at one pace");
    reported = e.what();
    fallback = LevelsDef{};
    fallback.tracks = {{0, "harbour_oval.json"}};
    // The default of 0 would fail the "> 0" test in SetDifficulty, and a Time race would not get
    // its clock from here.
    for (auto& mode : fallback.modes)
      for (LevelDef& l : mode) l.timeRemaining = 60.0f;
    return fallback;
  }
}

}  // namespace zv
