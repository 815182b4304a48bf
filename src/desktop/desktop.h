// The desktop layer's entry: plays the game in a window. The window module exports it to the binary
// (window_entry.cpp, app/window_module.h), so `zorvanta` without a command lands here when a display is available.
//
// Environment variables for scripts (tools/screenshot.sh):
//   ZV_SCREENSHOT=/path/file.png   write one picture of the window, then quit with 0
//   ZV_SCREENSHOT_AFTER=seconds    when to take it, in seconds of unscaled game time (default 3); while
//                                  a screenshot is pending every frame advances exactly 1/60 s, so the
//                                  picture does not depend on how fast the machine renders
//   ZV_AUTOCLICK="a;b@t;..."       press buttons by object path at given times (model/autoclick.h)
//   ZV_WINDOW_SIZE=1920x1080       the window's size at start (default 1280x720; it stays resizable)
//   ZV_GLES=1                      render through an OpenGL ES 3.0 context (checks the ES subset)
//   ZV_RENDER_CHECK=1              start in a scene of test shapes and widgets instead of the game
//   ZV_RENDER_SCALE=0.6            draw the 3D view at this fraction of the window's pixels (default 0.6
//                                  on a software renderer, else 1)
#pragma once

#include <filesystem>
#include <memory>

#include "app/commands.h"
#include "platform/engine/engine.h"

namespace zv {

// Opens the game in a window and runs it until the window closes; the process's exit code.
int RunDesktop(const std::filesystem::path& dataDir, const PlayOptions& options = {});

// The same game one frame at a time, for a loop that is not ours: the browser calls Step from its
// animation frames. RunDesktop is Open, Step until false, Close.
class DesktopGame {
 public:
  // Reads the variables above, opens the window and the game and loads the first scene. nullptr when
  // that fails (the reason on stderr, `exitCode` set).
  static std::unique_ptr<DesktopGame> Open(const std::filesystem::path& dataDir, int& exitCode,
                                           const PlayOptions& options = {});
  ~DesktopGame();
  DesktopGame(const DesktopGame&) = delete;
  DesktopGame& operator=(const DesktopGame&) = delete;

  bool Step();   // one frame; false once the game has ended (the window closed, the game quit)
  int Close();   // after the last Step: the exit code; the progress is flushed
  void Flush();  // saved progress and analytics to disk now (focus loss, the page hidden)
  // Frames paced by the caller (the browser's animation frames) rather than by a short sleep.
  void SetVsync(bool on);
  // The fraction of the window's pixels the 3D view is drawn at (ZV_RENDER_SCALE's setting, later).
  void SetRenderScale(float fraction);
  Engine& engine();
  Vec2 pointScale() const;  // drawable pixels per window point

 private:
  DesktopGame();
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zv
