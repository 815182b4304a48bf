// The mail link behind the desktop's share: "mailto:?subject=...&body=..." with no address, so that the
// player's mail program opens a new message and the player picks whom it goes to.
#pragma once

#include <string>
#include <string_view>

namespace zv::desktop {

// Percent-encodes text for a link's query: the unreserved characters A-Z a-z 0-9 - . _ ~ stay as they
// are, every other byte (spaces, reserved characters, line breaks, each byte of a UTF-8 sequence) becomes
// %XX with upper-case hex digits.
std::string PercentEncode(std::string_view text);

// "mailto:?subject=" + encoded subject + "&body=" + encoded body. Empty fields stay in, empty.
std::string MailtoLink(std::string_view subject, std::string_view body);

}  // namespace zv::desktop
