/*
 * Checks that the control scheme and the hints shown survive a restart through a PrefsStore file,
 * and last in memory without one. A test owns the store and lends it to VehicleSettings by raw
 * pointer. Restart plays the end of one run and the start of the next, so what is read afterwards
 * can only have come from the file.
 */
#include "platform/vehicle/vehicle_settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/vehicle.h"
#include "../../support/temp_dir.h"

using namespace zv;

namespace {

struct VehicleSettingsTest : ::testing::Test {
  zv::test::TempDir dir{"zv-vehicle-settings"};
  void SetUp() override { VehicleSettings::Reset(); }
  void TearDown() override { VehicleSettings::Reset(); }
  // A new run of the game: fresh run state, the settings file opened again.
  std::unique_ptr<PrefsStore> Restart(std::unique_ptr<PrefsStore> old) {
    // Detached first, because the store it points to is destroyed next.
    VehicleSettings::Use(nullptr);
    old.reset();  // flushes
    // Wipes the values in memory, so a setting that was never saved cannot pass as restored.
    VehicleSettings::Reset();
    auto store = PrefsStore::Open(dir.path / VehicleSettings::kFileName);
    VehicleSettings::Use(store.get());
    return store;
  }
};

}  // namespace

TEST_F(VehicleSettingsTest, TheSchemeAndTheHintsShownOutliveARestart) {
  auto store = PrefsStore::Open(dir.path / VehicleSettings::kFileName);
  VehicleSettings::Use(store.get());
  EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::SteeringWheel) << "nothing saved yet";
  MobileControlScheme::Set(2);
  MobileControlScheme::Set(9);  // not a scheme: neither taken nor saved
  VehicleSettings::MarkHintShown(2);
  store = Restart(std::move(store));
  EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::Tilt);
  EXPECT_TRUE(VehicleSettings::HintShown(2));
  EXPECT_FALSE(VehicleSettings::HintShown(0));
  EXPECT_FALSE(VehicleSettings::HintShown(1));
  MobileControlScheme::Set(1);
  store = Restart(std::move(store));
  EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::TouchButtons);
}

TEST_F(VehicleSettingsTest, ASavedSchemeThatIsNoSchemeLeavesTheWheel) {
  {
    // Writes the number straight to the store, past the check in Set. The block's end closes the
    // store before it is opened again.
    auto store = PrefsStore::Open(dir.path / VehicleSettings::kFileName);
    store->SetInt(VehicleSettings::kSchemeKey, 7);
  }
  log::SetEchoToStderr(false);
  auto store = PrefsStore::Open(dir.path / VehicleSettings::kFileName);
  VehicleSettings::Use(store.get());
  log::SetEchoToStderr(true);
  EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::SteeringWheel);
  // The local store dies before TearDown runs, so it is detached here.
  VehicleSettings::Use(nullptr);
}

// No store is attached after SetUp's reset.
TEST_F(VehicleSettingsTest, WithoutAStoreTheyLastTheRun) {
  MobileControlScheme::Set(1);
  VehicleSettings::MarkHintShown(1);
  EXPECT_EQ(MobileControlScheme::Current(), MobileControlScheme::TouchButtons);
  EXPECT_TRUE(VehicleSettings::HintShown(1));
  EXPECT_FALSE(VehicleSettings::HintShown(0));
}
