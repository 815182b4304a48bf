/*
 * Checks which links are passed on to the system, what is recorded and logged about them, and that
 * a quit request is remembered. A table of links runs through IsOpenableLink and OpenURL while the
 * fixture catches what reaches the opener and the log. Separate tests cover running without an
 * opener and an opener that fails. The opener, the list of opened links, the quit flag and the log
 * sink are shared by the whole process, so the tests reset what they touch to keep it from
 * reaching the next one.
 */
#include "platform/engine/application.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/log/log.h"

using namespace zv;

namespace {

struct LinkCase {
  const char* name;
  // A std::string and not a char pointer, because one case holds a zero byte: its explicit length
  // of 27 covers 25 characters of address, the zero and an x. Without the length the text would
  // end at the zero and pass as an ordinary link.
  std::string link;
  bool opens;
  const char* warningNames = "";  // for a refused link, what its warning names
};

// The order of the checks shows in the expected warnings: a leading space is reported as a space,
// not as a missing scheme. Web links need a host after the two slashes, while mailto needs not
// even an address. Bytes above 0x7f pass, but 0x7f itself counts as a control character.
const LinkCase kLinks[] = {
    {"Https", "https://zorvanta.example/store", true},
    {"Http", "http://zorvanta.example/store?ref=menu#top", true},
    {"UpperCaseScheme", "HTTPS://zorvanta.example/", true},
    {"MixedCaseScheme", "MailTo:someone@example.com", true},
    {"MailtoWithoutAddress", "mailto:?subject=Zorvanta&body=https%3A%2F%2Fzorvanta.example", true},
    {"NonAsciiPath", "https://zorvanta.example/caf\xc3\xa9", true},
    {"Empty", "", false, "empty link"},
    {"File", "file:///etc/passwd", false, "scheme \"file\""},
    {"Javascript", "javascript:alert(1)", false, "scheme \"javascript\""},
    {"JavascriptUpperCase", "JAVASCRIPT:alert(1)", false, "scheme \"JAVASCRIPT\""},
    {"Data", "data:text/html,<b>hi</b>", false, "scheme \"data\""},
    {"OtherAppScheme", "market://details?id=zorvanta", false, "scheme \"market\""},
    {"SchemeThatOnlyStartsLikeHttp", "httpx://zorvanta.example", false, "scheme \"httpx\""},
    {"BarePath", "/usr/bin/xterm", false, "without a scheme"},
    {"RelativePath", "store.html", false, "without a scheme"},
    {"WindowsPath", "C:\\Windows\\system32\\cmd.exe", false, "scheme \"C\""},
    {"NoScheme", "://zorvanta.example", false, "without a scheme"},
    {"SchemeStartingWithDigit", "1http://zorvanta.example", false, "without a scheme"},
    {"HttpsWithoutHost", "https:zorvanta.example", false, "no host"},
    {"HttpsEmptyHost", "https:///etc/passwd", false, "no host"},
    {"HttpsNothingAfter", "https://", false, "no host"},
    {"Space", "https://zorvanta.example/a b", false, "space or control"},
    {"LeadingSpace", " https://zorvanta.example", false, "space or control"},
    {"Newline", "https://zorvanta.example/\n; rm -rf ~", false, "space or control"},
    {"Tab", "mailto:a@example.com\tb", false, "space or control"},
    {"Delete", "https://zorvanta.example/\x7f", false, "space or control"},
    {"NulByte", std::string("https://zorvanta.example/\0x", 27), false, "space or control"},
    {"ShellQuotesInMailto", "mailto:a@example.com?body=';reboot'", true},
};

struct LinkTest : ::testing::TestWithParam<LinkCase> {
  std::vector<std::string> warnings;
  std::vector<std::string> opened;
  void SetUp() override {
    Application::ClearOpenedLinks();
    Application::SetLinkOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    // Both callbacks capture this fixture, so TearDown must remove them before it is destroyed.
    // The line is copied because a string_view does not own its text.
    log::SetSink([this](log::Level level, std::string_view line) {
      if (level == log::Level::Warn) warnings.emplace_back(line);
    });
  }
  void TearDown() override {
    log::SetSink(nullptr);
    Application::SetLinkOpener(nullptr);
    Application::ClearOpenedLinks();
  }
};

}  // namespace

TEST_P(LinkTest, OnlyWebAndMailLinksReachTheOpener) {
  const LinkCase& c = GetParam();
  EXPECT_EQ(Application::IsOpenableLink(c.link), c.opens);
  EXPECT_EQ(Application::OpenURL(c.link), c.opens);
  if (c.opens) {
    // The link arrives exactly as given; an upper-case scheme is accepted but not rewritten.
    EXPECT_EQ(opened, std::vector<std::string>{c.link});
    EXPECT_EQ(Application::openedLinks(), std::vector<std::string>{c.link});
    EXPECT_TRUE(warnings.empty());
  } else {
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(Application::openedLinks().empty());
    // An ASSERT, since the next lines index warnings[0].
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.warningNames), std::string::npos) << warnings[0];
    // The warning names the scheme, never the rest of the link (which may hold anything).
    if (c.link.size() > 12) {
      EXPECT_EQ(warnings[0].find(c.link), std::string::npos) << warnings[0];
    }
  }
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Links, LinkTest, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

TEST(Application, HeadlessLinksAreRecordedInOrderAndARefusedOneChangesNothing) {
  Application::ClearOpenedLinks();
  // Swallows the warning that the refused link causes.
  log::SetSink([](log::Level, std::string_view) {});
  EXPECT_TRUE(Application::OpenURL("https://zorvanta.example/store"));
  EXPECT_FALSE(Application::OpenURL("file:///tmp/x"));
  EXPECT_TRUE(Application::OpenURL("mailto:?subject=Hi"));
  log::SetSink(nullptr);
  EXPECT_EQ(Application::openedLinks(),
            (std::vector<std::string>{"https://zorvanta.example/store", "mailto:?subject=Hi"}));
  Application::ClearOpenedLinks();
}

TEST(Application, ALinkTheSystemCannotOpenIsAcceptedButNotOpened) {
  Application::ClearOpenedLinks();
  Application::SetLinkOpener([](const std::string&) { return false; });  // no browser here
  EXPECT_FALSE(Application::OpenURL("https://zorvanta.example/store"));
  // The record holds accepted links, whatever the opener returns; only the result of OpenURL tells
  // that opening failed.
  EXPECT_EQ(Application::openedLinks(), std::vector<std::string>{"https://zorvanta.example/store"});
  Application::SetLinkOpener(nullptr);
  Application::ClearOpenedLinks();
}

TEST(Application, QuitIsRememberedUntilReset) {
  // The flag may still be set from an earlier test in the same process.
  Application::ResetQuit();
  EXPECT_FALSE(Application::quitRequested());
  Application::Quit();
  EXPECT_TRUE(Application::quitRequested());
  Application::ResetQuit();
  EXPECT_FALSE(Application::quitRequested());
}
