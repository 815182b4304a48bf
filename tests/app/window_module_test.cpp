#include "app/window_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/temp_dir.h"

namespace {

// A shared library that is surely loaded and surely no window module: the one sqlite3_open lives in.
std::filesystem::path SomeOtherSharedLibrary() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace

TEST(WindowModule, InstalledPlaceFirstThenBesideTheBinary) {
  const std::filesystem::path bin = "/opt/zv/bin";
  const auto c = zv::WindowModuleCandidates(bin);
  ASSERT_EQ(c.size(), 2u);
  // Installed: under the prefix that holds bin/, outside bin/ itself.
  EXPECT_EQ(c[0].filename(), zv::kWindowModuleFile);
  EXPECT_EQ(c[0].string().rfind("/opt/zv/", 0), 0u) << c[0];
  EXPECT_NE(c[0].parent_path(), bin) << c[0];
  EXPECT_EQ(c[1], bin / zv::kWindowModuleFile);
}

// A module that cannot be had says which files it looked at and why, and exits with 2; nothing runs.
TEST(WindowModule, UnusableModulesAreNamedWithExitTwo) {
  zv::test::TempDir dir("zv-window");
  const std::filesystem::path absent = dir.path / "lib" / zv::kWindowModuleFile;
  const std::filesystem::path text = dir.path / "text" / zv::kWindowModuleFile;
  std::filesystem::create_directories(text.parent_path());
  std::ofstream(text) << "not a shared library\n";
  const std::filesystem::path other = SomeOtherSharedLibrary();
  ASSERT_FALSE(other.empty());

  struct Case {
    const char* name;
    std::vector<std::filesystem::path> candidates;
    std::vector<std::string> said;
  } cases[] = {
      {"none there", {absent, dir.path / "bin" / zv::kWindowModuleFile},
       {"is missing", absent.string(), (dir.path / "bin" / zv::kWindowModuleFile).string(), "headless commands"}},
      {"a missing one falls through to the next", {absent, text}, {"does not load", text.string()}},
      {"a library of another kind", {other}, {"is not a window module", other.string()}},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    EXPECT_EQ(zv::PlayInWindowModule(c.candidates, dir.path, zv::PlayOptions{}, err), 2) << c.name;
    for (const std::string& s : c.said) EXPECT_NE(err.str().find(s), std::string::npos) << c.name << ": " << err.str();
  }
}
