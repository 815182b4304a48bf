// Inside the offline ad networks: one runtime per engine that queues their notifications, ticks their
// timers on real frame time, draws from their own generator and paints their overlay. Not for game code.
//
// The runtime belongs to the engine's frameBegin hook that drives it, so it goes with its engine; ad
// objects and listeners hold it weakly. Each frame, at its very start: first every timer advances by the
// real frame time (loads finish, count-downs tick, headless ads close), then every notification posted
// before that moment is delivered, in posting order. Notifications posted while delivering wait for the
// next frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/ads/ad_script.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace zv::ads::corvel::detail {
struct NetworkState;
}
namespace zv::ads::tessaro::detail {
struct NetworkState;
}

namespace zv::ads::detail {

// How a full-screen ad ends.
enum class ShowEnd { Finished, Skipped, Vanished };
enum class ShowKind { Interstitial, Rewarded };

struct ShowSpec {
  ShowKind kind = ShowKind::Interstitial;
  std::string detail;      // second line, e.g. "Corvel · interstitial"
  bool testMode = false;   // adds "Test ad"
  // Headless only: how a rewarded video ends (Finish or Skip; Fail never gets this far).
  VideoOutcome headless = VideoOutcome::Finish;
  std::function<void()> onClick;            // a press on the ad itself (not its controls); may be empty
  std::function<void(ShowEnd)> onEnd;       // once, when the ad has gone from the screen
};

class Runtime : public std::enable_shared_from_this<Runtime> {
 public:
  // The runtime of this engine, created (and hooked into its frames) on first use. That first use must
  // not come from inside another frameBegin hook (the hook list must not grow while it runs).
  static Runtime& Of(Engine& engine);
  static Runtime& Current() { return Of(Engine::Current()); }

  explicit Runtime(Engine& engine);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Engine& engine() const { return engine_; }

  // Delivers `notice` at the start of the next frame.
  void Post(std::function<void()> notice);
  // Calls `tick` with the real time of each frame from the next one on, until it returns false.
  void AddTask(std::function<bool(float)> tick);
  // One draw of the networks' generator: true with chance `rate`.
  bool Fails(float rate);

  // --- overlay ---
  SceneObject* overlayRoot() const;
  // A child of the overlay root (created when needed).
  SceneObject* NewView(std::string name);
  // Removes a view; the root goes with its last one.
  void RemoveView(Ref<SceneObject>& view);
  // A full-screen ad, painted now; it ends by its controls or, headless, by itself.
  void StartShow(ShowSpec spec);

  // The networks' own states.
  std::shared_ptr<corvel::detail::NetworkState> corvel;
  std::shared_ptr<tessaro::detail::NetworkState> tessaro;

 private:
  void BeginFrame(float dt);

  Engine& engine_;
  std::vector<std::function<void()>> notices_;
  std::vector<std::function<bool(float)>> tasks_;
  std::mt19937 rng_;
  Ref<SceneObject> root_;
};

// Small widget helpers for the overlay.
TextLabel* AddText(SceneObject* parent, std::string name, const UiRect& rect, std::string text, float size,
                   Color color = Color::White());
Button* AddButton(SceneObject* parent, std::string name, const UiRect& rect, std::string caption);

}  // namespace zv::ads::detail
