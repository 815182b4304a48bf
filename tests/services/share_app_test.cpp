/*
 * Checks that pressing the share button hands its subject and body unchanged to Share, which
 * records each request. The fixture loads a scene with one such component, and the tests compare
 * the recorded list.
 */
#include "services/share_app.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/store_link.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/share/share.h"
#include "../race/car_fixtures.h"

using namespace zv;
using zv::testing::LoadNow;

namespace {

struct ShareAppTest : ::testing::Test {
  Engine engine;
  ShareApp* share = nullptr;
  void SetUp() override {
    // The sender and the record are shared by the whole process, so requests from an earlier test
    // would otherwise turn up in sent().
    Share::SetSender(nullptr);
    Share::ClearRecord();
    log::SetSink([](log::Level, std::string_view) {});
    LoadNow(engine, [this](Scene& s) { share = s.CreateObject("Share Button")->AddComponent<ShareApp>(); });
  }
  void TearDown() override {
    // The sink set above is global too, so it is taken out again for the tests that follow.
    log::SetSink(nullptr);
    Share::ClearRecord();
  }
};

}  // namespace

TEST_F(ShareAppTest, ANewComponentSharesTheTitleAndTheStoreLinkOnEveryPress) {
  EXPECT_EQ(share->subject, "Zorvanta");
  EXPECT_EQ(share->body, kStorePageLink);
  // The store link is one the game itself would open.
  EXPECT_TRUE(Application::IsOpenableLink(kStorePageLink));

  share->shareText();
  share->shareText();
  // Two presses give two equal entries, so repeats are not merged.
  const Share::Request expected{"Zorvanta", kStorePageLink};
  EXPECT_EQ(Share::sent(), (std::vector<Share::Request>{expected, expected}));
}

TEST_F(ShareAppTest, AuthoredFieldsAreSentAsTheyStandAnEmptyBodyIncluded) {
  share->subject = "Race me";
  share->body = "";
  share->shareText();
  share->subject = "";
  share->body = "Beat 1:02.5 on the dunes & tell me \xf0\x9f\x8f\x81";
  share->shareText();
  EXPECT_EQ(Share::sent(), (std::vector<Share::Request>{{"Race me", ""},
                                                        {"", "Beat 1:02.5 on the dunes & tell me \xf0\x9f\x8f\x81"}}));
}
