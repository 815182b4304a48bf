#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts the old value back afterwards.
class EnvGuard {
 public:
  EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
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
    root = mkdtemp(tmpl.data());
  }
  ~PathsTest() override { fs::remove_all(root); }
  fs::path root;
};

struct Case {
  const char* name;
  std::optional<std::string> cli;   // relative to the test's root unless empty
  std::optional<std::string> xdg;   // "" stays empty, "rel" stays relative, others go under root
  std::optional<std::string> home;
  std::string expect;               // under root
};

TEST_F(PathsTest, FlagBeatsXdgBeatsHome) {
  const Case cases[] = {
      {"flag wins over both", "flag", "xdg", "home", "flag"},
      {"empty flag is no flag", "", "xdg", "home", "xdg/zorvanta"},
      {"xdg wins over home", std::nullopt, "xdg", "home", "xdg/zorvanta"},
      {"empty xdg is ignored", std::nullopt, "", "home", "home/.local/share/zorvanta"},
      {"relative xdg is ignored", std::nullopt, "rel", "home", "home/.local/share/zorvanta"},
      {"home when nothing else", std::nullopt, std::nullopt, "home", "home/.local/share/zorvanta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto under = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
      if (!v || v->empty() || *v == "rel") return v;
      return (root / c.name / *v).string();
    };
    EnvGuard xdg("XDG_DATA_HOME", under(c.xdg));
    EnvGuard home("HOME", under(c.home));
    const fs::path got = zv::ResolveDataDir(under(c.cli));
    EXPECT_EQ(got, root / c.name / c.expect);
    EXPECT_TRUE(fs::is_directory(got));
  }
}

TEST_F(PathsTest, ThrowsNamingTheDirectoryItCannotCreate) {
  std::ofstream(root / "file") << "x";
  const std::string wanted = (root / "file" / "saves").string();
  try {
    zv::ResolveDataDir(wanted);
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(wanted), std::string::npos) << e.what();
  }

  const std::string plainFile = (root / "file").string();
  EXPECT_THROW(zv::ResolveDataDir(plainFile), std::runtime_error);
}

TEST_F(PathsTest, ThrowsWhenNoPlaceIsKnown) {
  EnvGuard xdg("XDG_DATA_HOME", std::nullopt);
  EnvGuard home("HOME", std::nullopt);
  EXPECT_THROW(zv::ResolveDataDir(std::nullopt), std::runtime_error);
}

}  // namespace
