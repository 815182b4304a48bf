// The GRAPHICS setting is a setting of the window: a run that opens a window keeps it in the data
// directory's window.db, beside the saves and never among them; a headless run neither reads nor writes
// that file. A stored value that is no choice is logged and AUTO used.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/graphics_settings.h"
#include "../support/temp_dir.h"

using namespace zv;
using Choice = GraphicsSettings::Choice;

namespace {

GameApp::Options Windowed(const std::filesystem::path& dir) {
  GameApp::Options o{.dataDir = dir, .seed = 3u};
  o.windowSettings = true;
  return o;
}

struct WindowSettingsTest : ::testing::Test {
  zv::test::TempDir dir{"zv-window-settings"};
  void SetUp() override { GraphicsSettings::Reset(); }
  void TearDown() override {
    GraphicsSettings::Reset();
    log::SetSink(nullptr);
  }
};

}  // namespace

TEST_F(WindowSettingsTest, EachChoiceOutlivesARestartOutsideTheSavedProgress) {
  for (Choice c : {Choice::High, Choice::Low, Choice::Auto}) {
    {
      GameApp app(Windowed(dir.path));
      EXPECT_FALSE(GraphicsSettings::Set(7)) << "no such choice";
      GraphicsSettings::Set(static_cast<int>(c));
    }
    GraphicsSettings::Reset();  // a new process starts on AUTO ...
    GameApp app(Windowed(dir.path));
    EXPECT_EQ(GraphicsSettings::Current(), c) << "... and takes the saved " << GraphicsSettings::Name(c);
    for (const auto& [key, value] : app.store().All()) EXPECT_EQ(key.find("Graphics"), std::string::npos) << key;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path / GraphicsSettings::kFileName));
}

TEST_F(WindowSettingsTest, AHeadlessRunLeavesTheWindowsSettingsAlone) {
  {
    GameApp app(Windowed(dir.path));
    GraphicsSettings::Set(Choice::High);
  }
  GraphicsSettings::Reset();
  std::filesystem::remove(dir.path / GraphicsSettings::kFileName);
  {
    GameApp app(GameApp::Options{.dataDir = dir.path, .seed = 3u});
    EXPECT_EQ(GraphicsSettings::Current(), Choice::Auto);
    GraphicsSettings::Set(Choice::Low);  // lasts the run
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path / GraphicsSettings::kFileName));
}

TEST_F(WindowSettingsTest, AStoredValueThatIsNoChoiceIsLoggedAndAutoUsed) {
  for (int bad : {3, -1, 1000}) {
    {
      auto store = PrefsStore::Open(dir.path / GraphicsSettings::kFileName);
      store->SetInt(GraphicsSettings::kKey, bad);
    }
    GraphicsSettings::Reset();
    GraphicsSettings::Set(Choice::High);  // whatever the run held before
    std::vector<std::string> warnings;
    log::SetSink([&](log::Level level, std::string_view line) {
      if (level == log::Level::Warn) warnings.emplace_back(line);
    });
    GameApp app(Windowed(dir.path));
    log::SetSink(nullptr);
    EXPECT_EQ(GraphicsSettings::Current(), Choice::Auto) << bad;
    bool named = false;
    for (const std::string& w : warnings) named = named || w.find("quality " + std::to_string(bad)) != std::string::npos;
    EXPECT_TRUE(named) << "the warning names the stored value " << bad;
  }
}
