// The one place the game asks for ads. Lifetime: per run (survives scene loads).
//
// This is the facade's first form: it takes the game's requests, counts and logs them, and shows
// nothing yet; the ad networks come behind the same operations.
#pragma once

#include <string>

#include "platform/engine/scene.h"

namespace zv {

class AdsManager : public Component {
  ZV_COMPONENT(AdsManager)
 public:
  static inline AdsManager* Instance = nullptr;

  // Identifiers in use (authored on the facade until the ad ids asset is read).
  std::string corvelAapID, corvelBannerID, corvelBigBannerID, corvelIntertestialID, corvelRewadedAdId,
      TessaroAdsID, InterstialsAdsPlaceMentID, RewardedPlacementId;
  bool TessaroTestAds = false;
  // Master switch: every request and show does nothing while it is false.
  bool adsEnabled = true;

  // Shows an interstitial when one is ready.
  void ShowInterstialAds();
  void TopBanner() {}
  void ShowIntertitialTessaro() {}

  // Requests taken while ads were enabled (diagnostics and tests).
  int interstitialRequests() const { return interstitialRequests_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  int interstitialRequests_ = 0;
};

}  // namespace zv
