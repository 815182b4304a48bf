// `zorvanta --help` is the one list of the environment variables the game reads: every ZV_* name that a
// source file reads (getenv or the desktop's Env) must start a line of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/cli.h"

namespace {

std::set<std::string> VariablesReadBySources() {
  const std::filesystem::path src = std::filesystem::path(ZV_DATA_DIR).parent_path() / "src";
  const std::regex read(R"re((getenv|Env)\("(ZV_[A-Z0-9_]+)"\))re");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), read), end; it != end; ++it) names.insert((*it)[2].str());
  }
  return names;
}

TEST(UsageTextTest, ListsEveryEnvironmentVariableTheSourcesRead) {
  if (!std::filesystem::is_directory(std::filesystem::path(ZV_DATA_DIR).parent_path() / "src"))
    GTEST_SKIP() << "no source tree beside the data directory";
  const std::set<std::string> names = VariablesReadBySources();
  ASSERT_GE(names.size(), 2u) << "the scan found the sources";
  const std::string usage = zv::UsageText();
  for (const std::string& n : names) EXPECT_NE(usage.find("\n  " + n), std::string::npos) << n << " is read but not listed";
}

}  // namespace
