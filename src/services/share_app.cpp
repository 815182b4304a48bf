/*
 * Hands the component's current subject and body to the platform unchecked and returns its answer.
 */
#include "services/share_app.h"

#include "platform/share/share.h"

namespace zv {

bool ShareApp::shareText() { return Share::SendText(subject, body); }

}  // namespace zv
