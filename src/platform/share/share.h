// The phone's share facility: a plain-text send request with a subject line and a text, handed to
// whatever the platform offers (on a phone its share sheet; on the desktop a mail link and the
// clipboard). The game learns whether the platform could take the request, not whether anything was sent.
//
//   zv::Share::SendText("Zorvanta", "https://...");
//
// Headless (no sender installed) every request is only recorded, so tests can read it back.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zv {

struct Share {
  struct Request {
    std::string subject;
    std::string text;
    bool operator==(const Request&) const = default;
  };
  // Returns whether the platform could take the request (false: nothing to share with here).
  using Sender = std::function<bool(const std::string& subject, const std::string& text)>;

  // Logs the request and passes it to the installed sender, or records it when there is none.
  // Empty fields are sent as they are. Returns whether the request was taken (a recorded one is).
  static bool SendText(const std::string& subject, const std::string& text);
  // Installs the platform's sender; nullptr goes back to recording.
  static void SetSender(Sender sender);
  static bool hasSender();

  // Requests recorded while no sender was installed, oldest first.
  static const std::vector<Request>& sent();
  static void ClearRecord();
};

}  // namespace zv
