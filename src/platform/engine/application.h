// The application around the game: quitting and opening links. Headless runs record the requests; the
// desktop layer installs the real link opener and ends its loop when a quit was asked for.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct Application {
  static void Quit();
  static bool quitRequested();
  static void ResetQuit();
  // Opens a link with the system's handler (the desktop's); headless, the link is only recorded.
  // Only web links (http, https) and mail links (mailto) are opened, the scheme in any case; anything
  // else (an empty link, a space or control character anywhere, a bare path, file:, javascript:, ...)
  // is refused with a warning on the log, and neither recorded nor passed on. Returns whether the link
  // was opened: accepted, and taken by the opener (which says false when the system has nothing to open
  // it with). The link goes to the opener as one argument, never through a shell.
  static bool OpenURL(const std::string& url);
  // Whether OpenURL would accept this link.
  static bool IsOpenableLink(std::string_view url);
  // The opener returns whether it could open the link.
  static void SetLinkOpener(std::function<bool(const std::string&)> opener);
  // The opener's word, later, that the system could not open a link after all (its handler found
  // nothing to open it with); game thread. The game takes these with TakeLinkFailures.
  static void ReportLinkFailure(const std::string& url);
  static std::vector<std::string> TakeLinkFailures();
  // Links accepted so far (opened or not), oldest first.
  static const std::vector<std::string>& openedLinks();
  static void ClearOpenedLinks();
};

}  // namespace zv
