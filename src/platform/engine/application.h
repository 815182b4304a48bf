// The application around the game: quitting and opening links. Headless runs record the requests; the
// desktop layer installs the real link opener and ends its loop when a quit was asked for.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zv {

struct Application {
  static void Quit();
  static bool quitRequested();
  static void ResetQuit();
  // Opens a link with the system's handler (the desktop's); headless, the link is only recorded.
  static void OpenURL(const std::string& url);
  static void SetLinkOpener(std::function<void(const std::string&)> opener);
  static const std::vector<std::string>& openedLinks();
};

}  // namespace zv
