// The Corvel ad network's client: banners, interstitials and rewarded videos, offline and on the device
// (see ad_network.h for what both networks share: timing, notifications, overlay).
//
//   corvel::Initialize(appId, [](const corvel::InitializationStatus&) {});
//   auto ad = corvel::InterstitialAd::Create(unitId);
//   ad->OnAdLoaded.Add([] { ... });          // notifications arrive on a later frame
//   ad->LoadAd(corvel::AdRequest{});
//   if (ad->IsLoaded()) ad->Show();
//
// Ads are made with Create and shared. The network keeps an ad alive while it loads or shows, and a
// banner until it is destroyed: a banner whose last handle is dropped stays on screen. A load fails when
// the ad unit is empty or, at the configured rate, by chance. Ad units that are the published test
// identifiers below show "Test ad" on their placeholder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ads/ad_network.h"
#include "platform/engine/object.h"

namespace zv {
class SceneObject;
}
namespace zv::ads::detail {
class Runtime;
}

namespace zv::ads::corvel {

// The network's published test identifiers: requests with them always serve the test placeholder.
inline constexpr std::string_view kTestAppId = "corvel-test-app";
inline constexpr std::string_view kTestBannerId = "corvel-test-banner";
inline constexpr std::string_view kTestInterstitialId = "corvel-test-interstitial";
inline constexpr std::string_view kTestRewardedId = "corvel-test-rewarded";
bool IsTestId(std::string_view id);

// Where a banner sits on the screen.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

// A banner's size in reference pixels of the 1280 x 720 UI canvas; the smart banner spans the full width.
struct AdSize {
  int width = 320;
  int height = 50;
  bool fullWidth = false;
  static AdSize Banner() { return {320, 50, false}; }
  static AdSize MediumRectangle() { return {300, 250, false}; }
  static AdSize SmartBanner() { return {0, 50, true}; }
  bool operator==(const AdSize&) const = default;
  // "320×50", "full width×50".
  std::string Describe() const;
};

struct AdRequest {};
struct AdError {
  std::string message;
};
struct Reward {
  std::string type = "reward";
  double amount = 1;
};
struct InitializationStatus {
  bool complete = true;
};

// Starts the network; onComplete follows on a later frame (once per call).
void Initialize(const std::string& appId, std::function<void(const InitializationStatus&)> onComplete);
bool IsInitialized();

class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, AdPosition position);
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  // Loads the banner; it shows itself once loaded (unless hidden). Loading again refreshes it.
  void LoadAd(const AdRequest& request);
  void Hide();
  void Show();
  // Removes the banner for good.
  void Destroy();

  bool IsLoaded() const { return phase_ == Phase::Loaded; }
  bool IsDestroyed() const { return phase_ == Phase::Destroyed; }
  const std::string& adUnitId() const { return unit_; }
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  // Its box in the overlay while it shows, else nullptr.
  SceneObject* view() const { return view_.get(); }

  Signal<> OnAdLoaded;
  Signal<const AdError&> OnAdFailedToLoad;
  Signal<> OnAdOpening;  // the player pressed the banner
  Signal<> OnAdClosed;   // ... and is back in the game (at once: offline there is nothing to open)

 private:
  BannerView(std::string unit, AdSize size, AdPosition position);
  enum class Phase { Idle, Loading, Loaded, Failed, Destroyed };
  void Paint();
  void Unpaint();
  std::string unit_;
  AdSize size_;
  AdPosition position_;
  Phase phase_ = Phase::Idle;
  bool hidden_ = false;
  int loadSerial_ = 0;
  Ref<SceneObject> view_;
  std::weak_ptr<ads::detail::Runtime> rt_;
};

// Loads an interstitial or a rewarded video: the same steps for both (corvel.cpp).
template <class Ad>
void LoadFullScreenAd(const std::shared_ptr<Ad>& self, const char* what);

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
 public:
  static std::shared_ptr<InterstitialAd> Create(std::string adUnitId);
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return phase_ == Phase::Loaded; }
  bool IsShowing() const { return phase_ == Phase::Showing; }
  // Shows it if loaded (an ad shows once); otherwise a log line and nothing.
  void Show();
  void Destroy();
  const std::string& adUnitId() const { return unit_; }

  Signal<> OnAdLoaded;
  Signal<const AdError&> OnAdFailedToLoad;
  Signal<> OnAdOpening;
  Signal<> OnAdClosed;

 private:
  explicit InterstitialAd(std::string unit);
  template <class Ad>
  friend void LoadFullScreenAd(const std::shared_ptr<Ad>& self, const char* what);
  enum class Phase { Idle, Loading, Loaded, Failed, Showing, Used, Destroyed };
  std::string unit_;
  Phase phase_ = Phase::Idle;
  std::weak_ptr<ads::detail::Runtime> rt_;
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
 public:
  static std::shared_ptr<RewardedAd> Create(std::string adUnitId);
  RewardedAd(const RewardedAd&) = delete;
  RewardedAd& operator=(const RewardedAd&) = delete;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return phase_ == Phase::Loaded; }
  bool IsShowing() const { return phase_ == Phase::Showing; }
  // Shows it if loaded: a count-down, then the reward. Headless it ends by ads::TakeNextVideoOutcome();
  // Fail makes it fail to show. Not loaded: OnAdFailedToShow.
  void Show();
  const std::string& adUnitId() const { return unit_; }

  Signal<> OnAdLoaded;
  Signal<const AdError&> OnAdFailedToLoad;
  Signal<> OnAdOpening;
  Signal<const AdError&> OnAdFailedToShow;
  Signal<> OnAdClosed;
  Signal<const Reward&> OnUserEarnedReward;  // a watched video, just before its OnAdClosed

 private:
  explicit RewardedAd(std::string unit);
  template <class Ad>
  friend void LoadFullScreenAd(const std::shared_ptr<Ad>& self, const char* what);
  enum class Phase { Idle, Loading, Loaded, Failed, Showing, Used };
  std::string unit_;
  Phase phase_ = Phase::Idle;
  std::weak_ptr<ads::detail::Runtime> rt_;
};

}  // namespace zv::ads::corvel
