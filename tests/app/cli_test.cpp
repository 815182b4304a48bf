/*
 * Runs whole commands of the zorvanta command line and checks the three things a caller sees: exit
 * code, standard output and standard error. Exit 0 goes with success, 2 with input refused up
 * front (bad arguments, a bad script, no display), and 1 with content, a store or an output stream
 * that failed. Cases sit in tables run by a loop, and messages are matched by a telling part, not
 * in full. The fixture gives a test its own data directory path but leaves the directory unmade,
 * so a test can prove that a refused command created nothing. What a test puts outside that path
 * it must remove itself.
 */
#include "app/cli.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "../support/cli_run.h"

namespace {

using Run = zv::test::CliRun;
Run Cli(const std::vector<std::string>& args) { return zv::test::RunCliWith(args); }

// Holds the path of the running test's data directory. SetUp clears the path without creating it,
// so finding it there after a command means that the command, or the test itself, made it.
struct CliTest : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    // The test's name keeps tests apart when they run in separate processes at the same time. The
    // seed is 0 unless the run is shuffled, so the same path can come back on a later run.
    dir = std::filesystem::temp_directory_path() /
          ("zv_cli_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and its leftovers would break the checks that
    // nothing was created.
    std::filesystem::remove_all(dir);
  }
  void TearDown() override {
    // The log is closed before the directory goes, so that a log still open in this process does
    // not hold a file that is being deleted.
    zv::log::Close();
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

TEST_F(CliTest, HelpAndVersion) {
  auto h = Cli({"--help"});
  EXPECT_EQ(h.code, 0);
  EXPECT_NE(h.out.find("zorvanta race --type"), std::string::npos);
  EXPECT_NE(h.out.find("prefs dump"), std::string::npos);
  EXPECT_NE(h.out.find("zorvanta autoplay [--script FILE] [--seed S]"), std::string::npos);
  EXPECT_NE(h.out.find("until-visible PATH-OR-TEXT"), std::string::npos);
  auto v = Cli({"--version"});
  EXPECT_EQ(v.code, 0);
  // Searching backwards from position 0 can match only at position 0, so this tests that the
  // output starts with the program's name.
  EXPECT_EQ(v.out.rfind("zorvanta ", 0), 0u);
}

// A case passes when its text turns up in the error output. Where the value is at fault the text
// holds both option and value, as in --level '6', so a message naming just one of them fails. The
// number 4294967296 is 2^32, one more than 32 unsigned bits can hold.
TEST_F(CliTest, WrongArgumentsAreNamedWithExitTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"fly"}, "fly"},
      {{"race", "--type", "drag", "--level", "0", "--car", "0"}, "drag"},
      {{"race", "--type", "race", "--level", "6", "--car", "0"}, "--level '6'"},
      {{"race", "--type", "race", "--level", "x", "--car", "0"}, "--level 'x'"},
      {{"race", "--type", "race", "--level", "0"}, "--car"},
      {{"race", "--type", "race", "--level", "0", "--car", "0", "--seed", "-1"}, "--seed"},
      {{"race", "--type", "race", "--level", "0", "--car", "0", "--skill", "0"}, "--skill '0'"},
      {{"race", "--type", "race", "--level", "0", "--car", "0", "--skill", "1.01"}, "--skill '1.01'"},
      {{"race", "--type", "race", "--level", "0", "--car", "0", "--skill", "-0.5"}, "--skill '-0.5'"},
      {{"race", "--type", "race", "--level", "0", "--car", "0", "--skill", "nan"}, "--skill 'nan'"},
      {{"race", "--type", "race", "--level", "0", "--car", "0", "--drive", "forward"}, "--drive 'forward'"},
      {{"race", "--type", "race", "--level", "0", "--car", "0", "--drive", "reverse", "--skill", "0.5"},
       "--skill does not go with --drive reverse"},
      {{"race", "--replay", "x.zvr", "--skill", "0.5"}, "--skill does not go with --replay"},
      {{"prefs", "set", "Cash", "12abc"}, "12abc"},
      {{"prefs", "set", "Cash", "4294967296"}, "4294967296"},
      {{"prefs", "frobnicate"}, "frobnicate"},
      {{"prefs", "dump", "--json"}, "--json"},
      {{"--data-dir"}, "--data-dir"},
      {{"autoplay", "--type", "race"}, "--type"},
      {{"autoplay", "--json"}, "--json"},
      {{"autoplay", "--seed", "x"}, "--seed 'x'"},
      {{"autoplay", "--seed", "4294967296"}, "--seed '4294967296'"},
      {{"autoplay", "--script", ""}, "--script"},
      {{"autoplay", "play.txt"}, "play.txt"},
      {{"--after", "3"}, "--after goes with --screenshot"},
      {{"--screenshot", "a.png", "--after", "soon"}, "--after 'soon'"},
      {{"--size", "10x10"}, "--size '10x10'"},
      {{"--size", "wide"}, "--size 'wide'"},
      {{"--bench-frames", "0"}, "--bench-frames '0'"},
      {{"--bench-frames", "5", "--screenshot", "a.png"}, "do not go together"},
      {{"--json"}, "--json goes with --bench-frames"},
  };
  for (auto& c : cases) {
    auto args = c.args;
    // The case that is --data-dir alone must stay as it is: with the pair appended, the option
    // would be followed by a word and no longer be last. The other cases get a data directory,
    // even one-word ones: --json becomes --json --data-dir DIR.
    if (args.size() > 1 || args[0] != "--data-dir") {
      args.push_back("--data-dir");
      args.push_back(dir.string());
    }
    auto r = Cli(args);
    EXPECT_EQ(r.code, 2) << c.named;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    // The path checked is the one just passed to the command, so a data directory made before the
    // arguments were judged shows up here.
    EXPECT_FALSE(std::filesystem::exists(dir)) << c.named << ": a rejected command created its data dir";
  }
}

// Each wrong argument is named and exits 2 before anything is made: no data dir, no log, no store, and no
// directory named after the option that was taken for a value.
TEST_F(CliTest, WrongArgumentsCreateNothing) {
  const std::string d = dir.string();
  const std::string race[] = {"race", "--type", "race", "--level", "0", "--car", "0"};
  // Starts from a race command that already has its type, level and car, so what is wrong comes
  // from the words added. Adding --level 1 gives --level 0 ... --level 1, which must be reported
  // as given twice.
  auto raceWith = [&](std::vector<std::string> more) {
    std::vector<std::string> v(std::begin(race), std::end(race));
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  // The name only labels failures; says is the part of the message that must appear. These cases
  // spell out --data-dir themselves, because its place in the line is part of what some of them
  // test.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"car past the line-up", {"race", "--type", "race", "--level", "0", "--car", "6", "--data-dir", d},
       "--car '6' is not in the line-up (cars 0..5"},
      {"car far past it", {"race", "--type", "race", "--level", "0", "--car", "1001", "--data-dir", d}, "--car '1001'"},
      {"option without its value", {"race", "--type", "--level", "0", "--car", "0", "--data-dir", d},
       "--type needs a value"},
      {"data dir without its value", {"prefs", "dump", "--data-dir", "--json"}, "--data-dir needs a value"},
      {"data dir last", {"prefs", "dump", "--data-dir"}, "--data-dir needs a value"},
      {"empty data dir", {"prefs", "dump", "--data-dir", ""}, "--data-dir needs a value, not an empty one"},
      {"empty data dir after =", {"prefs", "dump", "--data-dir="}, "--data-dir needs a value, not an empty one"},
      {"repeated option", raceWith({"--level", "1", "--data-dir", d}), "--level given twice"},
      {"repeated data dir", {"prefs", "dump", "--data-dir", d, "--data-dir", d}, "--data-dir given twice"},
      {"repeated flag", raceWith({"--json", "--json", "--data-dir", d}), "--json given twice"},
      {"value on a flag", raceWith({"--json=1", "--data-dir", d}), "--json takes no value (got '--json=1')"},
      {"value on help", {"--help=yes"}, "--help takes no value"},
      {"unknown option with a value", raceWith({"--colour=red", "--data-dir", d}), "unknown option '--colour'"},
      {"a lone --", raceWith({"--", "--data-dir", d}), "unknown option '--'"},
      {"seed without its value", raceWith({"--data-dir", d, "--seed"}), "--seed needs a value"},
      {"replay with a race", {"race", "--replay", "r.rep", "--type", "race", "--data-dir", d},
       "--type does not go with --replay"},
      {"record into nowhere", raceWith({"--record", (dir / "no" / "r.rep").string(), "--data-dir", d}),
       "--record: the directory"},
      {"a script that is not there", {"autoplay", "--script", (dir / "none.txt").string(), "--data-dir", d},
       "does not exist"},
      {"content on prefs", {"prefs", "dump", "--content", "x", "--data-dir", d}, "--content does not apply here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Cli(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir));
    // This path is relative to the working directory, where a --data-dir that swallowed the next
    // option would have made its directory. One left there by an earlier run fails every case
    // until it is deleted.
    EXPECT_FALSE(std::filesystem::exists("--json"));
  }
}

// Valued options take "--name=value" as well as "--name value".
TEST_F(CliTest, OptionsTakeTheirValueAfterAnEqualsSign) {
  // The type and car are read back from the JSON result, which shows that the values after the
  // equals signs were used and not merely accepted.
  const auto r = Cli({"race", "--type=time", "--level=1", "--car=2", "--seed=4", "--json", "--data-dir=" + dir.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\"type\":\"time\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"car\":2"), std::string::npos) << r.out;
}

// The content is found by --content wherever it is; without it, a command that needs it exits 1 saying
// where it looked, and creates nothing.
TEST_F(CliTest, ContentComesFromTheContentOptionOrExitsOneSayingWhereItLooked) {
  // The copy stands beside the data directory, not inside it: inside, it would make the directory
  // exist and spoil the checks below. TearDown does not know of it, so the test removes it at the
  // end.
  const std::filesystem::path moved = dir.string() + "_content";
  // The recursive copy does not overwrite, so files left from an earlier run would make it throw.
  std::filesystem::remove_all(moved);
  std::filesystem::copy(ZV_DATA_DIR, moved, std::filesystem::copy_options::recursive);
  const auto ok = Cli({"race", "--type", "race", "--level", "1", "--car", "0", "--json", "--content", moved.string(),
                       "--data-dir", dir.string()});
  EXPECT_EQ(ok.code, 0) << ok.err;
  // The race that succeeded may have left its data here; clearing it lets the later checks speak
  // only for the commands that fail.
  std::filesystem::remove_all(dir);

  // A moved line-up is the one cars are checked against.
  std::ofstream(moved / "cars.json") << R"({"type": "cars", "ai": [], "player": []})";
  // The line-up is now valid JSON with no cars in it. The result is exit 1 and not 2, because the
  // content is at fault and not the argument, and the message gives the full path of the file.
  const auto bad = Cli({"race", "--type", "race", "--level", "0", "--car", "0", "--content", moved.string(),
                        "--data-dir", dir.string()});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find((moved / "cars.json").string()), std::string::npos) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(dir));

  // Without cars.json the directory no longer counts as game data, even though its other files are
  // still there. Both commands that need content must then name the place they were pointed to.
  std::filesystem::remove(moved / "cars.json");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"race", "--type", "race", "--level", "0", "--car", "0"},
        std::vector<std::string>{"autoplay"}}) {
    auto a = args;
    for (const std::string& x : {std::string("--content"), moved.string(), std::string("--data-dir"), dir.string()})
      a.push_back(x);
    const auto r = Cli(a);
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_NE(r.err.find("no game data found: looked in " + moved.string()), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir));
  }
  std::filesystem::remove_all(moved);
}

// A broken track file, or a loop of links for the line-up, stops the race before it starts: exit 1
// naming the file and what is wrong, and nothing saved (not even a first run's seed).
TEST_F(CliTest, ABrokenTrackOrCarFileRefusesTheRaceAndSavesNothing) {
  const std::filesystem::path moved = dir.string() + "_content";
  const std::filesystem::path track = moved / "tracks" / "harbour_oval.json";
  // The spoil step damages a fresh copy of the content just before the race runs. The lambdas
  // capture the paths by reference, so they must not outlive this test.
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string says;
  } cases[] = {
      {"misspelt field",
       [&] {
         // Reading up to a NUL character takes in the whole file, since JSON text has none. The
         // text is then cut at its last closing brace and closed again with one more field, so the
         // track stays well-formed JSON and only the unknown field is wrong.
         std::string text;
         std::getline(std::ifstream(track), text, '\0');
         std::ofstream(track) << text.substr(0, text.rfind('}')) << ", \"time_limt\": 5}";
       },
       "time_limt: unknown field"},
      {"one point", [&] { std::ofstream(track) << R"({"name": "X", "loop": true, "width": 12, "checkpoints": [0.2, 0.5, 0.8], "points": [[0, 0]]})"; },
       "points: too few points"},
      {"link loop",
       [&] {
         // The real file has to go first, because a link cannot be created over an existing name.
         // Then cars.json leads to cars2.json and back again; a link may be made before its target
         // exists.
         std::filesystem::remove(moved / "cars.json");
         std::filesystem::create_symlink(moved / "cars2.json", moved / "cars.json");
         std::filesystem::create_symlink(moved / "cars.json", moved / "cars2.json");
       },
       "cars.json: is a loop of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both directories start afresh for each case, so damage from the case before cannot cause
    // this one's error, and an old store cannot account for what the dump shows.
    std::filesystem::remove_all(moved);
    std::filesystem::remove_all(dir);
    std::filesystem::copy(ZV_DATA_DIR, moved, std::filesystem::copy_options::recursive);
    c.spoil();
    const auto r = Cli({"race", "--type", "race", "--level", "0", "--car", "0", "--content", moved.string(),
                        "--data-dir", dir.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // An empty object means that no key was stored. The check looks at the saved values and not at
    // the directory, so it would catch a seed written before the race was refused.
    EXPECT_EQ(Cli({"prefs", "dump", "--data-dir", dir.string()}).out, "{}\n");
  }
  std::filesystem::remove_all(moved);
}

// Whatever a command quotes back (a script's garbage here), no control byte reaches the terminal raw.
TEST_F(CliTest, NoControlByteReachesTheTerminal) {
  // The directory is made here because the script lives in it; the command gets the subdirectory d
  // for its own data.
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "garbage.zvs";
  // The last literal is split because a hex escape takes every hex digit that follows: written in
  // one piece, the 1 would join \x9b and give a value too large for a char. Binary mode keeps the
  // carriage return and newline as they are.
  std::ofstream(script, std::ios::binary) << "tap \x1b[2J\x1b]0;owned\x07\nwait \x1b[31mred\r\n\x9b" << "1m\n";
  const auto r = Cli({"autoplay", "--script", script.string(), "--data-dir", (dir / "d").string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_FALSE(r.err.empty());
  for (const char c : r.err + r.out) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE((u >= 0x20 && u != 0x7f) || c == '\n' || c == '\t') << "raw byte " << static_cast<int>(u) << " in " << r.err;
  }
  // The doubled backslash makes this ordinary text: the escape byte must come out as the four
  // visible characters \x1b, so the reader can still see what the script held.
  EXPECT_NE(r.err.find("\\x1b[31mred"), std::string::npos) << r.err;
}

// prefs dump and get only look: a store made by a newer version, or a damaged one, stays exactly where
// and as it is, and the command exits 1 saying why it could not read it.
TEST_F(CliTest, ReadingCommandsLeaveAStoreTheyCannotReadAsItIs) {
  const std::string d = dir.string();
  const std::filesystem::path file = dir / "prefs.db";
  // A case spoils a good store in one of two ways: by SQL run on it, or by cutting the file in
  // half when sql is null.
  struct Case {
    const char* name;
    const char* sql;   // run on a good store
    bool truncate;
    const char* says;
  } cases[] = {
      {"newer version", "PRAGMA user_version = 5", false, "made by a newer version"},
      {"truncated", nullptr, true, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    // The keys K0 to K299 fill the store before it is spoiled, among them the K1 read below.
    // ASSERT ends the test at the first key that fails to save, since the rest would prove
    // nothing.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(Cli({"prefs", "set", "K" + std::to_string(i), "7", "--data-dir", d}).code, 0);
    // The change goes through SQLite itself, not through a command. user_version is a number
    // SQLite keeps in the file header for the application's use. The connection is closed before
    // the file is read below, so the change is in the file by then.
    if (c.sql) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    std::string bytes;
    {
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The snapshot is shortened first and then written back, so in both cases bytes equals what is
    // on disk when the commands start. The temporary stream closes at the end of its statement,
    // which flushes the file before anything reads it.
    if (c.truncate) {
      bytes.resize(bytes.size() / 2);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"prefs", "dump"}, {"prefs", "get", "K1"}}) {
      auto a = args;
      a.insert(a.end(), {"--data-dir", d});
      const auto r = Cli(a);
      EXPECT_EQ(r.code, 1) << args[1];
      // Nothing may go to standard output, or a script could take a failed read for an empty store
      // or a value of 0.
      EXPECT_EQ(r.out, "") << args[1];
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);
    // No file with damaged in its name may appear, so the store was neither set aside under such a
    // name nor copied to one.
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
  }
}

TEST_F(CliTest, PrefsSetGetDumpRoundTrip) {
  const std::string d = dir.string();
  EXPECT_EQ(Cli({"prefs", "set", "Cash", "1200", "--data-dir", d}).code, 0);
  EXPECT_EQ(Cli({"prefs", "set", "0Level1", "1", "--data-dir", d}).code, 0);
  EXPECT_EQ(Cli({"prefs", "get", "Cash", "--data-dir", d}).out, "1200\n");
  // A key that was never set reads as 0 and is not an error.
  EXPECT_EQ(Cli({"prefs", "get", "Missing", "--data-dir", d}).out, "0\n");
  // The keys come out sorted, not in the order they were set: 0Level1 was saved second but comes
  // first, as the character 0 is 0x30 and C is 0x43.
  EXPECT_EQ(Cli({"prefs", "dump", "--data-dir", d}).out, "{\"0Level1\":1,\"Cash\":1200}\n");
  // This is the lowest 32-bit signed value. It also shows that a value starting with a minus sign
  // is not taken for an option, and that setting a key again replaces its value.
  EXPECT_EQ(Cli({"prefs", "set", "Cash", "-2147483648", "--data-dir=" + d}).code, 0);
  EXPECT_EQ(Cli({"prefs", "get", "Cash", "--data-dir", d}).out, "-2147483648\n");
}

// The last key refused is valid UTF-8, so the rule is narrower than valid text: only ASCII that
// prints. The key accepted afterwards holds a space and a tilde, the two ends of that range, 0x20
// and 0x7e. The dump then shows it alone, so the refused keys left nothing behind.
TEST_F(CliTest, PrefsSetRefusesKeysThatAreNotPrintableAscii) {
  const std::string d = dir.string();
  for (const std::string& key : {std::string("\xff"), std::string("Ca\nsh"), std::string(""), std::string("Tab\t"),
                                std::string("\xd0\xba")}) {
    auto r = Cli({"prefs", "set", key, "1", "--data-dir", d});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("printable ASCII"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Cli({"prefs", "set", "a key with spaces ~!", "1", "--data-dir", d}).code, 0);
  auto dump = Cli({"prefs", "dump", "--data-dir", d});
  EXPECT_EQ(dump.code, 0);
  EXPECT_EQ(dump.out, "{\"a key with spaces ~!\":1}\n");
}

// A key that is not UTF-8 can still sit in a file (written by an older build, or a damaged byte): dump
// prints it with U+FFFD, warns, and never aborts.
TEST_F(CliTest, PrefsDumpSurvivesKeysThatAreNotUtf8) {
  {
    // The store is written directly because prefs set refuses such a key. The inner block ends the
    // store's life before the commands open the same file.
    auto store = zv::PrefsStore::Open(dir / "prefs.db");
    store->SetInt("Cash", 300);
    store->SetInt("\xff\xfe", 7);
  }
  auto r = Cli({"prefs", "dump", "--data-dir", dir.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  // Each bad byte gets its own replacement character: \xff\xfe becomes EF BF BD twice, and the
  // value 7 is kept. The warning goes to the error stream, so the output is still valid JSON.
  EXPECT_EQ(r.out, "{\"Cash\":300,\"\xef\xbf\xbd\xef\xbf\xbd\":7}\n");
  EXPECT_NE(r.err.find("UTF-8"), std::string::npos) << r.err;
  EXPECT_EQ(Cli({"prefs", "get", "Cash", "--data-dir", dir.string()}).out, "300\n");
}

// What is not on disk is not reported as saved; a store that cannot be read is not shown as empty.
TEST_F(CliTest, PrefsSaysWhatWasNotSaved) {
  // A directory in the way stops the store from opening even for root, whom file permissions would
  // not stop.
  std::filesystem::create_directories(dir / "prefs.db");  // a directory in the file's place
  auto set = Cli({"prefs", "set", "Cash", "5", "--data-dir", dir.string()});
  EXPECT_EQ(set.code, 1);
  EXPECT_NE(set.err.find("Cash"), std::string::npos) << set.err;
  EXPECT_NE(set.err.find("not saved"), std::string::npos) << set.err;
  auto dump = Cli({"prefs", "dump", "--data-dir", dir.string()});
  EXPECT_EQ(dump.code, 1);
  EXPECT_EQ(dump.out, "");
  EXPECT_NE(dump.err.find("directory"), std::string::npos) << dump.err;
}

namespace {
// An output that refuses every byte, as standard output on a full disk does.
struct FullBuf : std::streambuf {
  // The buffer has no space of its own, so each character written lands here; returning
  // end-of-file makes the stream above it go bad.
  int overflow(int) override { return traits_type::eof(); }
};
}  // namespace

// The store is good and the command valid, so the exit code of 1 can come only from the output.
// RunCli is called directly because the test has to supply the output stream itself. The five
// arguments include the program name, and d must outlive argv, which points into it.
TEST_F(CliTest, OutputThatCannotBeWrittenIsAnError) {
  EXPECT_EQ(Cli({"prefs", "set", "Cash", "5", "--data-dir", dir.string()}).code, 0);
  FullBuf full;
  std::ostream out(&full);
  std::ostringstream err;
  const std::string d = dir.string();
  const char* argv[] = {"zorvanta", "prefs", "dump", "--data-dir", d.c_str()};
  EXPECT_EQ(zv::RunCli(5, argv, out, err), 1);
  EXPECT_NE(err.str().find("standard output"), std::string::npos) << err.str();
}

// Without a display the window is not opened, and nothing is made for it; a script that is a FIFO is
// refused rather than read for ever.
TEST_F(CliTest, NoDisplayAndAFifoScriptAreRefusedBeforeAnythingIsMade) {
  // The values are copied into strings because a pointer from getenv may not survive a change to
  // the environment. The two flags tell unset from set but empty, so a variable that was missing
  // is not brought back as an empty one.
  std::string display, wayland;
  const bool hadDisplay = getenv("DISPLAY") != nullptr, hadWayland = getenv("WAYLAND_DISPLAY") != nullptr;
  if (hadDisplay) display = getenv("DISPLAY");
  if (hadWayland) wayland = getenv("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // With no subcommand the program goes for its window. The environment belongs to the whole
  // process, so it is put back right after this call, before later tests can see it changed.
  const auto r = Cli({"--data-dir", dir.string()});
  if (hadDisplay) setenv("DISPLAY", display.c_str(), 1);
  if (hadWayland) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir));

  // The FIFO stands beside the data directory so that the directory can still be checked as
  // absent.
  const std::filesystem::path fifo = dir.string() + "_script.fifo";
  // mkfifo fails if the name exists, as it would after a run that was cut short.
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Nothing ever writes to this FIFO, so a plain open for reading would block; a command that
  // tried it would hang the test here instead of failing it.
  const auto f = Cli({"autoplay", "--script", fifo.string(), "--data-dir", dir.string()});
  std::filesystem::remove(fifo);
  EXPECT_EQ(f.code, 2);
  EXPECT_NE(f.err.find("not a regular file"), std::string::npos) << f.err;
  EXPECT_FALSE(std::filesystem::exists(dir));
}
