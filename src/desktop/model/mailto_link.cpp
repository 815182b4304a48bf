/*
 * Builds a mail link by percent-encoding each field separately, so an '&' or '=' in the text
 * cannot end a field early.
 */
#include "desktop/model/mailto_link.h"

namespace zv::desktop {

namespace {
bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
}  // namespace

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could give a negative index
    // into kHex. 0xC3 becomes %C3.
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    }
  }
  return out;
}

std::string MailtoLink(std::string_view subject, std::string_view body) {
  return "mailto:?subject=" + PercentEncode(subject) + "&body=" + PercentEncode(body);
}

}  // namespace zv::desktop
