/*
 * Turns the command line into one run of the game and an exit code. RunCli wraps both output
 * streams in an escaping buffer, Parse sorts argv into Args, and RunCommand answers --help and
 * --version or picks a command by the first positional argument. A command checks its arguments,
 * fills a request, sets the content root if it needs one, and opens the data directory last, so
 * that a usage error found here leaves no directory or log behind. The checks here give 2 for
 * wrong usage and 1 when the content, the data directory or the saved keys fail.
 */
#include "app/cli.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <streambuf>
#include <sstream>
#include <system_error>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/replay.h"
#include "content/cars.h"
#include "content/levels.h"
#include "platform/log/log.h"
#include "platform/paths.h"
#include "platform/prefs/prefs_store.h"

namespace zv {

const char* GameVersion();

// The raw string starts right after its opening parenthesis, so the text has no blank first line.
// The limits it names (level 0..5, skill up to 1, seconds and sizes) are plain text here: a change
// to a check or a default below needs the same change in this text.
const char* UsageText() {
  return R"(zorvanta - an arcade car-racing game

usage:
  zorvanta [--data-dir DIR] [--content DIR]  play in a window
  zorvanta --screenshot FILE [--after SECONDS] [--size WxH] [--data-dir DIR]
                                             write a PNG of the window after SECONDS of game time
                                             (default 4), then quit
  zorvanta --bench-frames N [--size WxH] [--json] [--data-dir DIR]
                                             time N frames of an autopiloted five-car race in the
                                             window: median and 99th-percentile frame, our own code's
                                             share, peak memory
  zorvanta race --type TYPE --level N --car K [--seed S] [--skill S] [--drive autopilot|reverse]
                [--json] [--record FILE] [--data-dir DIR]
                                             one headless race, the player's car on autopilot;
                                             TYPE is race, time, checkpoint or championship,
                                             N the level 0..5, K the car index (data/cars.json);
                                             --skill S (0 < S <= 1, default 1) drives as a player
                                             of that skill would; --drive reverse only holds the
                                             brake (reverse) from GO; a race nobody finishes in
                                             ten minutes of game time ends "unfinished";
                                             --record writes the race to a replay FILE
  zorvanta race --replay FILE [--json] [--data-dir DIR]
                                             race a recorded race again from its file, on the
                                             progress it started from (nothing is saved), and
                                             check every frame against the recording: exit 1
                                             naming the first frame that differs
  zorvanta autoplay [--script FILE] [--seed S] [--data-dir DIR]
                                             the game from its boot scene, headless, played by a
                                             script (without one: a fresh install's play through
                                             every Race level, then the saved keys). Script lines:
                                               tap PATH-OR-TEXT       press a visible button
                                               wait SECONDS           run frames for that long
                                               until-scene NAME [TIMEOUT]
                                               until-visible PATH-OR-TEXT [TIMEOUT]
                                               drive autopilot [S]|reverse|idle
                                                                      the player's car drives itself
                                                                      (as a player of skill S), only
                                                                      reverses, or is left alone
                                               ads finish|skip|fail   how the next video ends
                                               screen | prefs         print one JSON line
                                               quit
                                             (# comments; "quoted" arguments; timeouts 300 s)
  zorvanta prefs dump [--data-dir DIR]       print the saved keys as one JSON object
  zorvanta prefs get KEY [--data-dir DIR]    print one saved value (0 when missing)
  zorvanta prefs set KEY VALUE [--data-dir DIR]
                                             write one saved value (a 32-bit integer)
  zorvanta --help | --version

Options take their value as the next argument or after '=' (--data-dir=DIR), each at most once.
Saves live in --data-dir DIR, else $XDG_DATA_HOME/zorvanta, else ~/.local/share/zorvanta.
The game's content (cars.json, tracks/, assets/) is read from --content DIR (race, autoplay and the
window), else $ZV_DATA, else <prefix>/share/zorvanta beside an installed <prefix>/bin/zorvanta, else
the data/ folder of the checkout the executable was built in.

environment (each read only when set and not empty; the =1 switches are off when set to 0):
  ZV_DATA DIR              read the game's content (tracks, cars, assets) from DIR (as --content DIR)
  the window only:
  ZV_WINDOW_SIZE WxH       window size (default 1280x720); --size wins
  ZV_GLES=1                open an OpenGL ES 3.0 context instead of OpenGL 3.3 (as in the browser)
  ZV_RENDER_SCALE F        draw the 3D view at F times the window's pixels (default 1: straight
                           into the window)
  ZV_LEVEL [TYPE:]N        the race --bench-frames or a scripted GamePlay start drives: level N
                           (0..5) of TYPE race (default), time, checkpoint or championship
  ZV_GRAPHICS TIER         the quality tier, over the GRAPHICS setting: auto (low on a software
                           renderer, high on a GPU), low or high
  ZV_AUTOPILOT=1           the player's car drives itself and ads close themselves (a demo)
  ZV_SCREENSHOT FILE       as --screenshot FILE
  ZV_SCREENSHOT_AFTER S    as --after S (with ZV_SCREENSHOT)
  ZV_AUTOCLICK STEPS       before the screenshot, presses "path@t;scene:NAME@t;tap:X,Y@t;key:NAME@t"
                           (steps without @t one second apart; only with a screenshot)
  ZV_RENDER_CHECK=1        start on the painter's test scene of shapes and widgets, not the game
  ZV_PASS_TIMES=1          time each drawing pass (with a glFinish around it) and log the figures
)";
}

namespace {

namespace fs = std::filesystem;

// Names keep their leading dashes in both containers, so lookups are written Get(a, "--level") and
// Has(a, "--json"). The command word itself is positional[0], and its own arguments start at
// positional[1].
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // --name value
  std::vector<std::string> flags;              // --json, --help, --version
};

// A skill: a plain decimal number in (0, 1].
std::optional<float> ParseSkill(const std::string& s) {
  // strtod alone would also take signs, exponents, hex, "inf", "nan" and leading blanks; the
  // character set shuts these out. With at most 12 characters the smallest value above 0 is
  // ".00000000001", far above the smallest float, so the cast below cannot turn an accepted skill
  // into 0.
  if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The end check catches a second dot: "0.5.1" passes the character set, but strtod stops after
  // "0.5". A lone "." converts nothing and gives 0, which the range refuses.
  if (end != s.c_str() + s.size() || !(v > 0.0 && v <= 1.0)) return std::nullopt;
  return static_cast<float>(v);
}

// The whole text must be one decimal number: "12x", " 12", "+12" and the empty string all give
// nullopt, and so does a number too large for long long. A leading minus is accepted. The wide
// result lets callers test 32-bit limits before they narrow it.
std::optional<long long> ParseInt(const std::string& s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Every option the command line knows; which command takes which is checked per command.
struct OptionSpec {
  const char* name;
  bool takesValue;
};
// The one list Parse knows options from. A new option needs an entry here and a place in the
// CheckOptions list of each command that takes it; with the entry alone it parses but is refused
// as not applying.
constexpr OptionSpec kOptions[] = {
    {"--json", false},      {"--help", false}, {"--version", false}, {"--data-dir", true},     {"--content", true},
    {"--type", true},       {"--level", true}, {"--car", true},      {"--seed", true},         {"--script", true},
    {"--screenshot", true}, {"--after", true}, {"--size", true},     {"--bench-frames", true}, {"--record", true},
    {"--replay", true},     {"--skill", true}, {"--drive", true},
};

// The pointer goes into the static table, so it stays valid for the whole run; null means the name
// is unknown. The match is exact, so an abbreviation such as "--lev" is not found.
const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// An argument that is an option name, not a value: "--x", and "-h". "-5" is a value.
bool LooksLikeOption(const std::string& a) { return (a.size() > 2 && a.rfind("--", 0) == 0) || a == "-h" || a == "--"; }

// Returns an error message, or empty when the arguments parse. Valued options take the next argument, or
// the text after "=" (--data-dir=DIR); an option is given at most once.
std::string Parse(int argc, const char* const* argv, Args& out) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Folding the short form into the long one here means that "-h --help" counts as given twice,
    // and that later code looks for one spelling only.
    if (a == "-h") a = "--help";
    // A bare "--" comes in here too and is refused as an unknown option: there is no
    // end-of-options marker.
    if (a.rfind("--", 0) == 0) {
      const auto eq = a.find('=');
      // Without '=' eq is npos and substr takes the whole argument. The split is at the first '=',
      // so "--data-dir=a=b" gives the name "--data-dir" and the value "a=b".
      const std::string name = a.substr(0, eq);
      const OptionSpec* spec = FindOption(name);
      if (!spec) return "unknown option '" + name + "'";
      if (!spec->takesValue) {
        // A switch is on by being present, so "--json=0" is an error rather than a way to turn it
        // off.
        if (eq != std::string::npos) return name + " takes no value (got '" + a + "')";
        if (std::find(out.flags.begin(), out.flags.end(), name) != out.flags.end()) return name + " given twice";
        out.flags.push_back(name);
        continue;
      }
      if (out.options.count(name)) return name + " given twice";
      std::string value;
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
      } else {
        // An option without its value never takes the next option as one.
        if (i + 1 >= argc || LooksLikeOption(argv[i + 1])) return name + " needs a value";
        // Moving i past the value keeps the loop from reading it again as a positional argument.
        // "--seed -5" takes "-5" here, and the command's own range check then refuses it. A value
        // that itself starts with "--" can only be given after '='.
        value = argv[++i];
      }
      // Catches both "--script=" and an empty next argument, so a value found through Get has at
      // least one character.
      if (value.empty()) return name + " needs a value, not an empty one";
      out.options[name] = value;
    } else if (a.rfind("-", 0) == 0 && a.size() > 1 && !ParseInt(a)) {  // "-5" is a value
      // A lone "-" and negative integers are left to the positional arguments, which is how "prefs
      // set KEY -5" reaches its VALUE. "-5x" is not an integer and ends here.
      return "unknown option '" + a + "'";
    } else {
      out.positional.push_back(a);
    }
  }
  return {};
}

bool Has(const Args& a, const std::string& flag) {
  for (auto& f : a.flags)
    if (f == flag) return true;
  return false;
}

// Null means the option was not given. Otherwise the pointer is into the map in Args, so it must
// not be used after that Args is gone.
const std::string* Get(const Args& a, const char* k) {
  auto it = a.options.find(k);
  return it == a.options.end() ? nullptr : &it->second;
}

// Returns the exit code for wrong usage, so that a check can report and leave in one statement:
// return Usage(err, ...).
int Usage(std::ostream& err, const std::string& what) {
  err << "zorvanta: " << what << "\n(see zorvanta --help)\n";
  return 2;
}

// Options allowed per command; anything else is named as wrong.
std::string CheckOptions(const Args& a, const std::vector<std::string>& allowed, const std::vector<std::string>& flags) {
  // Options and switches that Parse knows still need the command's consent: "prefs dump --level 2"
  // parses, then stops here. Since the map is sorted by name, the first wrong option in that order
  // is named, not the first one typed.
  for (auto& [k, v] : a.options) {
    bool ok = false;
    for (auto& x : allowed) ok = ok || x == k;
    if (!ok) return "option " + k + " does not apply here";
  }
  for (auto& f : a.flags) {
    bool ok = f == "--help" || f == "--version";
    for (auto& x : flags) ok = ok || x == f;
    if (!ok) return "option " + f + " does not apply here";
  }
  return {};
}

// The data directory, created, and the log opened in it: done only once the command's arguments have all
// been checked. Empty after writing why not.
std::optional<fs::path> OpenDataDir(const Args& a, std::ostream& err) {
  // Both the choice of the directory and the opening of the log may throw; either failure becomes
  // one line on err and an empty result, which callers turn into exit code 1.
  try {
    std::optional<std::string> dd;
    if (const std::string* d = Get(a, "--data-dir")) dd = *d;
    fs::path dir = ResolveDataDir(dd);
    log::Open(dir);
    return dir;
  } catch (const std::exception& e) {
    err << "zorvanta: " << e.what() << "\n";
    return std::nullopt;
  }
}

// Finds the game's content (--content DIR, $ZV_DATA, beside the executable) and makes it the content
// root of this run; false after writing why not.
bool UseContent(const Args& a, const char* argv0, std::ostream& err) {
  std::optional<std::string> dir;
  if (const std::string* c = Get(a, "--content")) dir = *c;
  try {
    // Must come before code that asks for content paths, such as CarCatalogPath() in RaceCommand.
    // The root outlives this call; ContentRootScope in RunCommand takes it away again.
    SetContentRoot(ResolveContentDir(dir, argv0));
    return true;
  } catch (const std::exception& e) {
    err << "zorvanta: " << e.what() << "\n";
    return false;
  }
}

// Reads a replay file whole; an empty string with `error` set when it cannot.
std::string ReadReplayFile(const fs::path& file, std::string& error) {
  std::error_code ec;
  // One status query serves both tests below, and the error_code form reports a failure without
  // throwing.
  const auto st = fs::status(file, ec);
  if (ec || !fs::exists(st)) {
    error = "does not exist";
    return {};
  }
  // Refuses directories and also pipes and devices, on which reading to the end could block or
  // never finish.
  if (!fs::is_regular_file(st)) {
    error = "is not a regular file";
    return {};
  }
  // Binary mode keeps the bytes exactly as stored, with no newline translation on platforms that
  // do one.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  if (in) s << in.rdbuf();
  if (!in || in.bad()) error = "cannot be read";
  return s.str();
}

// Works in three stages: the shape of the arguments, then the data directory and the store, then
// the one action. For set, the key and the value are both checked in the first stage, so a bad one
// creates nothing.
int PrefsCommand(const Args& a, std::ostream& out, std::ostream& err) {
  if (auto e = CheckOptions(a, {"--data-dir"}, {}); !e.empty()) return Usage(err, e);
  const auto& p = a.positional;
  if (p.size() < 2) return Usage(err, "prefs needs dump, get KEY or set KEY VALUE");
  const std::string& sub = p[1];
  if (sub != "dump" && sub != "get" && sub != "set") return Usage(err, "unknown prefs command '" + sub + "'");
  if (sub == "dump" && p.size() != 2) return Usage(err, "unexpected argument '" + p[2] + "'");
  if (sub == "get" && p.size() != 3) return Usage(err, "prefs get needs exactly one KEY");
  // Filled only for set; the other two subcommands leave it empty and do not read it.
  std::optional<long long> value;
  if (sub == "set") {
    if (p.size() != 4) return Usage(err, "prefs set needs KEY and VALUE");
    // Keys are the game's own names: printable ASCII only, so every key reads back as it was written.
    const bool printable = !p[2].empty() && std::all_of(p[2].begin(), p[2].end(), [](char c) {
      // Plain char may be signed, in which case a byte such as 0xC3 would compare as negative; the
      // cast gives it its value 0..255, above 0x7e and so refused.
      return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7e;
    });
    if (!printable) {
      std::string shown;
      for (const char c : p[2]) {
        const auto u = static_cast<unsigned char>(c);
        // The backslash is escaped although it is printable, so that a typed "\x09" and a real tab
        // byte do not look the same in the message.
        if (u >= 0x20 && u <= 0x7e && c != '\\') {
          shown += c;
        } else {
          static const char* const kHex = "0123456789abcdef";
          // The high four bits, then the low four, each index a hex digit: a tab, 0x09, becomes
          // "\x09".
          shown += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
        }
      }
      return Usage(err, "KEY '" + shown + "' is not a name of printable ASCII characters");
    }
    value = ParseInt(p[3]);
    // ParseInt accepts 64-bit numbers, so 2147483648 gets this far and is stopped here, before the
    // narrowing cast at SetInt could change it.
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
      return Usage(err, "VALUE '" + p[3] + "' is not a 32-bit integer");
  }
  const std::optional<fs::path> dataDir = OpenDataDir(a, err);
  if (!dataDir) return 1;
  // Reading never changes the data dir: a store that cannot be read as it is stays as it is.
  PrefsStore::Options options;
  options.readOnly = sub != "set";
  auto store = PrefsStore::Open(*dataDir / "prefs.db", options);
  // A failed open is told by a non-empty OpenError(), so it must be tested before the store is
  // read or written; otherwise a get could print the default 0 for a key that was merely
  // unreadable.
  if (!store->OpenError().empty()) {
    err << "zorvanta: the saved progress cannot be " << (sub == "set" ? "used" : "read") << ": " << store->OpenError()
        << "\n";
    if (sub == "set") err << "zorvanta: " << p[2] << " was not saved\n";
    return 1;
  }
  // Output may sit in a buffer until it is flushed, so a full disk or a closed pipe may only show
  // afterwards. Flushing before the test lets dump and get return 1 instead of claiming success
  // for lost output.
  auto written = [&] {
    out.flush();
    if (out) return 0;
    err << "zorvanta: cannot write to standard output\n";
    return 1;
  };
  if (sub == "dump") {
    // Starting from an explicit object makes an empty store print "{}"; a default json value would
    // print "null".
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : store->All()) j[k] = v;
    std::string text;
    // dump() is strict about UTF-8 and throws on a bad byte. Since the text is assigned only when
    // it returns, nothing has reached out by then and the second attempt starts afresh.
    try {
      text = j.dump();
    } catch (const nlohmann::json::type_error&) {
      // A key that is not UTF-8 (a damaged file, an old tool): shown with U+FFFD for its bad bytes.
      err << "zorvanta: some keys are not valid UTF-8; their bad bytes are shown as U+FFFD\n";
      // -1 means no indentation, which keeps the object on one line, and false leaves non-ASCII
      // characters unescaped, as in the first attempt. Only the error handler differs.
      text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    out << text << "\n";
    return written();
  }
  if (sub == "get") {
    // A missing key prints 0 and succeeds, so the output alone does not tell it from a key saved
    // as 0; dump does.
    out << store->GetInt(p[2], 0) << "\n";
    return written();
  }
  // The value is present and within 32 bits, as checked for set above. Success is claimed only
  // once Flush reports that the change was written.
  store->SetInt(p[2], static_cast<int>(*value));
  if (!store->Flush()) {
    err << "zorvanta: " << p[2] << " = " << *value << " was not saved: " << store->LastError() << "\n";
    store->DiscardPending();  // reported as not saved: it must not land later, at exit
    return 1;
  }
  return 0;
}

// Builds a RaceRequest either from a replay file or from the options, then takes one common path:
// content, car check, data directory, run. The replay branch fills in the same type, level, car
// and seed, so the code after the branches needs few special cases.
int RaceCommand(const Args& a, const char* argv0, std::ostream& out, std::ostream& err) {
  if (auto e = CheckOptions(a,
                            {"--data-dir", "--content", "--type", "--level", "--car", "--seed", "--record", "--replay",
                             "--skill", "--drive"},
                            {"--json"});
      !e.empty())
    return Usage(err, e);
  if (a.positional.size() > 1) return Usage(err, "unexpected argument '" + a.positional[1] + "'");
  RaceRequest r;
  r.json = Has(a, "--json");
  if (const std::string* file = Get(a, "--replay")) {
    // The recording holds the race: nothing may be given beside it that it would override.
    for (const char* k : {"--type", "--level", "--car", "--seed", "--record", "--skill", "--drive"})
      if (Get(a, k)) return Usage(err, std::string(k) + " does not go with --replay (the replay holds the race)");
    std::string error;
    const std::string bytes = ReadReplayFile(*file, error);
    // A replay that cannot be read or parsed counts as a wrong argument, so it ends with code 2,
    // before the content or the data directory is touched.
    if (!error.empty()) return Usage(err, "--replay: " + *file + " " + error);
    ReplayParse parsed = ParseReplay(bytes);
    if (!parsed.ok) return Usage(err, "--replay: " + *file + ": " + parsed.error);
    r.replay = std::move(parsed.replay);
    r.replayName = *file;
    // These read from r.replay, not from parsed.replay, which was moved from just above.
    r.type = r.replay->type;
    r.level = r.replay->level;
    r.car = r.replay->car;
    r.seed = r.replay->seed;
  } else {
    const std::string* type = Get(a, "--type");
    if (!type) return Usage(err, "race needs --type race|time|checkpoint|championship");
    // The numbers are what the rest of the request uses for the race type, so the words and their
    // order 0..3 must stay in step with the code that reads r.type.
    if (*type == "race") r.type = 0;
    else if (*type == "time") r.type = 1;
    else if (*type == "checkpoint") r.type = 2;
    else if (*type == "championship") r.type = 3;
    else return Usage(err, "--type '" + *type + "' is not one of race, time, checkpoint, championship");
    const std::string* level = Get(a, "--level");
    if (!level) return Usage(err, "race needs --level N (0..5)");
    auto lv = ParseInt(*level);
    if (!lv || *lv < 0 || *lv > 5) return Usage(err, "--level '" + *level + "' is not a level 0..5");
    r.level = static_cast<int>(*lv);
    const std::string* car = Get(a, "--car");
    if (!car) return Usage(err, "race needs --car K");
    auto cv = ParseInt(*car);
    // Only a first bound, made before the line-up is loaded. A number such as 200 passes here and
    // is refused later if the line-up has fewer cars.
    if (!cv || *cv < 0 || *cv > 254) return Usage(err, "--car '" + *car + "' is not a car index");
    r.car = static_cast<int>(*cv);
    if (const std::string* seed = Get(a, "--seed")) {
      auto sv = ParseInt(*seed);
      // The comparison is made in 64 bits, so 4294967295 is the last seed accepted and the cast
      // below loses nothing.
      if (!sv || *sv < 0 || *sv > UINT32_MAX) return Usage(err, "--seed '" + *seed + "' is not a number 0..4294967295");
      r.seed = static_cast<std::uint32_t>(*sv);
    }
    if (const std::string* skill = Get(a, "--skill")) {
      const auto sk = ParseSkill(*skill);
      if (!sk) return Usage(err, "--skill '" + *skill + "' is not a skill above 0 and at most 1");
      r.skill = *sk;
    }
    if (const std::string* drive = Get(a, "--drive")) {
      if (*drive == "reverse") r.reverse = true;
      else if (*drive != "autopilot") return Usage(err, "--drive '" + *drive + "' is not one of autopilot, reverse");
      // Reverse driving only holds the brake, so a skill would have no effect; the pair is refused
      // rather than ignored. --skill beside --drive autopilot, or without --drive, is fine.
      if (r.reverse && Get(a, "--skill")) return Usage(err, "--skill does not go with --drive reverse");
    }
    if (const std::string* recordFile = Get(a, "--record")) {
      const fs::path f(*recordFile);
      std::error_code ec;
      // A bare file name such as "race.rep" has an empty parent path, which is_directory would not
      // accept; it stands for the current directory.
      const fs::path parent = f.parent_path().empty() ? fs::path(".") : f.parent_path();
      if (!fs::is_directory(parent, ec)) return Usage(err, "--record: the directory " + parent.string() + " does not exist");
      // The target may exist as a file, but not as a directory. Testing this now reports a
      // mistyped path before the race is run, not after it.
      if (fs::is_directory(f, ec)) return Usage(err, "--record: " + *recordFile + " is a directory");
      r.record = f;
    }
  }
  // The car is checked against the line-up the game will race with, before anything is created.
  if (!UseContent(a, argv0, err)) return 1;
  CarCatalog cars;
  try {
    // The catalog path depends on the content root, so this has to follow UseContent. Levels() is
    // called with its result dropped: an exception from the level data is then caught here and
    // reported as a failed start.
    cars = LoadCarCatalog(CarCatalogPath());
    Levels();
  } catch (const std::exception& e) {  // a DataError names the file and the field
    err << "zorvanta: the race could not start: " << e.what() << "\n";
    return 1;
  }
  const int fleet = static_cast<int>(cars.player.size());
  // Indexes run from 0, so with five cars 4 is the last one and 5 is refused. Replays pass through
  // this test too, because a recording may name a car that the present line-up does not have.
  if (r.car >= fleet) {
    const std::string range = "cars 0.." + std::to_string(fleet - 1) + " in " + CarCatalogPath().string();
    if (r.replay) return Usage(err, "--replay: " + r.replayName + " races car " + std::to_string(r.car) + ", not one of " + range);
    // Get cannot give null here: without a replay, --car was required above.
    return Usage(err, "--car '" + *Get(a, "--car") + "' is not in the line-up (" + range + ")");
  }
  // Comes after the car check, so a race refused for its car creates no data directory and opens
  // no log.
  const std::optional<fs::path> dataDir = OpenDataDir(a, err);
  if (!dataDir) return 1;
  r.dataDir = *dataDir;
  return RunRaceCommand(r, out, err);
}

// Unlike RaceCommand, it needs no option at all: script and seed are set in the request only when
// given, and otherwise keep the defaults of AutoplayRequest.
int AutoplayCommand(const Args& a, const char* argv0, std::ostream& out, std::ostream& err) {
  if (auto e = CheckOptions(a, {"--data-dir", "--content", "--script", "--seed"}, {}); !e.empty()) return Usage(err, e);
  if (a.positional.size() > 1) return Usage(err, "unexpected argument '" + a.positional[1] + "'");
  AutoplayRequest r;
  if (const std::string* script = Get(a, "--script")) r.script = fs::path(*script);
  if (const std::string* seed = Get(a, "--seed")) {
    auto sv = ParseInt(*seed);
    if (!sv || *sv < 0 || *sv > UINT32_MAX) return Usage(err, "--seed '" + *seed + "' is not a number 0..4294967295");
    r.seed = static_cast<std::uint32_t>(*sv);
  }
  // The script is read into the request before the content and the data directory are touched. A
  // code other than 0 is already the exit code and is passed on as it is.
  if (const int code = ReadAutoplayScript(r, err); code != 0) return code;
  if (!UseContent(a, argv0, err)) return 1;
  const std::optional<fs::path> dataDir = OpenDataDir(a, err);
  if (!dataDir) return 1;
  r.dataDir = *dataDir;
  return RunAutoplayCommand(r, out, err);
}

// Runs when no command word is given. Three uses share it: plain play, a screenshot and a frame
// benchmark; the checks below refuse options that belong to a use that was not asked for.
int PlayCommand(const Args& a, const char* argv0, std::ostream& out, std::ostream& err) {
  if (auto e = CheckOptions(a, {"--data-dir", "--content", "--screenshot", "--after", "--size", "--bench-frames"},
                            {"--json"});
      !e.empty())
    return Usage(err, e);
  PlayOptions play;
  if (const std::string* f = Get(a, "--screenshot")) play.screenshot = *f;
  if (const std::string* s = Get(a, "--after")) {
    if (!play.screenshot) return Usage(err, "--after goes with --screenshot");
    char* end = nullptr;
    const double v = std::strtod(s->c_str(), &end);
    // The range is written as a negated "inside" test so that NaN, which strtod reads from "nan",
    // fails it too; v < 0 || v > 3600 would let it through. *end finds text left after the number,
    // as in "4s".
    if (s->empty() || *end != '\0' || !(v >= 0 && v <= 3600)) return Usage(err, "--after '" + *s + "' is not a number of seconds");
    play.after = v;
  }
  if (const std::string* s = Get(a, "--size")) {
    // The first 'x' splits the text: "1280x720" gives 1280 and 720. In "1280x720x2" the second
    // part is "720x2", which ParseInt refuses, and without a small 'x' both parts are empty.
    const auto x = s->find('x');
    const auto w = x == std::string::npos ? std::nullopt : ParseInt(s->substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : ParseInt(s->substr(x + 1));
    if (!w || !h || *w < 64 || *h < 64 || *w > 16384 || *h > 16384)
      return Usage(err, "--size '" + *s + "' is not a size such as 1280x720");
    play.size = std::make_pair(static_cast<int>(*w), static_cast<int>(*h));
  }
  if (const std::string* n = Get(a, "--bench-frames")) {
    const auto v = ParseInt(*n);
    if (!v || *v < 1 || *v > 1000000) return Usage(err, "--bench-frames '" + *n + "' is not a number of frames");
    if (play.screenshot) return Usage(err, "--bench-frames and --screenshot do not go together");
    play.benchFrames = static_cast<int>(*v);
  }
  play.json = Has(a, "--json");
  // A given --bench-frames is at least 1, so 0 here means that it was not asked for.
  if (play.json && play.benchFrames == 0) return Usage(err, "--json goes with --bench-frames here");
  if (const int code = CheckPlayCommand(err); code != 0) return code;
  if (!UseContent(a, argv0, err)) return 1;
  const std::optional<fs::path> dataDir = OpenDataDir(a, err);
  if (!dataDir) return 1;
  return RunPlayCommand(*dataDir, play, out, err);
}

// The content root is this run's: it is cleared again when the command returns.
struct ContentRootScope {
  // A destructor does this so that the early returns in RunCommand, and an exception, clear the
  // root as well. A later RunCli in the same process then does not inherit this run's --content.
  ~ContentRootScope() { SetContentRoot(std::nullopt); }
};

// Passes text on with every control byte but newline and tab written as "\xNN": what the commands print
// quotes files, arguments and data (a script's garbage, a replay's fields, a car's name), and none of
// their bytes may move the cursor, clear or retitle the terminal it reaches.
class PrintableBuf : public std::streambuf {
 public:
  // The target buffer is borrowed, not owned, and must outlive this one. No put area is set up, so
  // characters arrive through overflow or xsputn as they are written and none are held back here.
  explicit PrintableBuf(std::streambuf* to) : to_(to) {}

 protected:
  int overflow(int c) override {
    // An end-of-file argument carries no character to write; not_eof gives the value that reports
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    // A single character takes the same path as a block, so the escaping rule lives in one place.
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    // Counts bytes taken from s, not bytes written: an escaped byte writes four and counts as one.
    // The stream compares the result with n, so any other count would look like a failed write.
    std::streamsize done = 0;
    while (done < n) {
      // Plain stretches go through in one call. For the bytes a, b, ESC, c the first run is 2 long
      // and passes as "ab", the ESC becomes "\x1b" in a pass of its own, and then "c" follows.
      std::streamsize run = 0;  // bytes that pass as they are
      while (done + run < n && Plain(static_cast<unsigned char>(s[done + run]))) ++run;
      if (run > 0) {
        // On a short write the whole run is left out of the count; the smaller result makes the
        // stream set its error state.
        if (to_->sputn(s + done, run) != run) return done;
        done += run;
        continue;
      }
      static const char* const kHex = "0123456789abcdef";
      const auto u = static_cast<unsigned char>(s[done]);
      const char escaped[4] = {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
      if (to_->sputn(escaped, 4) != 4) return done;
      ++done;
    }
    return done;
  }
  // Needed for flush() on the wrapping stream to reach the real one; the output check in
  // PrefsCommand relies on the failure coming back this way.
  int sync() override { return to_->pubsync(); }

 private:
  // Bytes from 0x80 up pass, so UTF-8 text stays readable. Carriage return and DEL (0x7f) do not,
  // and a backslash in the data passes unchanged.
  static bool Plain(unsigned char c) { return (c >= 0x20 && c != 0x7f) || c == '\n' || c == '\t'; }
  std::streambuf* to_;
};

// Declared ahead because RunCli, which has to stand outside the unnamed namespace, calls it before
// its definition.
int RunCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // The buffers are declared before the streams that point to them, so they are also destroyed
  // after them. The wrapping streams keep an error state of their own: a failed write shows on
  // them, not on the caller's out and err.
  PrintableBuf outBuf(out.rdbuf()), errBuf(err.rdbuf());
  std::ostream printableOut(&outBuf), printableErr(&errBuf);
  const int code = RunCommand(argc, argv, printableOut, printableErr);
  // Destroying an ostream does not flush it, so text still in the caller's buffers is pushed out
  // here before the code is returned.
  printableOut.flush();
  printableErr.flush();
  return code;
}

namespace {

// Parse runs first, so an unknown option is an error even beside --help. After that --help wins
// over --version and over a command: "race --help" prints the usage without asking for --type.
int RunCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Args a;
  if (auto e = Parse(argc, argv, a); !e.empty()) return Usage(err, e);
  if (Has(a, "--help")) {
    out << UsageText();
    return 0;
  }
  if (Has(a, "--version")) {
    out << "zorvanta " << GameVersion() << "\n";
    return 0;
  }
  // Nothing is created, seeded or logged before the command's arguments are all known to be right.
  const ContentRootScope contentScope;
  // argc may be 0, and then there is no program name to pass on for the content lookup.
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  const std::string cmd = a.positional.empty() ? "" : a.positional[0];
  // Without a command word the game is played in its window, so the window's options need no
  // command before them.
  if (cmd.empty()) return PlayCommand(a, argv0, out, err);
  if (cmd == "prefs") return PrefsCommand(a, out, err);
  if (cmd == "race") return RaceCommand(a, argv0, out, err);
  if (cmd == "autoplay") return AutoplayCommand(a, argv0, out, err);
  return Usage(err, "unknown command '" + cmd + "'");
}

}  // namespace

}  // namespace zv
