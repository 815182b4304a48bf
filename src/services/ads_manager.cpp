/*
 * Runs the ads of two networks, Corvel and Tessaro, behind one facade object. Awake reads the ids
 * asset, OnEnable copies the ids and initialises both networks, and Start requests the first ads,
 * so they must run in that order. Corvel ads get their event handlers one ad at a time, while
 * Tessaro reports through a bridge that forwards to the facade. Rewards from both meet in
 * PayReward, which emits OnUserEarnedReward, and each network has its own guard so that one video
 * pays once. While adsEnabled is false, requests and shows return at once.
 */
#include "services/ads_manager.h"

#include <stdexcept>

#include "core/data_error.h"
#include "platform/assets/assets.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace zv {

namespace corvel = ads::corvel;
namespace tessaro = ads::tessaro;

// ------------------------------------------------------------------------------------ the asset

namespace {

// Pairs a JSON key with a pointer to the AdsIDS member it fills, so from_json needs no branch per
// field.
struct BoolField {
  const char* name;
  bool AdsIDS::*member;
};
struct TextField {
  const char* name;
  std::string AdsIDS::*member;
};
// A new AdsIDS field needs a row in one of these two tables, or from_json rejects its key as
// unknown.
constexpr BoolField kBoolFields[] = {
    {"adsEnabled", &AdsIDS::adsEnabled},
    {"TestAds", &AdsIDS::TestAds},
    {"CorvelSingelInterstialRequest", &AdsIDS::CorvelSingelInterstialRequest},
};
constexpr TextField kTextFields[] = {
    {"corvelAapID", &AdsIDS::corvelAapID},
    {"corvelBannerID", &AdsIDS::corvelBannerID},
    {"corvelBigBannerID", &AdsIDS::corvelBigBannerID},
    {"corvelIntertestialID", &AdsIDS::corvelIntertestialID},
    {"corvelRewadedAdId", &AdsIDS::corvelRewadedAdId},
    {"TessaroAdsID", &AdsIDS::TessaroAdsID},
    {"InterstialPlaceMentID", &AdsIDS::InterstialPlaceMentID},
    {"RewardedPlacementId", &AdsIDS::RewardedPlacementId},
};

[[noreturn]] void BadField(const std::string& key, const std::string& what) {
  throw DataError("", key, what);  // the asset loader names the file
}

}  // namespace

// Strict reader: a key left out keeps the AdsIDS default, while a wrong type or an unknown key
// throws DataError, so a misspelt key cannot pass unnoticed.
void from_json(const nlohmann::json& j, AdsIDS& ids) {
  // Filled apart from the target and moved over at the end, so a throw halfway leaves ids as it
  // was.
  AdsIDS out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    // Has no row in the tables, so without this skip it would end as an unknown field.
    if (key == "type") continue;
    bool known = false;
    for (const BoolField& f : kBoolFields)
      if (key == f.name) {
        // No conversion is tried: "TestAds": 1 is refused with "must be true or false, not 1".
        if (!it->is_boolean()) BadField(key, "must be true or false, not " + it->dump());
        // The dot binds tighter than .*, so this reads f.member first and then applies that
        // pointer to out.
        out.*f.member = it->get<bool>();
        known = true;
      }
    for (const TextField& f : kTextFields)
      if (key == f.name) {
        if (!it->is_string()) BadField(key, "must be a string, not " + it->dump());
        out.*f.member = it->get<std::string>();
        known = true;
      }
    if (!known) BadField(key, "unknown field");
  }
  ids = std::move(out);
}

// Reads the asset anew on each call. A failed load returns empty but leaves the ids of an earlier
// successful load in instance.
std::optional<AdsIDS> AdsIDS::Load() {
  std::optional<AdsIDS> ids = Assets::Load<AdsIDS>(databaseName);
  if (ids) instance = ids;
  return ids;
}

// Loads on first use. While no load has succeeded, each call tries again and may still return
// null.
const AdsIDS* AdsIDS::Instance() {
  if (!instance) Load();
  return instance ? &*instance : nullptr;
}

// ------------------------------------------------------------------------------- Tessaro listener

// What the facade hands the Tessaro network as its listener. It forwards to the facade while the facade
// lives; the network holds it weakly, so it goes with the facade.
class AdsManager::TessaroBridge : public tessaro::InitializationListener,
                                  public tessaro::LoadListener,
                                  public tessaro::ShowListener,
                                  public tessaro::Listener {
 public:
  explicit TessaroBridge(AdsManager* m) : owner(m) {}
  // Every callback below checks this first, so a notification that arrives after the facade has
  // gone is dropped. Bridge() also compares it to tell whose listener this is.
  Ref<AdsManager> owner;

  void OnInitializationComplete() override {
    if (auto* m = owner.get()) m->OnInitializationComplete();
  }
  void OnInitializationFailed(tessaro::InitializationError e, const std::string& msg) override {
    if (auto* m = owner.get()) m->OnInitializationFailed(e, msg);
  }
  void OnAdsAdLoaded(const std::string& p) override {
    if (auto* m = owner.get()) m->OnAdsAdLoaded(p);
  }
  void OnAdsFailedToLoad(const std::string& p, tessaro::LoadError e, const std::string& msg) override {
    if (auto* m = owner.get()) m->OnAdsFailedToLoad(p, e, msg);
  }
  void OnShowFailure(const std::string& p, tessaro::ShowError e, const std::string& msg) override {
    if (auto* m = owner.get()) m->OnShowFailure(p, e, msg);
  }
  void OnShowStart(const std::string& p) override {
    if (auto* m = owner.get()) m->OnShowStart(p);
  }
  void OnShowClick(const std::string& p) override {
    if (auto* m = owner.get()) m->OnShowClick(p);
  }
  void OnShowComplete(const std::string& p, tessaro::ShowCompletionState s) override {
    if (auto* m = owner.get()) m->OnShowComplete(p, s);
  }
  void OnAdsReady(const std::string& p) override {
    if (auto* m = owner.get()) m->OnAdsReady(p);
  }
  void OnAdsDidError(const std::string& msg) override {
    if (auto* m = owner.get()) m->OnAdsDidError(msg);
  }
  void OnAdsDidStart(const std::string& p) override {
    if (auto* m = owner.get()) m->OnAdsDidStart(p);
  }
  void OnAdsDidFinish(const std::string& p, tessaro::ShowResult r) override {
    if (auto* m = owner.get()) m->OnAdsDidFinish(p, r);
  }
};

// Made on first use and then reused, so the listener added in OnEnable is the same object that
// OnDestroy removes.
std::shared_ptr<AdsManager::TessaroBridge> AdsManager::Bridge() {
  // A copied facade gets a listener of its own.
  if (!bridge_ || bridge_->owner.get() != this) bridge_ = std::make_shared<TessaroBridge>(this);
  return bridge_;
}

// ------------------------------------------------------------------------------------- lifecycle

void AdsManager::Awake() {
  // The facade that woke last is the one callers reach.
  Instance = this;
  adsIds = AdsIDS::Load();
  Engine::Current().DontDestroyOnLoad(&gameObject());
}

// Relies on Awake having filled adsIds. Without the asset, the ids and adsEnabled keep whatever
// values the component already has.
void AdsManager::OnEnable() {
  if (adsIds) {
    const AdsIDS& ids = *adsIds;
    // In test mode the Corvel ids are replaced by the library's test ids, with both banner sizes
    // sharing one. The Tessaro ids still come from the asset, and the flag passed to Initialize
    // marks the test.
    if (ids.TestAds) {
      corvelAapID = corvel::kTestAppId;
      corvelBannerID = corvel::kTestBannerId;
      corvelBigBannerID = corvel::kTestBannerId;
      corvelIntertestialID = corvel::kTestInterstitialId;
      corvelRewadedAdId = corvel::kTestRewardedId;
      TessaroTestAds = true;
    } else {
      corvelAapID = ids.corvelAapID;
      corvelBannerID = ids.corvelBannerID;
      corvelBigBannerID = ids.corvelBigBannerID;
      corvelIntertestialID = ids.corvelIntertestialID;
      corvelRewadedAdId = ids.corvelRewadedAdId;
      TessaroTestAds = false;
    }
    TessaroAdsID = ids.TessaroAdsID;
    InterstialsAdsPlaceMentID = ids.InterstialPlaceMentID;
    RewardedPlacementId = ids.RewardedPlacementId;
    adsEnabled = true;
  }
  if (!adsEnabled) {
    log::Info("ads: switched off");
    return;
  }
  corvel::Initialize(corvelAapID, [](const corvel::InitializationStatus&) {});
  // Added before Initialize, so nothing reported during initialisation is missed.
  tessaro::AddListener(Bridge());
  tessaro::Initialize(TessaroAdsID, TessaroTestAds, /*enablePerPlacementLoad=*/false, Bridge(),
                      {{InterstialsAdsPlaceMentID, tessaro::PlacementKind::Interstitial},
                       {RewardedPlacementId, tessaro::PlacementKind::Rewarded}});
}

// Uses the ids that OnEnable copied. One Corvel interstitial, one Corvel rewarded video and the
// Tessaro interstitial are requested ahead, so that they can be ready when a show is asked for.
void AdsManager::Start() {
  if (!adsEnabled) return;
  RequestInterstitial();
  RequestRewardedVideo();
  tessaro::Load(InterstialsAdsPlaceMentID, Bridge());
}

void AdsManager::OnDestroy() {
  // Another facade may have taken Instance in its own Awake; clearing it then would hide the live
  // one.
  if (Instance == this) Instance = nullptr;
  // The engine can already be gone at shutdown, and then the network is left alone.
  if (bridge_ && Engine::HasCurrent()) tessaro::RemoveListener(bridge_);
}

// ------------------------------------------------------------------------------------ Corvel ads

void AdsManager::RequestBanner(corvel::AdSize size, corvel::AdPosition position) {
  if (!adsEnabled) return;
  // Only the standard banner size uses corvelBannerID; a smart banner or a medium rectangle goes
  // to corvelBigBannerID.
  const std::string& unit = size == corvel::AdSize::Banner() ? corvelBannerID : corvelBigBannerID;
  log::Info("ads: banner unit ", unit, ", size ", size.Describe(), ", position ", static_cast<int>(position));
  // Must come before bannerView is overwritten, or DestroyEveryBanner could not find the earlier
  // banner. The list holds weak references and does not keep a banner alive.
  if (bannerView) forgottenBanners_.push_back(bannerView);
  bannerView = corvel::BannerView::Create(unit, size, position);  // the one before is only forgotten
  // Handlers go on before LoadAd, so a result reported during the call is still heard. The other
  // requests keep the same order.
  CorvelEvents(bannerView);
  bannerView->LoadAd(corvel::AdRequest{});
}

void AdsManager::TopBanner() {
  if (!adsEnabled) return;
  // Unlike RequestBanner, this takes the current banner down before replacing it; banners
  // forgotten earlier stay as they are.
  if (bannerView) bannerView->Destroy();
  bannerView = corvel::BannerView::Create(corvelBannerID, corvel::AdSize::Banner(), corvel::AdPosition::TopRight);
  CorvelEvents(bannerView);
  bannerView->LoadAd(corvel::AdRequest{});
}

void AdsManager::DestoryBanner() {
  if (bannerView) bannerView->Destroy();
}

// Covers the banners that RequestBanner replaced without destroying, then the current one.
// DestoryBanner alone reaches just the last: after two RequestBanner calls the first would remain.
void AdsManager::DestroyEveryBanner() {
  for (auto& weak : forgottenBanners_)
    if (auto banner = weak.lock()) banner->Destroy();
  forgottenBanners_.clear();
  DestoryBanner();
}

void AdsManager::RequestInterstitial() {
  if (!adsEnabled) return;
  interstitial = corvel::InterstitialAd::Create(corvelIntertestialID);
  CorvelInterstialEvents(interstitial);
  interstitial->LoadAd(corvel::AdRequest{});
}

void AdsManager::RequestRewardedVideo() {
  if (!adsEnabled) return;
  CorvelRewardVideo = corvel::RewardedAd::Create(corvelRewadedAdId);
  RewardedVideoEvents(CorvelRewardVideo);
  CorvelRewardVideo->LoadAd(corvel::AdRequest{});
}

void AdsManager::CorvelEvents(const std::shared_ptr<corvel::BannerView>& banner) {
  banner->OnAdLoaded.Add([] { log::Info("ads: banner loaded"); });
  banner->OnAdFailedToLoad.Add([](const corvel::AdError& e) { log::Info("ads: banner failed to load: ", e.message); });
  banner->OnAdOpening.Add([] { log::Info("ads: banner opening"); });
  banner->OnAdClosed.Add([] { log::Info("ads: banner closed"); });
}

void AdsManager::CorvelInterstialEvents(const std::shared_ptr<corvel::InterstitialAd>& ad) {
  // The handlers can outlive the facade, so they capture a Ref and test it instead of capturing
  // this.
  Ref<AdsManager> self(this);
  ad->OnAdLoaded.Add([] { log::Info("ads: interstitial loaded"); });
  ad->OnAdFailedToLoad.Add(
      [](const corvel::AdError& e) { log::Info("ads: interstitial failed to load: ", e.message); });
  ad->OnAdOpening.Add([] { log::Info("ads: interstitial opening"); });
  ad->OnAdClosed.Add([self] {
    AdsManager* m = self.get();
    if (!m) return;
    if (!m->adsIds) {
      // The choice is made when the ad closes. Only an asset whose single-request flag is off
      // leads to another request.
      log::Info("ads: interstitial closed; no ad ids asset, so no new interstitial");
    } else if (m->adsIds->CorvelSingelInterstialRequest) {
      log::Info("ads: interstitial closed; one interstitial per run, so no new one");
    } else {
      log::Info("ads: interstitial closed; loading the next one");
      m->RequestInterstitial();
    }
  });
}

void AdsManager::RewardedVideoEvents(const std::shared_ptr<corvel::RewardedAd>& ad) {
  Ref<AdsManager> self(this);
  ad->OnAdLoaded.Add([] { log::Info("ads: rewarded video loaded"); });
  ad->OnAdFailedToLoad.Add(
      [](const corvel::AdError& e) { log::Info("ads: rewarded video failed to load: ", e.message); });
  ad->OnAdOpening.Add([] { log::Info("ads: rewarded video opening"); });
  ad->OnAdFailedToShow.Add([self](const corvel::AdError& e) {
    log::Info("ads: rewarded video failed to show: ", e.message, "; loading another");
    if (AdsManager* m = self.get()) m->RequestRewardedVideo();
  });
  // A replacement is requested whether or not a reward was earned, since the next show needs a
  // newly loaded video.
  ad->OnAdClosed.Add([self] {
    log::Info("ads: rewarded video closed; loading another");
    if (AdsManager* m = self.get()) m->RequestRewardedVideo();
  });
  // One reward per video, however often the network says so.
  auto paid = std::make_shared<bool>(false);
  // The paid flag is shared by copies of this handler but made anew for each video, so the next
  // video can pay again.
  ad->OnUserEarnedReward.Add([self, paid](const corvel::Reward& r) {
    if (*paid) {
      log::Info("ads: the same rewarded video reported its reward again; it pays once");
      return;
    }
    *paid = true;
    // The flag is already set here, so a repeat report arriving while listeners run pays nothing.
    if (AdsManager* m = self.get()) m->HandleUserEarnedReward(r);
  });
}

// ---------------------------------------------------------------------------------------- showing

void AdsManager::ShowInterstialAds() {
  if (!adsEnabled) return;
  // Counts requests made while ads are on, including those for which no ad was ready.
  ++interstitialRequests_;
  // Corvel goes first and Tessaro is the fallback. Only the Tessaro network's initialisation is
  // checked here, not its placement; a failed show comes back in OnShowFailure.
  if (interstitial && interstitial->IsLoaded()) {
    ShowIntertitialCorvel();
  } else if (tessaro::IsInitialized()) {
    tessaro::Show(InterstialsAdsPlaceMentID, Bridge());
  } else {
    log::Info("ads: interstitial requested (", interstitialRequests_, " this run); none ready");
  }
}

void AdsManager::ShowIntertitialCorvel() {
  if (!adsEnabled) return;
  // Checked again because this method can also be called on its own.
  if (interstitial && interstitial->IsLoaded()) interstitial->Show();
}

void AdsManager::ShowIntertitialTessaro() {
  if (!adsEnabled) return;
  if (tessaro::IsInitialized()) tessaro::Show(InterstialsAdsPlaceMentID, Bridge());
}

// Plays the Corvel video only. When none is loaded it does nothing, with no fallback to Tessaro.
void AdsManager::ShowRewardAds() {
  if (!adsEnabled) return;
  if (CorvelRewardVideo && CorvelRewardVideo->IsLoaded()) CorvelRewardVideo->Show();
}
void AdsManager::CorvelRewarded() { ShowRewardAds(); }
void AdsManager::ShowCorvelRewardAds() { ShowRewardAds(); }

void AdsManager::ShowTessaroRewardedVideo() {
  if (!adsEnabled) return;
  if (tessaro::IsReady(RewardedPlacementId)) {
    // Armed before Show, so a finish reported during the call still finds the placement armed and
    // pays.
    tessaroRewardArmed_ = RewardedPlacementId;
    tessaro::Show(RewardedPlacementId);
    log::Info("Rewarded video = = ", RewardedPlacementId);
  } else {
    log::Info("Rewarded video = = ", RewardedPlacementId);
    log::Info("Rewarded video is not ready at the moment! Please try again later!");
    // And nothing happens on screen, then or later: the player asks again once it is ready.
  }
}

// True does not tell which network is ready: ShowRewardAds plays only Corvel's video and
// ShowTessaroRewardedVideo only Tessaro's.
bool AdsManager::RewardedAdsAvailable() {
  if (tessaro::IsReady(RewardedPlacementId)) return true;
  return CorvelRewardVideo && CorvelRewardVideo->IsLoaded();
}

// ---------------------------------------------------------------------------------------- rewards

void AdsManager::HandleUserEarnedReward(const corvel::Reward&) { PayReward("corvel"); }

// The one exit for rewards of both networks. With no listener registered the reward is still
// counted in rewardsPaid_, but it is not kept for a later listener.
void AdsManager::PayReward(const char* from) {
  ++rewardsPaid_;
  if (OnUserEarnedReward.empty()) {
    log::Info("ads: reward earned (", from, "); no one listens");
    return;
  }
  log::Info("ads: reward earned (", from, ")");
  OnUserEarnedReward.Emit();
}

// ------------------------------------------------------------------------- Tessaro notifications

void AdsManager::OnInitializationComplete() { log::Info("ads: tessaro initialised"); }

void AdsManager::OnInitializationFailed(tessaro::InitializationError, const std::string& message) {
  log::Info("ads: tessaro initialisation failed: ", message);
}

void AdsManager::OnAdsAdLoaded(const std::string& placementId) {
  log::Info("ads: tessaro placement ", placementId, " loaded");
}

void AdsManager::OnAdsFailedToLoad(const std::string& placementId, tessaro::LoadError, const std::string& message) {
  log::Info("ads: tessaro placement ", placementId, " failed to load: ", message);
}

void AdsManager::OnShowFailure(const std::string& placementId, tessaro::ShowError, const std::string& message) {
  log::Info("ads: tessaro could not show ", placementId, ": ", message);
}

void AdsManager::OnShowStart(const std::string&) {}
void AdsManager::OnShowClick(const std::string&) {}
// Tessaro rewards are decided in OnAdsDidFinish; paying here as well could pay one video twice.
void AdsManager::OnShowComplete(const std::string&, tessaro::ShowCompletionState) {}

void AdsManager::OnAdsReady(const std::string& placementId) {
  // A ready placement only becomes available: a video the player did not ask for just now never comes up
  // by itself (over a race, or paying a reward nobody chose).
  if (placementId == RewardedPlacementId) log::Info("ads: the rewarded video ", placementId, " is ready");
}

void AdsManager::OnAdsDidError(const std::string& message) { log::Info("ads: tessaro error: ", message); }

void AdsManager::OnAdsDidStart(const std::string& placementId) {
  log::Info("ads: tessaro show started: ", placementId);
}

// Pays only for the placement that ShowTessaroRewardedVideo armed, and only on Finished. If the
// rewarded video finishes twice after one show, the first call disarms and pays, and the second
// finds nothing armed.
void AdsManager::OnAdsDidFinish(const std::string& placementId, tessaro::ShowResult result) {
  // An empty string means nothing is armed; without the first test a blank placement id would
  // match it.
  const bool armed = !tessaroRewardArmed_.empty() && placementId == tessaroRewardArmed_;
  if (result != tessaro::ShowResult::Finished) {
    // A skipped or failed video uses up its arming, so a late finish cannot pay. Another
    // placement's result leaves the arming in place.
    if (armed) tessaroRewardArmed_.clear();
    log::Info("ads: tessaro show of ", placementId,
              result == tessaro::ShowResult::Skipped ? " skipped" : " failed", "; no reward");
    return;
  }
  if (!armed) {  // an interstitial, or a video that has paid already
    log::Info("ads: tessaro show of ", placementId, " finished; nothing to pay for it");
    return;
  }
  // Disarmed before paying: a listener may start the next video, and clearing afterwards would
  // wipe that video's arming.
  tessaroRewardArmed_.clear();
  PayReward("tessaro");
}

}  // namespace zv
