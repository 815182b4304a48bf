// The desktop's link opener: hands a link to the system's handler and, when the handler finds nothing
// to open it with, tells the game (Application::ReportLinkFailure) on its next frame.
//
// On Linux the handler is xdg-open, started directly with the link as its one argument (no shell) and
// waited for on a thread of its own, so a browser that keeps it running never holds up a frame; its
// failure comes back as an SDL event, which wakes an idle window. Elsewhere (the browser build) SDL
// opens the link and says at once whether it could.
#pragma once

#include <string>

union SDL_Event;

namespace zv::desktop {

// Needs SDL's events initialised. Returns false when no handler could be started at all.
bool OpenLinkWithSystem(const std::string& url);
// In the window's event loop: true (and the game told) for the opener's own event.
bool HandleLinkOpenerEvent(const SDL_Event& e);

}  // namespace zv::desktop
