/*
 * Turns enable, disable and button calls on scene components into requests to the one AdsManager,
 * which does the loading and showing. Banner components translate their style into a size when
 * enabled, so later requests use that size. The reward relay works the other way: a second after
 * it is enabled it adds a callback to the facade's reward event, passes each reward on to its own
 * listeners, and removes the callback when disabled.
 */
#include "services/ad_placements.h"

#include "platform/log/log.h"

namespace zv {

namespace {

using ads::corvel::AdPosition;
using ads::corvel::AdSize;

// The live facade; a placement without one does nothing (an incomplete scene must not crash the game).
AdsManager* Facade(const char* what) {
  // Looked up on each call, because the facade sets Instance in Awake and clears it in OnDestroy;
  // a kept pointer could outlive it.
  AdsManager* m = AdsManager::Instance;
  if (!m) log::Info("ads: ", what, ": no ads facade in this run");
  return m;
}

// A template because adsizes and adsize are separate enum types that share enumerator names, so
// one switch serves both.
template <class Style>
void ApplyStyle(Style style, AdSize& size) {
  switch (style) {
    case Style::banner: size = AdSize::Banner(); break;
    case Style::smartbanner: size = AdSize::SmartBanner(); break;
    case Style::bigbanner: size = AdSize::MediumRectangle(); break;
  }
}

}  // namespace

void ApplyBannerStyle(adsizes style, AdSize& size) { ApplyStyle(style, size); }
void ApplyBannerStyle(adsize style, AdSize& size) { ApplyStyle(style, size); }

// ------------------------------------------------------------------------------------- AdStarter

void AdStarter::OnEnable() { ApplyBannerStyle(bannerstyle, size); }

void AdStarter::ShowBanner() {
  if (AdsManager* m = Facade("banner")) m->RequestBanner(size, adPosition);
}
void AdStarter::ShowBigBanner() {
  if (AdsManager* m = Facade("big banner")) m->RequestBanner(AdSize::MediumRectangle(), AdPosition::BottomLeft);
}
void AdStarter::DestroyBanenrAds() {
  if (AdsManager* m = Facade("destroy banner")) m->DestoryBanner();
}
void AdStarter::ShowInterstitial() {
  if (AdsManager* m = Facade("interstitial")) m->ShowInterstialAds();
}
void AdStarter::ShowRewardedAd() {
  if (AdsManager* m = Facade("rewarded video")) m->ShowRewardAds();
}
void AdStarter::ShowInterstitialCorvel() {
  if (AdsManager* m = Facade("corvel interstitial")) m->ShowIntertitialCorvel();
}
void AdStarter::ShowInterstitialTessaro() {
  if (AdsManager* m = Facade("tessaro interstitial")) m->ShowIntertitialTessaro();
}
void AdStarter::ShowRewardedCorvel() {
  if (AdsManager* m = Facade("corvel rewarded video")) m->CorvelRewarded();
}
void AdStarter::ShowRewardedTessaro() {
  if (AdsManager* m = Facade("tessaro rewarded video")) m->ShowTessaroRewardedVideo();
}

// ----------------------------------------------------------------------------- CorvelBigBannerAd

void CorvelBigBannerAd::OnEnable() {
  ApplyBannerStyle(bannerstyle, size);
  log::Info("ads: panel banner ", size.Describe());
  if (AdsManager* m = Facade("panel banner")) m->RequestBanner(size, adPosition);
}

void CorvelBigBannerAd::OnDisable() {
  if (AdsManager* m = AdsManager::Instance) m->DestoryBanner();
}

// ------------------------------------------------------------------------------ RewaredAdsEvents

void RewaredAdsEvents::OnEnable() {
  // Cancelled first so that enabling again leaves one pending call, not two.
  CancelInvoke("UserEnared");
  Invoke(&RewaredAdsEvents::UserEnared, 1.0f, "UserEnared");
}

void RewaredAdsEvents::OnDisable() {
  // A call still pending would register a panel that is no longer shown.
  CancelInvoke("UserEnared");
  Unregister();
}

void RewaredAdsEvents::ShowRewaredAd() {
  if (AdsManager* m = Facade("rewarded video")) m->ShowTessaroRewardedVideo();
}

void RewaredAdsEvents::ShowCorvelRewaredAd() {
  if (AdsManager* m = Facade("corvel rewarded video")) m->ShowRewardAds();
}

void RewaredAdsEvents::UserEnared() {
  AdsManager* m = Facade("reward listener");
  if (!m) return;
  // Both tests are needed: the id means something only in the facade that issued it, and that
  // facade's list may have dropped it.
  if (registeredWith_.get() == m && m->OnUserEarnedReward.Contains(rewardListener_)) return;
  Unregister();
  Ref<RewaredAdsEvents> self(this);
  // Captures a Ref, not a raw this, so a reward that arrives after this component is gone does
  // nothing.
  rewardListener_ = m->OnUserEarnedReward.Add([self] {
    if (RewaredAdsEvents* r = self.get()) r->OnRewardedAdsDisplayed();
  });
  registeredWith_ = m;
}

void RewaredAdsEvents::OnRewardedAdsDisplayed() {
  const auto listeners = onRewardedAdsDisplayed;  // a listener may load a scene or change the list
  for (const auto& fn : listeners)
    if (fn) fn();
}

// Can be called when nothing is registered: the Ref then yields null and the fields are just
// reset.
void RewaredAdsEvents::Unregister() {
  if (AdsManager* m = registeredWith_.get()) m->OnUserEarnedReward.Remove(rewardListener_);
  registeredWith_ = nullptr;
  rewardListener_ = 0;
}

}  // namespace zv
