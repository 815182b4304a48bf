#include "platform/share/share.h"

#include <utility>

#include "platform/log/log.h"

namespace zv {

namespace {
struct ShareState {
  Share::Sender sender;
  std::vector<Share::Request> sent;
};
ShareState& State() {
  static ShareState s;
  return s;
}
}  // namespace

bool Share::SendText(const std::string& subject, const std::string& text) {
  ShareState& s = State();
  log::Info("share: send text, subject \"", subject, "\", ", text.size(), " bytes of text");
  if (s.sender) {
    // A copy, so that a sender that uninstalls itself while it runs stays alive until it returns.
    const Sender sender = s.sender;
    if (sender(subject, text)) return true;
    log::Warn("share: the platform could not take the request");
    return false;
  }
  s.sent.push_back({subject, text});
  return true;
}

void Share::SetSender(Sender sender) { State().sender = std::move(sender); }
bool Share::hasSender() { return static_cast<bool>(State().sender); }
const std::vector<Share::Request>& Share::sent() { return State().sent; }
void Share::ClearRecord() { State().sent.clear(); }

}  // namespace zv
