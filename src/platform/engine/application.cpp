#include "platform/engine/application.h"

#include "platform/log/log.h"

namespace zv {

namespace {
struct AppState {
  bool quit = false;
  std::function<bool(const std::string&)> opener;
  std::vector<std::string> links;
  std::vector<std::string> failures;
};
AppState& State() {
  static AppState s;
  return s;
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The scheme of a link ("HTTPS" from "HTTPS://..."), as written; empty when the link does not start
// with one (a bare path, "://x", "1http:...").
std::string_view SchemeOf(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsAsciiAlpha(url[0])) return {};
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = url[i];
    if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return url.substr(0, colon);
}

bool EqualsLower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (Lower(s[i]) != lower[i]) return false;
  return true;
}

// Why a link is refused; empty when it may be opened.
std::string RefusalOf(std::string_view url) {
  if (url.empty()) return "an empty link";
  const std::string_view scheme = SchemeOf(url);
  // What the warning calls the link: its scheme only (the rest may be long or unprintable).
  const std::string named = scheme.empty() ? std::string("a link without a scheme")
                                           : "a link with scheme \"" + std::string(scheme) + "\"";
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return named + " (it holds a space or control character)";
  }
  if (scheme.empty()) return named;
  const std::string_view rest = url.substr(scheme.size() + 1);
  if (EqualsLower(scheme, "http") || EqualsLower(scheme, "https")) {
    // A web link needs a host: "https://" followed by something other than the path.
    if (rest.size() < 3 || rest.substr(0, 2) != "//" || rest[2] == '/' || rest[2] == '?' || rest[2] == '#')
      return named + " (no host)";
    return {};
  }
  if (EqualsLower(scheme, "mailto")) return {};  // "mailto:?subject=..." lets the player pick the address
  return named;
}
}  // namespace

void Application::Quit() {
  log::Info("application: quit requested");
  State().quit = true;
}
bool Application::quitRequested() { return State().quit; }
void Application::ResetQuit() { State().quit = false; }

bool Application::IsOpenableLink(std::string_view url) { return RefusalOf(url).empty(); }

bool Application::OpenURL(const std::string& url) {
  if (const std::string why = RefusalOf(url); !why.empty()) {
    log::Warn("application: refused to open ", why, "; only http, https and mailto links are opened");
    return false;
  }
  log::Info("application: open link ", url);
  State().links.push_back(url);
  if (State().opener) {
    const auto opener = State().opener;  // a copy: the opener may replace itself while it runs
    return opener(url);
  }
  return true;
}
void Application::SetLinkOpener(std::function<bool(const std::string&)> opener) { State().opener = std::move(opener); }
void Application::ReportLinkFailure(const std::string& url) {
  log::Warn("application: the system could not open a ", url.rfind("mailto:", 0) == 0 ? "mail" : "web", " link");
  State().failures.push_back(url);
}
std::vector<std::string> Application::TakeLinkFailures() {
  std::vector<std::string> out;
  out.swap(State().failures);
  return out;
}
const std::vector<std::string>& Application::openedLinks() { return State().links; }
void Application::ClearOpenedLinks() {
  State().links.clear();
  State().failures.clear();
}

}  // namespace zv
