/*
 * Checks how free text is percent-encoded and then placed in a mail link that has a subject and
 * body but no recipient.
 */
#include "desktop/model/mailto_link.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/application.h"

using zv::desktop::MailtoLink;
using zv::desktop::PercentEncode;

TEST(MailtoLink, PercentEncodingKeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string text, encoded;
  };
  // Encoding works byte by byte with upper-case hex, and a space becomes %20, not a plus sign. The
  // text with a zero byte is built with its length of 8, as a plain literal would end at the zero.
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"two words", "two%20words"},
      {"a&b=c?d#e", "a%26b%3Dc%3Fd%23e"},
      {"100% + more", "100%25%20%2B%20more"},
      {"line one\nline two\r\n", "line%20one%0Aline%20two%0D%0A"},
      {"https://zorvanta.example/store", "https%3A%2F%2Fzorvanta.example%2Fstore"},
      {"caf\xc3\xa9 \xf0\x9f\x8f\x81", "caf%C3%A9%20%F0%9F%8F%81"},  // each UTF-8 byte on its own
      {"'\"<>;|`$()\\", "%27%22%3C%3E%3B%7C%60%24%28%29%5C"},
      {std::string("nul\0byte", 8), "nul%00byte"},
      {"\x7f\xff", "%7F%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.text), c.encoded) << c.text;
}

TEST(MailtoLink, SubjectAndBodyGoIntoTheQueryOfAnAddresslessMailLink) {
  struct Case {
    const char* subject;
    const char* body;
    const char* link;
  };
  // Separators inside the text are encoded, so "x=1&subject=evil" stays within the body and adds
  // no second subject. Empty texts keep their field names.
  const Case cases[] = {
      {"Zorvanta", "https://zorvanta.example/store",
       "mailto:?subject=Zorvanta&body=https%3A%2F%2Fzorvanta.example%2Fstore"},
      {"", "", "mailto:?subject=&body="},
      {"Hi & bye", "x=1&subject=evil", "mailto:?subject=Hi%20%26%20bye&body=x%3D1%26subject%3Devil"},
      {"Race?", "first\nsecond", "mailto:?subject=Race%3F&body=first%0Asecond"},
  };
  for (const Case& c : cases) {
    const std::string link = MailtoLink(c.subject, c.body);
    EXPECT_EQ(link, c.link);
    // Whatever the text holds, the link is one the application opens.
    EXPECT_TRUE(zv::Application::IsOpenableLink(link)) << link;
  }
}
