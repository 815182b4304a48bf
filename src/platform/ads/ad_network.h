// What the two offline ad networks (corvel.h, tessaro.h) share: their tuning, the notification lists
// they fire, and the names of the overlay they paint.
//
// Both networks run on the device and show honest placeholders instead of advertising. Loading takes a
// while and may fail; showing paints a panel over every screen. Everything they report arrives as a
// notification on the game thread at the start of a later frame (drained from the engine's frameBegin
// hook), never inside the call that caused it. Their timers run on real frame time, not on the scaled
// game time, so ads load and play while the game is paused. Their random draws (which loads fail) come
// from a generator of their own, so ads never disturb the engine's shared generator or a race.
//
// Overlay (in the engine's persistent scene, so it survives scene loads):
//   "Ad Overlay"                      root, UiCanvas sortingOrder 1000: paints over every screen and
//                                     takes the presses underneath
//     "Banner"                        one per shown banner: dark grey box at its position and size,
//                                     child "Text" reading "Ad — offline · 320×50" (" · Test ad")
//     "Interstitial"                  full-screen UiPanel: "Title" ("Ad — offline"), "Detail"
//                                     ("Corvel · interstitial"), "Test Label" ("Test ad", test mode
//                                     only), "Note", "Close Button" (child "Text": "CLOSE")
//     "Rewarded Video"                full-screen UiPanel: the same labels, "Count Down"
//                                     ("Reward in 5" ... "Reward earned"), "Skip Button" ("SKIP"), and
//                                     once the count-down has run out, "Close Button" ("CLOSE")
// The root goes when its last ad has gone.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {
class Engine;
class SceneObject;
}  // namespace zv

namespace zv::ads {

// Tuning of both networks. Times are seconds of real frame time.
struct Settings {
  float initSeconds = 0.5f;           // Initialize until its completion notification
  float loadSeconds = 1.0f;           // a load until its loaded / failed notification
  float failRate = 0.0f;              // 0..1: the chance that a load fails (1: every load fails)
  float interstitialSeconds = 2.0f;   // headless: an interstitial closes itself after this long
  float rewardSeconds = 5.0f;         // a rewarded video's count-down until its reward
  float skipAfterSeconds = 1.0f;      // headless: a video to be skipped is skipped after this long
  std::uint32_t seed = 0xad5eedu;     // the networks' own generator, seeded once per engine
  // Sends every earned-reward / finished notification twice, as a flaky network may. For testing
  // that the game pays one reward per video.
  bool repeatRewardNotice = false;
};

// Applies to what starts from now on. The seed is taken when the networks first run on an engine.
void SetSettings(const Settings& s);
const Settings& CurrentSettings();
void ResetSettings();

inline constexpr std::string_view kOverlayName = "Ad Overlay";
inline constexpr int kOverlaySortingOrder = 1000;
inline constexpr std::string_view kBannerName = "Banner";
inline constexpr std::string_view kInterstitialName = "Interstitial";
inline constexpr std::string_view kRewardedName = "Rewarded Video";
inline constexpr std::string_view kCloseButtonName = "Close Button";
inline constexpr std::string_view kSkipButtonName = "Skip Button";
inline constexpr std::string_view kCountDownName = "Count Down";
inline constexpr std::string_view kOfflineCaption = "Ad — offline";
inline constexpr std::string_view kTestAdCaption = "Test ad";

// The overlay root of this engine, or nullptr while no ad shows.
SceneObject* OverlayRoot(Engine& engine);

// A list of listeners; Add returns an id for Remove. A listener removed while the list is being
// notified is not called any more; one added then is called from the next notification on.
template <class... A>
class Signal {
 public:
  using Handler = std::function<void(A...)>;

  int Add(Handler h) {
    const int id = ++lastId_;
    slots_.push_back({id, std::move(h)});
    return id;
  }
  bool Remove(int id) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it)
      if (it->id == id) {
        slots_.erase(it);
        return true;
      }
    return false;
  }
  bool Contains(int id) const {
    for (const Slot& s : slots_)
      if (s.id == id) return true;
    return false;
  }
  void Clear() { slots_.clear(); }
  bool empty() const { return slots_.empty(); }
  std::size_t size() const { return slots_.size(); }

  void Emit(A... args) const {
    const std::vector<Slot> copy = slots_;  // a listener may change the list
    for (const Slot& s : copy)
      if (Contains(s.id)) s.fn(args...);
  }

 private:
  struct Slot {
    int id;
    Handler fn;
  };
  std::vector<Slot> slots_;
  int lastId_ = 0;
};

}  // namespace zv::ads
