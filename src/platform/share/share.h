// The phone's share facility: a plain-text send request with a subject line and a text, handed to
// whatever the platform offers (on a phone its share sheet; on the desktop a mail link and the
// clipboard). The game does not learn whether anything was sent.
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
  using Sender = std::function<void(const std::string& subject, const std::string& text)>;

  // Logs the request and passes it to the installed sender, or records it when there is none.
  // Empty fields are sent as they are.
  static void SendText(const std::string& subject, const std::string& text);
  // Installs the platform's sender; nullptr goes back to recording.
  static void SetSender(Sender sender);
  static bool hasSender();

  // Requests recorded while no sender was installed, oldest first.
  static const std::vector<Request>& sent();
  static void ClearRecord();
};

}  // namespace zv
