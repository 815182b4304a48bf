#ifdef ZV_HAVE_DESKTOP
#include "desktop/share_bridge.h"

#include <SDL.h>

#include <string>

#include "desktop/model/mailto_link.h"
#include "platform/engine/application.h"
#include "platform/log/log.h"
#include "platform/share/share.h"

namespace zv {

namespace {
// Taken when a mail program opened; the text goes on the clipboard either way.
bool SendByMail(const std::string& subject, const std::string& text) {
  const bool mailed = Application::OpenURL(desktop::MailtoLink(subject, text));
  // An empty text would only wipe what the player had on the clipboard.
  if (text.empty()) return mailed;
  if (SDL_SetClipboardText(text.c_str()) != 0)
    log::Warn("desktop: cannot put the shared text on the clipboard: ", SDL_GetError());
  else
    log::Info("desktop: shared text is on the clipboard");
  return mailed;
}
}  // namespace

void InstallDesktopShareBridge() { Share::SetSender(SendByMail); }
void UninstallDesktopShareBridge() { Share::SetSender(nullptr); }

}  // namespace zv
#endif  // ZV_HAVE_DESKTOP
