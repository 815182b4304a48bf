/*
 * Starts the system's link handler and reports trouble in two ways: OpenLinkWithSystem returns
 * false when nothing could be started, and a later failure travels as an SDL event whose
 * heap-allocated string HandleLinkOpenerEvent passes on and frees. Both ends share the one type
 * from EventType.
 */
#ifdef ZV_HAVE_DESKTOP
#include "desktop/link_opener.h"

#include <SDL.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;
#endif

#include "platform/engine/application.h"
#include "platform/log/log.h"

namespace zv::desktop {

namespace {

Uint32 EventType() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

}  // namespace

bool OpenLinkWithSystem(const std::string& url) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Taken before the thread exists, so the type is registered on the calling thread.
  const Uint32 type = EventType();
  std::string arg = url;
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  if (const int err = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ); err != 0) {
    log::Warn("desktop: cannot start xdg-open to open a link: ", std::strerror(err));
    return false;
  }
  std::thread([pid, url, type] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    // SDL_RegisterEvents gives -1 when no event numbers are left, so there is nothing to post.
    if (type == static_cast<Uint32>(-1)) return;
    SDL_Event e{};
    e.type = type;
    e.user.data1 = new std::string(url);
    // A filtered or refused event reaches no handler, so the string is freed here.
    if (SDL_PushEvent(&e) != 1) delete static_cast<std::string*>(e.user.data1);
  }).detach();
  return true;
#else
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  log::Warn("desktop: cannot open a link: ", SDL_GetError());
  return false;
#endif
}

bool HandleLinkOpenerEvent(const SDL_Event& e) {
  if (e.type != EventType() || EventType() == static_cast<Uint32>(-1)) return false;
  auto* url = static_cast<std::string*>(e.user.data1);
  if (url) Application::ReportLinkFailure(*url);
  delete url;
  return true;
}

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
