/*
 * Hands the component's subject and body unchanged to the platform's share call.
 */
#include "services/share_app.h"

#include "platform/share/share.h"

namespace zv {

void ShareApp::shareText() { Share::SendText(subject, body); }

}  // namespace zv
