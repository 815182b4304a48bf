/*
 * Checks where Share sends a text request: to the installed sender if there is one, otherwise into
 * a record read back through sent(). Sender, record and log sink outlive a single test, so the
 * fixture resets them on both sides of it and collects log lines in between.
 */
#include "platform/share/share.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/log/log.h"

using namespace zv;

namespace {

struct ShareTest : ::testing::Test {
  std::vector<std::string> logLines;
  void SetUp() override {
    Share::SetSender(nullptr);
    Share::ClearRecord();
    log::SetSink([this](log::Level, std::string_view line) { logLines.emplace_back(line); });
  }
  void TearDown() override {
    // The sink lambda captures this fixture, so it must be gone before the fixture is destroyed.
    log::SetSink(nullptr);
    Share::SetSender(nullptr);
    Share::ClearRecord();
  }
};

}  // namespace

TEST_F(ShareTest, HeadlessRequestsAreRecordedAndLogged) {
  EXPECT_FALSE(Share::hasSender());
  Share::SendText("Zorvanta", "https://zorvanta.example/store");
  Share::SendText("", "");
  EXPECT_EQ(Share::sent(), (std::vector<Share::Request>{{"Zorvanta", "https://zorvanta.example/store"}, {"", ""}}));
  // ASSERT stops the test here on a wrong count, since logLines[0] below needs an element. The
  // empty request counts too, giving two lines.
  ASSERT_EQ(logLines.size(), 2u);
  EXPECT_NE(logLines[0].find("Zorvanta"), std::string::npos) << logLines[0];
  Share::ClearRecord();
  EXPECT_TRUE(Share::sent().empty());
}

TEST_F(ShareTest, AnInstalledSenderTakesTheRequestsUntilUninstalled) {
  std::vector<Share::Request> got;
  Share::SetSender([&](const std::string& s, const std::string& t) {
    got.push_back({s, t});
    return true;
  });
  EXPECT_TRUE(Share::hasSender());
  EXPECT_TRUE(Share::SendText("Subject", "line one\nline two"));
  EXPECT_EQ(got, (std::vector<Share::Request>{{"Subject", "line one\nline two"}}));
  EXPECT_TRUE(Share::sent().empty()) << "a request handed to the platform is not also recorded";

  Share::SetSender(nullptr);
  Share::SendText("After", "x");
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(Share::sent(), (std::vector<Share::Request>{{"After", "x"}}));
}

TEST_F(ShareTest, ASenderMayUninstallItselfWhileItRuns) {
  int calls = 0;
  std::string seen;
  Share::SetSender([&](const std::string& s, const std::string&) {
    ++calls;
    Share::SetSender(nullptr);
    seen = s;  // still running after its own std::function was replaced
    return true;
  });
  // "once" reaches the sender, which removes itself; "twice" then finds none and is recorded, so
  // calls stays at 1.
  Share::SendText("once", "");
  Share::SendText("twice", "");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, "once");
  EXPECT_EQ(Share::sent(), (std::vector<Share::Request>{{"twice", ""}}));
}

TEST_F(ShareTest, APlatformWithNothingToShareWithSaysSo) {
  // A sender's false comes back from SendText, and the refused request is logged but not recorded.
  Share::SetSender([](const std::string&, const std::string&) { return false; });
  EXPECT_FALSE(Share::SendText("Zorvanta", "https://zorvanta.example/store"));
  EXPECT_TRUE(Share::sent().empty());
  EXPECT_NE(logLines.back().find("could not"), std::string::npos) << logLines.back();
}
