/*
 * Holds the play function registered at startup and runs it for the play command, once a display
 * and that function are both known to be there.
 */
#include <cstdlib>
#include <ostream>

#include "app/commands.h"

namespace zv {

namespace {
// Null until SetPlayFunction runs; CheckPlayCommand turns that into exit code 2, so RunPlayCommand
// never calls through null.
PlayFn g_play = nullptr;
}

void SetPlayFunction(PlayFn fn) { g_play = fn; }

int CheckPlayCommand(std::ostream& err) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  const bool hasDisplay = (display && *display) || (wayland && *wayland);
  if (!hasDisplay || !g_play) {
    err << "zorvanta: " << (hasDisplay ? "this build has no window layer" : "no display to open a window on")
        << ".\n"
           "  Headless commands work anywhere:\n"
           "    zorvanta race --type race --level 0 --car 0     one race on autopilot\n"
           "    zorvanta prefs dump                             the saved progress\n"
           "  (zorvanta --help lists them all)\n";
    return 2;
  }
  return 0;
}

int RunPlayCommand(const std::filesystem::path& dataDir, const PlayOptions& options, std::ostream& /*out*/,
                   std::ostream& err) {
  if (const int code = CheckPlayCommand(err); code != 0) return code;
  return g_play(dataDir, options);
}

}  // namespace zv
