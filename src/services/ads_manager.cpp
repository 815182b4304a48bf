#include "services/ads_manager.h"

#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace zv {

void AdsManager::Awake() {
  Instance = this;
  Engine::Current().DontDestroyOnLoad(&gameObject());
}

void AdsManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void AdsManager::ShowInterstialAds() {
  if (!adsEnabled) return;
  ++interstitialRequests_;
  log::Info("ads: interstitial requested (", interstitialRequests_, " this run); none loaded yet");
}

}  // namespace zv
