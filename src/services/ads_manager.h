// The one place the game asks for ads. Lifetime: per run (survives scene loads).
//
// The facade sits between the game and the two ad networks (platform/ads: Corvel for banners,
// interstitials and rewarded videos; Tessaro for interstitial and rewarded placements). It reads its
// identifiers from the "Ad ids" asset, initialises both networks, keeps one Corvel interstitial and one
// Corvel rewarded video loaded, falls back from Corvel to Tessaro for interstitials, loads a replacement
// after an ad has been used, and tells the OnUserEarnedReward listeners when the player has watched a
// rewarded video to its end.
//
// Every network notification reaches the facade on the game thread, on a frame after the call that
// caused it. Handlers only log, create and load new ads, show a ready placement and pay rewards.
#pragma once

#include <memory>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/ads/ad_network.h"
#include "platform/ads/corvel.h"
#include "platform/ads/tessaro.h"
#include "platform/engine/scene.h"

namespace zv {

// The ad identifiers asset, "Ad ids" among the data assets ({"type": "ad ids", ...}). A missing field
// keeps its default; a field of the wrong kind or one this game does not know makes the whole asset
// read as none, with a warning naming the file and the field.
struct AdsIDS {
  static constexpr std::string_view kAssetType = "ad ids";
  static constexpr std::string_view databaseName = "Ad ids";

  bool adsEnabled = true;  // not consulted: ads are on whenever the asset is found
  bool TestAds = true;     // Corvel test identifiers, Tessaro test mode
  std::string corvelAapID;
  std::string corvelBannerID;        // the standard banner
  std::string corvelBigBannerID;     // every other banner size
  std::string corvelIntertestialID;
  std::string corvelRewadedAdId;
  std::string TessaroAdsID;          // the Tessaro game
  std::string InterstialPlaceMentID;
  std::string RewardedPlacementId;
  bool CorvelSingelInterstialRequest = false;  // no new Corvel interstitial after one has been closed

  // The asset last loaded, or none.
  static std::optional<AdsIDS> instance;
  // `instance`, loading the asset first when there is none; nullptr when it cannot be read.
  static const AdsIDS* Instance();
  // Reads the asset; sets `instance` when it is found.
  static std::optional<AdsIDS> Load();
};
inline std::optional<AdsIDS> AdsIDS::instance;

void from_json(const nlohmann::json& j, AdsIDS& ids);

class AdsManager : public Component {
  ZV_COMPONENT(AdsManager)
 public:
  static inline AdsManager* Instance = nullptr;

  // Identifiers in use: from the asset when there is one, else as authored on the facade.
  std::string corvelAapID, corvelBannerID, corvelBigBannerID, corvelIntertestialID, corvelRewadedAdId,
      TessaroAdsID, InterstialsAdsPlaceMentID, RewardedPlacementId;
  bool TessaroTestAds = false;
  // Master switch: every request and show does nothing while it is false. Decided when the facade
  // becomes active (on whenever the asset is found).
  bool adsEnabled = true;

  std::shared_ptr<ads::corvel::BannerView> bannerView;          // the current banner, or none
  std::shared_ptr<ads::corvel::InterstitialAd> interstitial;    // the current interstitial, or none
  std::shared_ptr<ads::corvel::RewardedAd> CorvelRewardVideo;   // the current rewarded video, or none
  std::optional<AdsIDS> adsIds;                                 // the configuration asset, or none
  // Called once per rewarded video watched to its end. Add returns an id for Remove.
  ads::Signal<> OnUserEarnedReward;

  // --- Corvel ---
  // Creates and loads a banner; the one before it is forgotten, not destroyed.
  void RequestBanner(ads::corvel::AdSize size, ads::corvel::AdPosition position);
  // Replaces the current banner by a standard banner at the top-right corner.
  void TopBanner();
  // Destroys the current banner, if any.
  void DestoryBanner();
  // Destroys the current banner and every one a later request made it forget: a screen that goes takes
  // all its banners with it.
  void DestroyEveryBanner();
  void RequestInterstitial();
  void RequestRewardedVideo();
  // --- showing ---
  // The Corvel interstitial if loaded, else the Tessaro one if that network is initialised, else nothing.
  void ShowInterstialAds();
  void ShowIntertitialCorvel();
  void ShowIntertitialTessaro();
  // Three names for one operation: the Corvel rewarded video, if loaded.
  void ShowRewardAds();
  void CorvelRewarded();
  void ShowCorvelRewardAds();
  // The Tessaro rewarded placement if ready; asked for too early, nothing happens on screen (then or
  // once it is ready).
  void ShowTessaroRewardedVideo();
  bool RewardedAdsAvailable();

  // The Corvel earned-reward notification (once per video; see CorvelRewardVideo's wiring).
  void HandleUserEarnedReward(const ads::corvel::Reward& reward);

  // Interstitials asked for while ads were enabled (diagnostics and tests).
  int interstitialRequests() const { return interstitialRequests_; }
  // Rewards passed on to OnUserEarnedReward this run.
  int rewardsPaid() const { return rewardsPaid_; }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

  // --- Tessaro notifications (the facade is the network's listener) ---
  void OnInitializationComplete();
  void OnInitializationFailed(ads::tessaro::InitializationError error, const std::string& message);
  void OnAdsAdLoaded(const std::string& placementId);
  void OnAdsFailedToLoad(const std::string& placementId, ads::tessaro::LoadError error, const std::string& message);
  void OnShowFailure(const std::string& placementId, ads::tessaro::ShowError error, const std::string& message);
  void OnShowStart(const std::string& placementId);
  void OnShowClick(const std::string& placementId);
  void OnShowComplete(const std::string& placementId, ads::tessaro::ShowCompletionState state);
  void OnAdsReady(const std::string& placementId);
  void OnAdsDidError(const std::string& message);
  void OnAdsDidStart(const std::string& placementId);
  void OnAdsDidFinish(const std::string& placementId, ads::tessaro::ShowResult result);

 private:
  class TessaroBridge;
  std::shared_ptr<TessaroBridge> Bridge();
  void CorvelEvents(const std::shared_ptr<ads::corvel::BannerView>& banner);
  void CorvelInterstialEvents(const std::shared_ptr<ads::corvel::InterstitialAd>& ad);
  void RewardedVideoEvents(const std::shared_ptr<ads::corvel::RewardedAd>& ad);
  void PayReward(const char* from);

  std::vector<std::weak_ptr<ads::corvel::BannerView>> forgottenBanners_;
  int interstitialRequests_ = 0;
  int rewardsPaid_ = 0;
  std::shared_ptr<TessaroBridge> bridge_;
  // The Tessaro rewarded show that may still pay (its placement).
  std::string tessaroRewardArmed_;
};

}  // namespace zv
