/*
 * Checks the ads facade against two simulated networks, Corvel and Tessaro: which identifiers it
 * takes, which network serves a request, when a reward is paid and what outlives a scene load. A
 * typical test writes the identifier asset into a temporary directory, builds a scene with the
 * facade, lets time pass for initialisation and loading, then asks for an ad and reads the
 * overlay, the logs or the reward count. The asset and any changed ad settings must be in place
 * before the scene is built. The facade and the asset are reached through static pointers that
 * outlive a test, so the fixture clears them on both sides.
 */
#include "services/ads_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../platform/ads/ads_test_support.h"
#include "../support/temp_dir.h"
#include "platform/assets/assets.h"
#include "platform/ui/event_system.h"

using namespace zv;
namespace corvel = zv::ads::corvel;
namespace tessaro = zv::ads::tessaro;

namespace zv::testing {

// An engine with the ads facade in its first scene, the data assets in a temporary directory.
struct AdsFacadeTest : AdsTestBase {
  // Asset root of the test. It holds no asset until one is written, so a test that writes none
  // runs the facade without it.
  test::TempDir dir{"zv-ads"};
  // Not owned: the scene object holds the component. Null until a scene builder sets it.
  AdsManager* ads = nullptr;
  // Raised by the listener that Build adds, so it counts rewards delivered to the game, not videos
  // shown.
  int rewards = 0;

  AdsFacadeTest() {
    ads::SetSettings(Quick());
    Assets::SetRoot(dir.path);
    // AdsIDS::Instance() could otherwise hand out the identifiers an earlier test loaded, and this
    // test's file would go unread.
    AdsIDS::instance.reset();
    AdsManager::Instance = nullptr;
  }
  // The body runs before the members are destroyed, so the asset root is unset while the temporary
  // directory still exists.
  ~AdsFacadeTest() override {
    AdsManager::Instance = nullptr;
    AdsIDS::instance.reset();
    Assets::SetRoot({});
  }

  // The asset as this game ships it, with `patch` applied.
  static nlohmann::json Ids(const nlohmann::json& patch = nlohmann::json::object()) {
    // The odd spellings are the field names the loader accepts. An unknown field makes it reject
    // the whole asset, so a key corrected only here would leave the facade without identifiers.
    nlohmann::json j = {{"type", "ad ids"},
                        {"adsEnabled", true},
                        {"TestAds", false},
                        {"corvelAapID", "corvel-app-offline"},
                        {"corvelBannerID", "corvel-banner-offline"},
                        {"corvelBigBannerID", "corvel-big-banner-offline"},
                        {"corvelIntertestialID", "corvel-interstitial-offline"},
                        {"corvelRewadedAdId", "corvel-rewarded-offline"},
                        {"TessaroAdsID", "tessaro-game-offline"},
                        {"InterstialPlaceMentID", "tessaro-interstitial-offline"},
                        {"RewardedPlacementId", "tessaro-rewarded-offline"},
                        {"CorvelSingelInterstialRequest", false}};
    // Keys in the patch overwrite those above and new keys are added: {"TestAds", true} changes
    // one switch, while {"corvelBanerID", "x"} adds a field the loader does not know.
    j.merge_patch(patch);
    return j;
  }
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything loads it.
  void WriteIds(const nlohmann::json& j) { std::ofstream(dir.path / "Ad ids.json") << j.dump(2); }
  void WriteIdsText(const std::string& text) { std::ofstream(dir.path / "Ad ids.json") << text; }

  // Loads a first scene holding the facade; `author` sets its fields as a scene author would.
  AdsManager* Build(const std::function<void(AdsManager&)>& author = {}) {
    // The author function runs right after the component is added, while the scene is still being
    // built. Without an asset its values stand; with one, the asset's identifiers are used.
    engine.LoadSceneNow(engine.RegisterScene("Boot", [this, author](Scene& s) {
      ads = s.CreateObject("AdsManager")->AddComponent<AdsManager>();
      if (author) author(*ads);
    }));
    // Added once the scene is loaded. The listener captures the fixture and so works only as long
    // as the fixture lives.
    ads->OnUserEarnedReward.Add([this] { ++rewards; });
    return ads;
  }
  // Past the networks' initialisation and the first loads.
  void Settle() { Seconds(1.0f); }

  // A missing view or child gives a fixed text instead of a null access, so a failed comparison
  // prints what was wrong. A child named Detail must carry a TextLabel.
  std::string ShownDetail(std::string_view view) {
    SceneObject* v = View(view);
    SceneObject* d = v ? v->FindChild("Detail") : nullptr;
    return d ? d->GetComponent<TextLabel>()->text : std::string("(nothing shown)");
  }
};

}  // namespace zv::testing

using zv::testing::AdsFacadeTest;

namespace {

TEST_F(AdsFacadeTest, TestAdsUseTheNetworksTestIdentifiersAndTessaroTestMode) {
  WriteIds(Ids({{"TestAds", true}, {"adsEnabled", false}}));
  Build([](AdsManager& m) { m.adsEnabled = false; });
  ASSERT_TRUE(ads->adsIds);
  EXPECT_TRUE(ads->adsEnabled) << "the asset's own switch is not consulted, nor the authored one";
  EXPECT_EQ(ads->corvelAapID, corvel::kTestAppId);
  EXPECT_EQ(ads->corvelBannerID, corvel::kTestBannerId);
  EXPECT_EQ(ads->corvelBigBannerID, corvel::kTestBannerId);
  EXPECT_EQ(ads->corvelIntertestialID, corvel::kTestInterstitialId);
  EXPECT_EQ(ads->corvelRewadedAdId, corvel::kTestRewardedId);
  // TestAds replaces the Corvel identifiers only. Tessaro keeps those of the asset and is switched
  // to test mode instead.
  EXPECT_EQ(ads->TessaroAdsID, "tessaro-game-offline");
  EXPECT_EQ(ads->InterstialsAdsPlaceMentID, "tessaro-interstitial-offline");
  EXPECT_EQ(ads->RewardedPlacementId, "tessaro-rewarded-offline");
  EXPECT_TRUE(ads->TessaroTestAds);
  EXPECT_TRUE(tessaro::IsTestMode());

  Settle();
  ASSERT_TRUE(ads->interstitial && ads->CorvelRewardVideo);
  EXPECT_EQ(ads->interstitial->adUnitId(), corvel::kTestInterstitialId);
  EXPECT_EQ(ads->CorvelRewardVideo->adUnitId(), corvel::kTestRewardedId);
  // These sizes cover both banner units, the small and the big one, which TestAds sets to the same
  // identifier.
  for (auto size : {corvel::AdSize::Banner(), corvel::AdSize::SmartBanner(), corvel::AdSize::MediumRectangle()}) {
    ads->RequestBanner(size, corvel::AdPosition::Top);
    EXPECT_EQ(ads->bannerView->adUnitId(), corvel::kTestBannerId) << size.Describe();
  }
  ads->ShowInterstialAds();
  EXPECT_NE(Texts(View(ads::kInterstitialName)).find("Test ad"), std::string::npos);
}

TEST_F(AdsFacadeTest, WithoutTestAdsTheAssetsUnitsServeTheirBannerSizes) {
  WriteIds(Ids());
  Build();
  EXPECT_FALSE(ads->TessaroTestAds);
  EXPECT_FALSE(tessaro::IsTestMode());
  EXPECT_EQ(ads->corvelAapID, "corvel-app-offline");
  EXPECT_EQ(ads->corvelIntertestialID, "corvel-interstitial-offline");
  EXPECT_EQ(ads->corvelRewadedAdId, "corvel-rewarded-offline");
  struct Case {
    corvel::AdSize size;
    const char* unit;
  };
  // Only the plain banner uses corvelBannerID; the smart banner and the medium rectangle share
  // corvelBigBannerID.
  const Case cases[] = {
      {corvel::AdSize::Banner(), "corvel-banner-offline"},
      {corvel::AdSize::SmartBanner(), "corvel-big-banner-offline"},
      {corvel::AdSize::MediumRectangle(), "corvel-big-banner-offline"},
  };
  for (const Case& c : cases) {
    // bannerView is read with no frame in between: a request creates the banner at once, and each
    // new request points bannerView at the newer one.
    ads->RequestBanner(c.size, corvel::AdPosition::Bottom);
    EXPECT_EQ(ads->bannerView->adUnitId(), c.unit) << c.size.Describe();
    EXPECT_EQ(ads->bannerView->size(), c.size);
  }
}

TEST_F(AdsFacadeTest, WithoutTheAssetNothingHappensUnlessTheFacadeWasAuthoredOn) {
  Build([](AdsManager& m) { m.adsEnabled = false; });
  EXPECT_FALSE(ads->adsIds);
  Settle();
  ads->ShowInterstialAds();
  ads->ShowIntertitialTessaro();
  ads->ShowRewardAds();
  ads->ShowTessaroRewardedVideo();
  ads->RequestBanner(corvel::AdSize::Banner(), corvel::AdPosition::Top);
  ads->TopBanner();
  ads->RequestInterstitial();
  ads->RequestRewardedVideo();
  Settle();
  EXPECT_FALSE(ads->interstitial);
  EXPECT_FALSE(ads->CorvelRewardVideo);
  EXPECT_FALSE(ads->bannerView);
  EXPECT_FALSE(tessaro::IsInitialized());
  EXPECT_FALSE(corvel::IsInitialized());
  EXPECT_EQ(Overlay(), nullptr);
  // A facade that is switched off does not even count the request, unlike the enabled but not live
  // one in the last test, which counts both of its calls.
  EXPECT_EQ(ads->interstitialRequests(), 0);
  EXPECT_FALSE(ads->RewardedAdsAvailable());
}

TEST_F(AdsFacadeTest, WithoutTheAssetAnAuthoredFacadeUsesItsOwnIdentifiers) {
  // adsEnabled is not set here, so the check below also shows that it is on by default.
  Build([](AdsManager& m) {
    m.corvelIntertestialID = "authored-interstitial";
    m.corvelRewadedAdId = "authored-rewarded";
    m.TessaroAdsID = "authored-game";
    m.InterstialsAdsPlaceMentID = "authored-placement";
  });
  EXPECT_FALSE(ads->adsIds);
  EXPECT_TRUE(ads->adsEnabled);
  Settle();
  ASSERT_TRUE(ads->interstitial);
  EXPECT_EQ(ads->interstitial->adUnitId(), "authored-interstitial");
  EXPECT_TRUE(ads->interstitial->IsLoaded());
  EXPECT_TRUE(tessaro::IsInitialized());
  EXPECT_TRUE(tessaro::IsReady("authored-placement"));
  EXPECT_TRUE(ads->RewardedAdsAvailable()) << "the Corvel rewarded video is loaded";
}

TEST_F(AdsFacadeTest, TheShippedAssetReadsCleanly) {
  // Replaces the temporary root with the real data directory for this test; the fixture's
  // destructor unsets it again.
  Assets::SetRoot(std::filesystem::path(ZV_DATA_DIR) / "assets");
  const AdsIDS* ids = AdsIDS::Instance();
  ASSERT_NE(ids, nullptr);
  EXPECT_TRUE(ids->TestAds);
  EXPECT_FALSE(ids->CorvelSingelInterstialRequest);
  for (const std::string* id : {&ids->corvelAapID, &ids->corvelBannerID, &ids->corvelBigBannerID,
                                &ids->corvelIntertestialID, &ids->corvelRewadedAdId, &ids->TessaroAdsID,
                                &ids->InterstialPlaceMentID, &ids->RewardedPlacementId}) {
    EXPECT_FALSE(id->empty());
    EXPECT_NE(id->find("offline"), std::string::npos) << *id << " should be plainly not a real identifier";
  }
  EXPECT_EQ(CountLogs("asset"), 0);
}

TEST_F(AdsFacadeTest, AMissingFieldKeepsItsDefault) {
  // The defaults are not the values Ids() writes: TestAds is true when left out, so an asset
  // without that field runs on the test identifiers.
  WriteIdsText(R"({"type": "ad ids", "TessaroAdsID": "g"})");
  const std::optional<AdsIDS> ids = AdsIDS::Load();
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->TessaroAdsID, "g");
  EXPECT_TRUE(ids->adsEnabled);
  EXPECT_TRUE(ids->TestAds);
  EXPECT_FALSE(ids->CorvelSingelInterstialRequest);
  EXPECT_EQ(ids->corvelBannerID, "");
  EXPECT_TRUE(AdsIDS::instance) << "loading sets the instance";
}

TEST_F(AdsFacadeTest, ABadAssetReadsAsNoneWithAWarningNamingFileAndField) {
  struct Case {
    const char* what;
    std::string text;
    const char* field;  // named in the warning
  };
  // Set directly because in a merge patch null means removing the key. Ids({{"corvelRewadedAdId",
  // nullptr}}) would give an asset without the field, which is valid and keeps the default.
  nlohmann::json withNull = Ids();
  withNull["corvelRewadedAdId"] = nullptr;
  // Each JSON case has a single wrong field in an otherwise valid asset, so the warning can only
  // be about that one. The last case is cut off and has no field to name, so the parse message is
  // looked for.
  const Case cases[] = {
      {"switch as text", Ids({{"TestAds", "yes"}}).dump(), "TestAds"},
      {"identifier as number", Ids({{"corvelBannerID", 42}}).dump(), "corvelBannerID"},
      {"identifier as null", withNull.dump(), "corvelRewadedAdId"},
      {"unknown field", Ids({{"corvelBanerID", "x"}}).dump(), "corvelBanerID"},
      {"another asset's type", Ids({{"type", "track"}}).dump(), "type"},
      {"not JSON", "{\"type\": \"ad ids\",", "invalid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // logs[0] must be the first warning of this case, and the instance must not come from an
    // earlier load.
    logs.clear();
    AdsIDS::instance.reset();
    WriteIdsText(c.text);
    EXPECT_FALSE(AdsIDS::Load());
    // Asking again after the failed load must not hand out a partly filled asset.
    EXPECT_EQ(AdsIDS::Instance(), nullptr);
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs[0].find("Ad ids.json"), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find(c.field), std::string::npos) << logs[0];
  }
  // A facade over a bad asset runs as authored.
  Build([](AdsManager& m) { m.adsEnabled = false; });
  // The text of the last case is still on disk, so this facade met the cut-off JSON and kept its
  // authored switch.
  EXPECT_FALSE(ads->adsIds);
  EXPECT_FALSE(ads->adsEnabled);
}

TEST_F(AdsFacadeTest, AnInterstitialAskedForBeforeAnythingIsReadyIsDroppedNotQueued) {
  WriteIds(Ids());
  Build();
  ads->ShowInterstialAds();  // nothing loaded, Tessaro not initialised yet
  EXPECT_EQ(ads->interstitialRequests(), 1);
  // Checked on each frame, because an ad that opened late and closed itself again would be missed
  // by a single check at the end.
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    ASSERT_EQ(Overlay(), nullptr) << "frame " << i;
  }
  EXPECT_TRUE(ads->interstitial->IsLoaded()) << "still unused";
  EXPECT_TRUE(tessaro::IsReady(ads->InterstialsAdsPlaceMentID)) << "still unused";
}

// After the first interstitial closes, a new Corvel one is loaded only with an asset whose single
// switch is off. In the other cases no Corvel one is left, so the second request falls to Tessaro.
struct FallbackCase {
  const char* name;
  bool asset;
  bool single;         // CorvelSingelInterstialRequest
  const char* second;  // who serves the second interstitial of the run
};

// GoogleTest finds this by argument type and prints the name instead of the bytes of the struct.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

// Adds GetParam() to the facade fixture, which TEST_P needs.
struct InterstitialFallbackTest : AdsFacadeTest, ::testing::WithParamInterface<FallbackCase> {};

TEST_P(InterstitialFallbackTest, TheSecondInterstitialOfARun) {
  const FallbackCase& c = GetParam();
  if (c.asset) WriteIds(Ids({{"CorvelSingelInterstialRequest", c.single}}));
  // These identifiers matter in the case without an asset, where nothing else supplies any.
  Build([](AdsManager& m) {
    m.corvelIntertestialID = "authored-interstitial";
    m.TessaroAdsID = "authored-game";
    m.InterstialsAdsPlaceMentID = "authored-placement";
  });
  Settle();
  ads->ShowInterstialAds();
  EXPECT_EQ(ShownDetail(ads::kInterstitialName), "Corvel · interstitial");
  Seconds(1.2f);  // it closes itself, and what replaces it (if anything) loads
  ASSERT_EQ(Overlay(), nullptr);
  Settle();
  ads->ShowInterstialAds();
  EXPECT_EQ(ShownDetail(ads::kInterstitialName), c.second);
  // Counts the requests whichever network served them.
  EXPECT_EQ(ads->interstitialRequests(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ads, InterstitialFallbackTest,
    ::testing::Values(FallbackCase{"NewCorvelOneAfterEachClose", true, false, "Corvel · interstitial"},
                      FallbackCase{"OneCorvelOnePerRun", true, true, "Tessaro · interstitial"},
                      FallbackCase{"NoAssetNoNewCorvelOne", false, false, "Tessaro · interstitial"}),
    [](const ::testing::TestParamInfo<FallbackCase>& p) { return std::string(p.param.name); });

TEST_F(AdsFacadeTest, NamedShowsUseOnlyTheirOwnNetwork) {
  WriteIds(Ids());
  Build();
  ads->ShowIntertitialTessaro();  // not initialised yet: nothing, and nothing later
  ads->ShowIntertitialCorvel();   // not loaded yet
  Settle();
  EXPECT_EQ(Overlay(), nullptr);
  ads->ShowIntertitialTessaro();
  EXPECT_EQ(ShownDetail(ads::kInterstitialName), "Tessaro · interstitial");
  Seconds(1.2f);
  // The Corvel interstitial is still there to show, since the Tessaro one shown before did not use
  // it up.
  ads->ShowIntertitialCorvel();
  EXPECT_EQ(ShownDetail(ads::kInterstitialName), "Corvel · interstitial");
}

TEST_F(AdsFacadeTest, TwoBannersInARowStayUpAndDestoryBannerRemovesTheNewer) {
  WriteIds(Ids());
  Build();
  ads->RequestBanner(corvel::AdSize::Banner(), corvel::AdPosition::Top);
  ads->RequestBanner(corvel::AdSize::MediumRectangle(), corvel::AdPosition::Center);
  Settle();
  ASSERT_EQ(Views(ads::kBannerName).size(), 2u);
  ads->DestoryBanner();
  Frames(1);
  ASSERT_EQ(Views(ads::kBannerName).size(), 1u);
  EXPECT_NE(Texts(View(ads::kBannerName)).find("320×50"), std::string::npos) << "the older one stays";
  EXPECT_TRUE(ads->bannerView) << "the reference stays set";
  // bannerView still refers to the newer banner, already gone, so the second call removes nothing
  // and the older one can no longer be reached through the facade.
  ads->DestoryBanner();
  Frames(1);
  EXPECT_EQ(Views(ads::kBannerName).size(), 1u);
}

TEST_F(AdsFacadeTest, TopBannerReplacesTheCurrentBanner) {
  WriteIds(Ids());
  Build();
  Settle();
  ads->RequestBanner(corvel::AdSize::MediumRectangle(), corvel::AdPosition::Center);
  Settle();
  // Unlike a second RequestBanner, this takes the current banner down first, so one view is left.
  // The new one sits at the top right.
  ads->TopBanner();
  Settle();
  ASSERT_EQ(Views(ads::kBannerName).size(), 1u);
  EXPECT_EQ(ads->bannerView->position(), corvel::AdPosition::TopRight);
  EXPECT_EQ(ads->bannerView->size(), corvel::AdSize::Banner());
  EXPECT_EQ(ads->bannerView->adUnitId(), "corvel-banner-offline");
  EXPECT_EQ(ads->bannerView->view(), View(ads::kBannerName));
}

struct RewardCase {
  const char* name;
  bool tessaro;
  ads::VideoOutcome outcome;
  int paid;
};

TEST_F(AdsFacadeTest, OnlyAVideoWatchedToTheEndPays) {
  // Each outcome is tried on both networks, as they report the end of a video to the facade
  // separately.
  const RewardCase cases[] = {
      {"corvel finished", false, ads::VideoOutcome::Finish, 1},
      {"corvel skipped", false, ads::VideoOutcome::Skip, 0},
      {"corvel failed", false, ads::VideoOutcome::Fail, 0},
      {"tessaro finished", true, ads::VideoOutcome::Finish, 1},
      {"tessaro skipped", true, ads::VideoOutcome::Skip, 0},
      {"tessaro failed", true, ads::VideoOutcome::Fail, 0},
  };
  WriteIds(Ids());
  Build();
  Settle();
  for (const RewardCase& c : cases) {
    SCOPED_TRACE(c.name);
    rewards = 0;
    ASSERT_TRUE(ads->RewardedAdsAvailable());
    // Kept from before the show to tell a new video from the used one. The replacement is due
    // after a skip or a failure as well.
    const auto video = ads->CorvelRewardVideo;
    // Applies to the next video, so it has to be set before the show.
    ads::SetNextVideoOutcome(c.outcome);
    if (c.tessaro)
      ads->ShowTessaroRewardedVideo();
    else
      ads->ShowRewardAds();
    Seconds(2.5f);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(rewards, c.paid);
    if (!c.tessaro) {
      EXPECT_NE(ads->CorvelRewardVideo, video) << "a used video is replaced";
    }
    Settle();  // replacements load
  }
  // The facade's total over the whole run: two of the six videos finished. The fixture's own count
  // is reset for every case.
  EXPECT_EQ(ads->rewardsPaid(), 2);
}

TEST_F(AdsFacadeTest, ARewardIsPaidOncePerVideoHoweverOftenTheNetworkSaysSo) {
  ads::Settings s = Quick();
  // Makes the network report the same reward more than once. The facade must pay the first report
  // and log the repeat, yet not block later videos, so the count goes 1, 2, 3 over three videos.
  s.repeatRewardNotice = true;
  ads::SetSettings(s);
  WriteIds(Ids());
  Build();
  Settle();
  ads->ShowRewardAds();
  Seconds(2.5f);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(CountLogs("reported its reward again"), 1);
  Settle();
  ads->ShowTessaroRewardedVideo();
  Seconds(2.5f);
  EXPECT_EQ(rewards, 2);
  Settle();
  ads->ShowRewardAds();  // the next video pays again
  Seconds(2.5f);
  EXPECT_EQ(rewards, 3);
}

TEST_F(AdsFacadeTest, ATessaroInterstitialWatchedToTheEndPaysNoReward) {
  WriteIds(Ids());
  Build();
  Settle();
  ads->ShowIntertitialTessaro();
  Seconds(1.5f);
  EXPECT_EQ(Overlay(), nullptr);
  // A finished Tessaro video does pay, so the end of an interstitial on the same network must be
  // told apart from it.
  EXPECT_EQ(rewards, 0);
}

TEST_F(AdsFacadeTest, ATessaroVideoAskedForTooEarlyShowsNothingNorDoesAReadyPlacementAlone) {
  WriteIds(Ids());
  Build();
  Settle();
  EXPECT_EQ(Overlay(), nullptr) << "the rewarded placement is ready, and nobody asked for it";
  Seconds(5.0f);
  EXPECT_EQ(Overlay(), nullptr);

  ads->ShowTessaroRewardedVideo();
  // Long enough for the video to end and pay, short enough that the placement is still reloading.
  // After a longer wait the next call could show a video instead of being refused.
  Seconds(2.1f);
  EXPECT_EQ(rewards, 1);
  ads->ShowTessaroRewardedVideo();  // reloading: too early
  EXPECT_EQ(CountLogs("Rewarded video is not ready at the moment! Please try again later!"), 1);
  // This line is logged for each request, shown or refused, while the message above comes only
  // from the refused one.
  EXPECT_EQ(CountLogs("Rewarded video = = tessaro-rewarded-offline"), 2);
  EXPECT_EQ(Overlay(), nullptr);
  Seconds(3.0f);
  EXPECT_EQ(Overlay(), nullptr) << "an unready video does nothing on screen, then or once it is ready";
  EXPECT_EQ(rewards, 1);
  ads->ShowTessaroRewardedVideo();  // asked again once ready: shown
  Seconds(2.5f);
  EXPECT_EQ(rewards, 2);
}

// The main menu's ad button, and the third name of the Corvel rewarded video.
TEST_F(AdsFacadeTest, TheCorvelRewardedVideoAnswersToAllThreeNames) {
  WriteIds(Ids());
  Build();
  Settle();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    if (i == 0) ads->ShowRewardAds();
    if (i == 1) ads->CorvelRewarded();
    if (i == 2) ads->ShowCorvelRewardAds();
    EXPECT_EQ(ShownDetail(ads::kRewardedName), "Corvel · rewarded video");
    Seconds(5.0f);  // headless, it plays to its end and closes; a new one loads
  }
}

TEST_F(AdsFacadeTest, RewardListenersCanBeRemovedAndTheRewardArrivesOnALaterFrame) {
  // Keeps the video open until its close button is pressed, so the test decides when the reward
  // falls due.
  ads::SetAutoResolve(false);
  WriteIds(Ids());
  Build();
  int other = 0;
  const int id = ads->OnUserEarnedReward.Add([&] { ++other; });
  Settle();
  ads->ShowRewardAds();
  Seconds(2.5f);
  // Removed after the video was shown but before its reward is paid, so listeners are looked up at
  // payment and not when the ad is asked for.
  ads->OnUserEarnedReward.Remove(id);
  ASSERT_TRUE(UiEventSystem::ClickPath(engine, "Ad Overlay/Rewarded Video/Close Button"));
  // The press only marks the reward as due and the next frame delivers it, so listeners do not run
  // inside the button's handler.
  EXPECT_EQ(rewards, 0) << "not inside the press";
  Frames(1);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(other, 0);
}

TEST_F(AdsFacadeTest, FailureRateOneFailsEveryLoadLogsItAndTheGameGoesOn) {
  ads::Settings s = Quick();
  s.failRate = 1.0f;
  ads::SetSettings(s);
  WriteIds(Ids());
  Build();
  Settle();
  ads->RequestBanner(corvel::AdSize::Banner(), corvel::AdPosition::Top);
  Settle();
  // The ad objects exist although their loads failed, so an ad counts as available only if
  // IsLoaded() says so.
  EXPECT_FALSE(ads->interstitial->IsLoaded());
  EXPECT_FALSE(ads->CorvelRewardVideo->IsLoaded());
  EXPECT_FALSE(ads->RewardedAdsAvailable());
  EXPECT_GE(CountLogs("ads: interstitial failed to load"), 1);
  EXPECT_GE(CountLogs("ads: rewarded video failed to load"), 1);
  EXPECT_GE(CountLogs("ads: banner failed to load"), 1);
  EXPECT_GE(CountLogs("ads: tessaro placement tessaro-interstitial-offline failed to load"), 1);
  ads->ShowInterstialAds();
  ads->ShowRewardAds();
  ads->ShowTessaroRewardedVideo();
  Settle();
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(rewards, 0);
  // With every load failed, a scene change and two more seconds must still run and leave the
  // facade in place.
  engine.LoadSceneNow(engine.RegisterScene("Menu", [](Scene&) {}));
  Seconds(2.0f);
  EXPECT_EQ(AdsManager::Instance, ads);
}

TEST_F(AdsFacadeTest, TheFacadeAndItsAdsSurviveSceneLoads) {
  WriteIds(Ids());
  Build();
  Settle();
  EXPECT_EQ(AdsManager::Instance, ads);
  // The facade was created in the Boot scene but now belongs to the persistent scene, which is why
  // loading another scene does not destroy it.
  EXPECT_EQ(ads->gameObject().scene(), &engine.persistentScene());
  ads->RequestBanner(corvel::AdSize::Banner(), corvel::AdPosition::Top);
  // Without this the interstitial would close itself while the test settles, and no close button
  // would be left to press after the scene load.
  ads::SetAutoResolve(false);
  ads->ShowInterstialAds();
  engine.LoadSceneNow(engine.RegisterScene("GamePlay", [](Scene&) {}));
  Settle();
  EXPECT_EQ(AdsManager::Instance, ads);
  EXPECT_EQ(Views(ads::kBannerName).size(), 1u);
  EXPECT_TRUE(UiEventSystem::ClickPath(engine, "Ad Overlay/Interstitial/Close Button"));
  Settle();
  EXPECT_TRUE(ads->interstitial->IsLoaded()) << "the next one was loaded after the close";
}

TEST_F(AdsFacadeTest, AFacadeThatIsNotLiveCountsRequestsAndShowsNothing) {
  // As the race tests hold it: a template, never created in a scene.
  engine.LoadSceneNow(engine.RegisterScene("Race", [this](Scene& s) {
    // A component on a template does not start up, so no network is initialised and no ad is
    // loaded.
    ads = s.CreateTemplate("Ads")->AddComponent<AdsManager>();
  }));
  ads->ShowInterstialAds();
  ads->ShowInterstialAds();
  Settle();
  // The request is counted before anything is shown, so callers can be tested by this count
  // without a live facade.
  EXPECT_EQ(ads->interstitialRequests(), 2);
  EXPECT_EQ(Overlay(), nullptr);
}

}  // namespace
