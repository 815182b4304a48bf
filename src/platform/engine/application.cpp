#include "platform/engine/application.h"

#include "platform/log/log.h"

namespace zv {

namespace {
struct AppState {
  bool quit = false;
  std::function<void(const std::string&)> opener;
  std::vector<std::string> links;
};
AppState& State() {
  static AppState s;
  return s;
}
}  // namespace

void Application::Quit() {
  log::Info("application: quit requested");
  State().quit = true;
}
bool Application::quitRequested() { return State().quit; }
void Application::ResetQuit() { State().quit = false; }

void Application::OpenURL(const std::string& url) {
  log::Info("application: open link ", url);
  State().links.push_back(url);
  if (State().opener) State().opener(url);
}
void Application::SetLinkOpener(std::function<void(const std::string&)> opener) { State().opener = std::move(opener); }
const std::vector<std::string>& Application::openedLinks() { return State().links; }

}  // namespace zv
