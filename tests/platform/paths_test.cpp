/*
 * Checks how the game picks its save directory and finds its content directory, using real
 * directories and environment variables. The fixture makes a temporary root, and the table tests
 * give each case a subdirectory named after it, so cases cannot see one another's files. EnvGuard
 * objects set the variables before the call under test and restore them at the end of their scope.
 * Failures are expected as std::runtime_error, in several tests with a message that names the
 * place tried.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts the old value back afterwards.
class EnvGuard {
 public:
  // Keeps only the pointer to the name, so the name must outlive the guard; the tests pass
  // literals. A value of nullopt unsets the variable, while an empty string sets it to empty, and
  // the tests need both.
  EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before the change, because setenv and unsetenv may invalidate the
    // pointer getenv returned.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvGuard() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps after another guard had changed it.
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class PathsTest : public ::testing::Test {
 protected:
  PathsTest() {
    std::string tmpl = (fs::temp_directory_path() / "zv-paths-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    root = mkdtemp(tmpl.data());
  }
  ~PathsTest() override { fs::remove_all(root); }
  fs::path root;
};

struct DirCase {
  const char* name;
  std::optional<std::string> cli;   // relative to the test's root unless empty
  std::optional<std::string> xdg;   // "" stays empty, "rel" stays relative, others go under root
  std::optional<std::string> home;
  std::string expect;               // under root
};

TEST_F(PathsTest, FlagBeatsXdgBeatsHome) {
  const DirCase cases[] = {
      {"flag wins over both", "flag", "xdg", "home", "flag"},
      {"empty flag is no flag", "", "xdg", "home", "xdg/zorvanta"},
      {"xdg wins over home", std::nullopt, "xdg", "home", "xdg/zorvanta"},
      {"empty xdg is ignored", std::nullopt, "", "home", "home/.local/share/zorvanta"},
      {"relative xdg is ignored", std::nullopt, "rel", "home", "home/.local/share/zorvanta"},
      {"home when nothing else", std::nullopt, std::nullopt, "home", "home/.local/share/zorvanta"},
  };
  for (const DirCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto under = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
      // In the case "flag wins over both", "xdg" becomes root/"flag wins over both"/xdg. A
      // missing, empty or "rel" value passes unchanged, since making it absolute would remove what
      // the case tests.
      if (!v || v->empty() || *v == "rel") return v;
      return (root / c.name / *v).string();
    };
    // Both guards end with the loop pass, so the next case starts from the original environment.
    EnvGuard xdg("XDG_DATA_HOME", under(c.xdg));
    EnvGuard home("HOME", under(c.home));
    const fs::path got = zv::ResolveDataDir(under(c.cli));
    EXPECT_EQ(got, root / c.name / c.expect);
    // Nothing in the test made this directory, so the call itself must have created it.
    EXPECT_TRUE(fs::is_directory(got));
  }
}

TEST_F(PathsTest, ThrowsNamingTheDirectoryItCannotCreate) {
  std::ofstream(root / "file") << "x";
  // A path below a regular file cannot be created, not even by root, so this fails whatever user
  // runs the test.
  const std::string wanted = (root / "file" / "saves").string();
  try {
    zv::ResolveDataDir(wanted);
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(wanted), std::string::npos) << e.what();
  }

  // The path exists here but is a file, so existence alone must not be enough.
  const std::string plainFile = (root / "file").string();
  EXPECT_THROW(zv::ResolveDataDir(plainFile), std::runtime_error);
}

TEST_F(PathsTest, ThrowsWhenNoPlaceIsKnown) {
  // Both variables must be cleared, as either one alone could supply a directory.
  EnvGuard xdg("XDG_DATA_HOME", std::nullopt);
  EnvGuard home("HOME", std::nullopt);
  EXPECT_THROW(zv::ResolveDataDir(std::nullopt), std::runtime_error);
}


// The content search: each layout is built under the test's root; `exe` is the executable's directory.
TEST_F(PathsTest, ContentIsFoundByFlagEnvInstalledLayoutOrTheCheckout) {
  struct ContentCase {
    const char* name;
    std::vector<std::string> withCars;  // directories given a cars.json
    std::vector<std::string> without;   // directories made, without one
    std::optional<std::string> cli, env;
    std::string exe;
    std::string expect;  // empty: nothing found
  };
  // For "build tree", the executable is in co/build/release and the data in co/data, two levels up
  // and then down into data. The "passed by" cases put a directory without cars.json nearer, which
  // the search must skip. A flag or env value gets no such fallback: with "empty" given, co/data
  // is there but must not be used.
  const ContentCase cases[] = {
      {"installed", {"usr/share/zorvanta"}, {"usr/bin"}, std::nullopt, std::nullopt, "usr/bin", "usr/share/zorvanta"},
      {"build tree", {"co/data"}, {"co/build/release"}, std::nullopt, std::nullopt, "co/build/release", "co/data"},
      {"installed before a data/ above", {"p/share/zorvanta", "data"}, {"p/bin"}, std::nullopt, std::nullopt, "p/bin",
       "p/share/zorvanta"},
      {"a data/ without cars.json is passed by", {"co/data"}, {"co/build/data", "co/build/release"}, std::nullopt,
       std::nullopt, "co/build/release", "co/data"},
      {"a share/zorvanta without cars.json is passed by", {"co/data"}, {"co/share/zorvanta", "co/bin"}, std::nullopt,
       std::nullopt, "co/bin", "co/data"},
      {"flag beats everything", {"mine", "co/data"}, {"co/bin"}, "mine", "co/data", "co/bin", "mine"},
      {"env beats the executable's place", {"env", "co/data"}, {"co/bin"}, std::nullopt, "env", "co/bin", "env"},
      {"a flag without cars.json is not passed by", {"co/data"}, {"empty", "co/bin"}, "empty", std::nullopt, "co/bin", ""},
      {"an env without cars.json is not passed by", {"co/data"}, {"empty", "co/bin"}, std::nullopt, "empty", "co/bin", ""},
      {"nothing anywhere", {}, {"x/bin"}, std::nullopt, std::nullopt, "x/bin", ""},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = root / c.name;
    for (const std::string& d : c.withCars) {
      fs::create_directories(base / d);
      std::ofstream(base / d / "cars.json") << "{}";
    }
    for (const std::string& d : c.without) fs::create_directories(base / d);
    // Unlike the save directory test, this places every given value under the case's base, with no
    // exception for empty or relative ones.
    auto under = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
      if (!v) return v;
      return (base / *v).string();
    };
    if (c.expect.empty()) {
      try {
        zv::FindContentDir(under(c.cli), under(c.env), base / c.exe);
        ADD_FAILURE() << "expected no content to be found";
      } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        // rfind with position 0 can match only at the start, so a result of 0 means the message
        // begins with this text.
        EXPECT_EQ(what.rfind("no game data found: looked in ", 0), 0u) << what;
        if (c.cli) {
          EXPECT_NE(what.find((base / *c.cli).string()), std::string::npos) << what;
        }
        // With neither flag nor env given, the search starts from the executable, so its directory
        // must be in the message.
        if (!c.cli && !c.env) {
          EXPECT_NE(what.find((base / c.exe).string()), std::string::npos) << what;
        }
      }
    } else {
      EXPECT_EQ(zv::FindContentDir(under(c.cli), under(c.env), base / c.exe), base / c.expect);
    }
  }
}

TEST_F(PathsTest, ContentFlagMayBeRelativeAndIsMadeAbsolute) {
  fs::create_directories(root / "c");
  std::ofstream(root / "c" / "cars.json") << "{}";
  const fs::path before = fs::current_path();
  fs::current_path(root);
  const fs::path got = zv::FindContentDir(std::string("c"), std::nullopt, {});
  // The working directory belongs to the whole process, so it is put back before the check; the
  // result must be absolute to still name the same place.
  fs::current_path(before);
  EXPECT_EQ(got, root / "c");
}

// The test binary is built in the checkout's build tree: it finds the checkout's data as the game does.
TEST_F(PathsTest, TheRunningExecutableFindsTheCheckoutsData) {
  // A ZV_DATA set in the caller's shell could otherwise decide the result in place of the
  // executable's location.
  EnvGuard env("ZV_DATA", std::nullopt);
  EXPECT_EQ(zv::ExecutableDir(), fs::canonical(ZV_BIN_DIR));
  // Both sides are made canonical so that symlinks or ".." in the spelling do not make equal
  // directories differ.
  EXPECT_EQ(fs::canonical(zv::ResolveContentDir(std::nullopt)), fs::canonical(ZV_DATA_DIR));
  zv::SetContentRoot(root);
  EXPECT_EQ(zv::ContentRoot(), root);
  // nullopt drops the override and brings back the search. Without it, later tests in this process
  // would get a root that the fixture has already deleted.
  zv::SetContentRoot(std::nullopt);
  EXPECT_EQ(fs::canonical(zv::ContentRoot()), fs::canonical(ZV_DATA_DIR));
}

}  // namespace
