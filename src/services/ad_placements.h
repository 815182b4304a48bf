// The ad components a scene author puts on panels and binds to buttons. Lifetime: per scene.
//
//   AdStarter          banner, interstitial and rewarded-video operations for buttons
//   CorvelBigBannerAd  a banner that is up while its panel is up
//   RewaredAdsEvents   rewarded-video buttons, and the relay of an earned reward to the listeners the
//                      author sets in onRewardedAdsDisplayed (the win panel's double reward)
//
// All of them ask the facade (AdsManager::Instance). Without a facade they do nothing but log.
#pragma once

#include <functional>
#include <vector>

#include "platform/ads/corvel.h"
#include "platform/engine/scene.h"
#include "services/ads_manager.h"

namespace zv {

enum class adsizes { banner = 0, smartbanner = 1, bigbanner = 2 };
enum class adsize { banner = 0, smartbanner = 1, bigbanner = 2 };

// banner -> standard banner, smartbanner -> smart banner, bigbanner -> medium rectangle; any other
// value leaves `size` as it was.
void ApplyBannerStyle(adsizes style, ads::corvel::AdSize& size);
void ApplyBannerStyle(adsize style, ads::corvel::AdSize& size);

class AdStarter : public Component {
  ZV_COMPONENT(AdStarter)
 public:
  ads::corvel::AdPosition adPosition = ads::corvel::AdPosition::Top;
  ads::corvel::AdSize size = ads::corvel::AdSize::Banner();
  adsizes bannerstyle = adsizes::banner;

  // Takes `size` from `bannerstyle`; requests nothing by itself.
  void OnEnable() override;

  void ShowBanner();          // RequestBanner(size, adPosition)
  void ShowBigBanner();       // a medium rectangle at the bottom-left
  void DestroyBanenrAds();    // the facade's current banner
  void ShowInterstitial();
  void ShowRewardedAd();      // the Corvel rewarded video
  void ShowInterstitialCorvel();
  void ShowInterstitialTessaro();
  void ShowRewardedCorvel();
  void ShowRewardedTessaro();
};

// Requests its banner when its object becomes active and destroys the facade's current banner when it
// becomes inactive, so the banner goes with the panel.
class CorvelBigBannerAd : public Component {
  ZV_COMPONENT(CorvelBigBannerAd)
 public:
  ads::corvel::AdPosition adPosition = ads::corvel::AdPosition::Bottom;
  adsize bannerstyle = adsize::bigbanner;
  ads::corvel::AdSize size = ads::corvel::AdSize::MediumRectangle();

  void OnEnable() override;
  void OnDisable() override;
};

// Registered with the facade's OnUserEarnedReward from 1.0 s (game time) after it becomes active
// until it becomes inactive; an earned reward then calls every listener in onRewardedAdsDisplayed.
class RewaredAdsEvents : public Component {
  ZV_COMPONENT(RewaredAdsEvents)
 public:
  std::vector<std::function<void()>> onRewardedAdsDisplayed;

  RewaredAdsEvents() = default;
  // A copy has the listeners but is not registered anywhere.
  RewaredAdsEvents(const RewaredAdsEvents& o) : Component(o), onRewardedAdsDisplayed(o.onRewardedAdsDisplayed) {}

  void AddListener(std::function<void()> fn) { onRewardedAdsDisplayed.push_back(std::move(fn)); }

  void ShowRewaredAd();        // the Tessaro rewarded video
  void ShowCorvelRewaredAd();  // the Corvel rewarded video
  // Registers OnRewardedAdsDisplayed with the facade (once, however often it is called).
  void UserEnared();
  // Calls every listener of onRewardedAdsDisplayed.
  void OnRewardedAdsDisplayed();

  bool registered() const { return rewardListener_ != 0; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Unregister();
  int rewardListener_ = 0;        // id in the facade's OnUserEarnedReward, 0: none
  Ref<AdsManager> registeredWith_;
};

}  // namespace zv
