// The desktop's share facility: a share request opens a new mail message in the player's mail program
// (a mailto link with the subject and text, opened through Application::OpenURL) and puts the text on
// the clipboard, for pasting anywhere else.
#pragma once

namespace zv {

// Installs the desktop's sender behind Share::SendText; needs SDL's video initialised (the window).
void InstallDesktopShareBridge();
// Back to recording share requests (before SDL shuts down).
void UninstallDesktopShareBridge();

}  // namespace zv
