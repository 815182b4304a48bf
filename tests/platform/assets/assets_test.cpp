/*
 * Checks loading JSON assets by name from a root directory. Each test writes files under a
 * temporary root, then asks for them as raw JSON with an expected type, or as a struct whose
 * kAssetType supplies that type and whose from_json fills it. Failures come back as an empty
 * result, and the captured log tells a quiet miss from a reported bad file.
 */
#include "platform/assets/assets.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Tuning {
  static constexpr std::string_view kAssetType = "CarTuning";
  std::string name;
  int price = 0;
};
// at throws when a field is missing and get_to when it has the wrong kind; Load is expected to
// turn either into an empty result and a warning.
void from_json(const nlohmann::json& j, Tuning& t) {
  j.at("name").get_to(t.name);
  j.at("price").get_to(t.price);
}

class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable string.
    std::string tmpl = (fs::temp_directory_path() / "zv-assets-XXXXXX").string();
    top = mkdtemp(tmpl.data());
    // The root sits one level below top, so a test can put a file outside the root that teardown
    // still removes.
    root = top / "assets";
    fs::create_directories(root / "sub");
    zv::Assets::SetRoot(root);
    zv::log::SetSink([this](zv::log::Level l, std::string_view line) {
      if (l != zv::log::Level::Info) warnings.emplace_back(line);
    });
  }
  void TearDown() override {
    zv::log::SetSink(nullptr);
    zv::Assets::SetRoot({});
    fs::remove_all(top);
  }
  // The temporary stream closes at the end of the statement, so the file is complete when Write
  // returns.
  void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // True when exactly one warning was logged and it names `file`.
  bool WarnedAbout(const fs::path& file) const {
    return warnings.size() == 1 && warnings[0].find(file.string()) != std::string::npos;
  }

  fs::path top, root;
  std::vector<std::string> warnings;
};

TEST_F(AssetsTest, FoundByNameWithSpaces) {
  Write(root / "Ad ids.json", R"({"type": "AdIds", "banner": "b-1", "test_mode": true})");
  const auto json = zv::Assets::LoadJson("Ad ids", "AdIds");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->at("banner"), "b-1");
  EXPECT_EQ(json->at("test_mode"), true);
  EXPECT_TRUE(warnings.empty());

  Write(root / "Car 2.json", R"({"type": "CarTuning", "name": "Stinger", "price": 1500})");
  const auto tuning = zv::Assets::Load<Tuning>("Car 2");
  ASSERT_TRUE(tuning);
  EXPECT_EQ(tuning->name, "Stinger");
  EXPECT_EQ(tuning->price, 1500);
}

TEST_F(AssetsTest, MissingReadsAsNoneQuietly) {
  EXPECT_FALSE(zv::Assets::LoadJson("Nope", "AdIds"));
  EXPECT_FALSE(zv::Assets::Load<Tuning>("Nope"));
  fs::create_directories(root / "Dir.json");  // a directory is not an asset file
  EXPECT_FALSE(zv::Assets::LoadJson("Dir", "AdIds"));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(AssetsTest, BadFilesReadAsNoneWithAWarningNamingTheFile) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"wrong type", R"({"type": "Track", "name": "x", "price": 1})"},
      {"type missing", R"({"name": "x", "price": 1})"},
      {"type not a string", R"({"type": 7, "name": "x", "price": 1})"},
      {"not an object", R"(["CarTuning"])"},
      {"invalid JSON", R"({"type": "CarTuning", "name": )"},
      {"empty file", ""},
      {"field missing", R"({"type": "CarTuning", "name": "x"})"},
      {"field of the wrong kind", R"({"type": "CarTuning", "name": "x", "price": "cheap"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // WarnedAbout wants exactly one warning, so those of the previous case must go.
    warnings.clear();
    const fs::path file = root / "Car.json";
    Write(file, c.text);
    EXPECT_FALSE(zv::Assets::Load<Tuning>("Car"));
    EXPECT_TRUE(WarnedAbout(file)) << (warnings.empty() ? "no warning" : warnings[0]);
  }
}

TEST_F(AssetsTest, NamesThatLeaveTheRootReadAsNone) {
  // The content matches the requested type, so for the names whose files are written below, only
  // the name can be the reason for refusal.
  const std::string good = R"({"type": "AdIds"})";
  Write(top / "secret.json", good);
  Write(root / "sub" / "inner.json", good);
  // This file lies inside the root, yet its name is refused because it contains two dots in a row.
  Write(root / "a..b.json", good);
  Write(root / "sub\\inner.json", good);  // a legal file name on this system, still refused
  const char* names[] = {"../secret", "sub/inner", "sub\\inner", "..", "a..b", "", "/etc/passwd"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(zv::Assets::LoadJson(name, "AdIds"));
    EXPECT_FALSE(zv::Assets::FileFor(name));
  }
}

}  // namespace
