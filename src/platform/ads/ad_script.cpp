/*
 * Holds the script for unattended ads: taking the outcome resets it to Finish, so a scripted skip
 * or failure affects one video, while peeking leaves it.
 */
#include "platform/ads/ad_script.h"

namespace zv::ads {

namespace {
VideoOutcome g_next = VideoOutcome::Finish;
bool g_autoResolve = true;
}  // namespace

void SetNextVideoOutcome(VideoOutcome outcome) { g_next = outcome; }
VideoOutcome PeekNextVideoOutcome() { return g_next; }
VideoOutcome TakeNextVideoOutcome() {
  const VideoOutcome o = g_next;
  g_next = VideoOutcome::Finish;
  return o;
}
void SetAutoResolve(bool on) { g_autoResolve = on; }
bool AutoResolve() { return g_autoResolve; }

}  // namespace zv::ads
