// The share button's component: asks the phone's share facility to send a plain-text message (the
// game's title as subject, its store-page link as text) through whatever app the player picks.
#pragma once

#include <string>

#include "core/store_link.h"
#include "platform/engine/scene.h"

namespace zv {

class ShareApp : public Component {
  ZV_COMPONENT(ShareApp)
 public:
  std::string subject = "Zorvanta";
  std::string body = kStorePageLink;

  // Bound to the share button. Every press sends one request, an empty body included. Returns whether
  // the phone could take it (false: nothing to share with here); the game does not learn whether the
  // player shared anything.
  bool shareText();
};

}  // namespace zv
