/*
 * Drives the ad placements of a scene through the ads facade: buttons that request ads, panels
 * that hold a banner while shown, and a relay that passes earned rewards to its listeners. A test
 * builds a scene, lets the first ads load, then shows a panel or presses a button, steps time and
 * reads the ad views on the overlay. The facade is one shared instance and holds a single current
 * banner, so placements can affect one another. The relay hears rewards only after its panel has
 * been up for a second of game time, which makes the order and length of the waits part of each
 * test.
 */
#include "services/ad_placements.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../platform/ads/ads_test_support.h"
#include "platform/assets/assets.h"
#include "platform/ui/layout.h"

using namespace zv;
using zv::testing::AdsTestBase;
namespace corvel = zv::ads::corvel;

namespace {

// A scene with the ads facade (authored identifiers, no asset) and whatever the test adds after it.
struct PlacementsTest : AdsTestBase {
  // Set by Build only, so it stays null in a test that registers its own scene.
  AdsManager* ads = nullptr;
  int rewards = 0;  // calls of the authored reward listener

  PlacementsTest() {
    ads::Settings s = Quick();
    // With 0.3 s videos a reward can be paid well inside the relay's wait, which the early-reward
    // test needs.
    s.rewardSeconds = 0.3f;  // videos shorter than the listeners' 1.0 s wait
    ads::SetSettings(s);
    Assets::SetRoot("/nonexistent/zv-ads-placements");
    // The pointer is static and outlives a test. Build creates a facade only when it is null, so a
    // leftover value would leave `ads` unset.
    AdsManager::Instance = nullptr;
  }
  ~PlacementsTest() override {
    AdsManager::Instance = nullptr;
    Assets::SetRoot({});
  }

  // `content` runs after the facade exists, so what it adds can find one. The scene count in the
  // name keeps names distinct if a test builds more than once.
  void Build(const std::function<void(Scene&)>& content = {}) {
    engine.LoadSceneNow(engine.RegisterScene("Scene " + std::to_string(engine.sceneCountInBuildSettings()),
                                             [this, content](Scene& s) {
                                               // The facade survives a scene load, as the
                                               // double-reward test shows by using it in the next
                                               // scene. A further build therefore keeps the one
                                               // already registered.
                                               if (!AdsManager::Instance) {
                                                 ads = s.CreateObject("AdsManager")->AddComponent<AdsManager>();
                                                 // Each slot gets a different identifier, so a test
                                                 // can tell which one a request used.
                                                 ads->corvelBannerID = "banner-unit";
                                                 ads->corvelBigBannerID = "big-banner-unit";
                                                 ads->corvelIntertestialID = "interstitial-unit";
                                                 ads->corvelRewadedAdId = "rewarded-unit";
                                                 ads->TessaroAdsID = "game";
                                                 ads->InterstialsAdsPlaceMentID = "video";
                                                 ads->RewardedPlacementId = "rewardedVideo";
                                               }
                                               // Calling an empty std::function would throw, and
                                               // the default argument is empty.
                                               if (content) content(s);
                                             }));
  }
  // Gives requested ads time to load. Game time passes as well, so calling this with a reward
  // panel already up would use up the relay's one-second wait.
  void Settle() { Seconds(1.0f); }

  // An inactive panel with a reward relay whose authored listener counts `rewards`.
  RewaredAdsEvents* RewardPanel(Scene& s) {
    SceneObject* panel = s.CreateObject("Level Complete UI");
    // Hidden before the relay is added, so its wait begins when the test shows the panel and not
    // during the load.
    panel->SetActive(false);
    auto* r = panel->AddComponent<RewaredAdsEvents>();
    r->AddListener([this] { ++rewards; });
    return r;
  }
  // A watched Corvel video, start to end.
  void WatchCorvelVideo() {
    // A failed ASSERT here leaves only this helper; the calling test carries on, so look at the
    // first failure reported.
    ASSERT_TRUE(ads->CorvelRewardVideo && ads->CorvelRewardVideo->IsLoaded());
    ads->ShowRewardAds();
    // Covers the 0.3 s video and its closing; the empty overlay then confirms that it ended.
    Seconds(0.4f);
    ASSERT_EQ(Overlay(), nullptr);
  }
  std::string ShownDetail(std::string_view view) {
    SceneObject* v = View(view);
    SceneObject* d = v ? v->FindChild("Detail") : nullptr;
    return d ? d->GetComponent<TextLabel>()->text : std::string("(nothing shown)");
  }
};

TEST_F(PlacementsTest, BannerStylesGiveTheirSizes) {
  struct Case {
    int style;
    corvel::AdSize size;
  };
  // A size that no style yields, so an untouched value cannot be mistaken for one that was set.
  const corvel::AdSize before{123, 45, false};
  const Case cases[] = {
      {0, corvel::AdSize::Banner()},
      {1, corvel::AdSize::SmartBanner()},
      {2, corvel::AdSize::MediumRectangle()},
      {7, before},  // not a style: the size stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    corvel::AdSize a = before, b = before;
    // Two separate enums carry the same style numbers, each with its own overload; both must give
    // the same size.
    ApplyBannerStyle(static_cast<adsizes>(c.style), a);
    ApplyBannerStyle(static_cast<adsize>(c.style), b);
    EXPECT_EQ(a, c.size);
    EXPECT_EQ(b, c.size);
  }
}

TEST_F(PlacementsTest, AdStarterButtonsReachTheFacade) {
  AdStarter* starter = nullptr;
  Build([&](Scene& s) {
    starter = s.CreateObject("Ad Buttons")->AddComponent<AdStarter>();
    starter->bannerstyle = adsizes::smartbanner;
    starter->adPosition = corvel::AdPosition::Bottom;
  });
  EXPECT_EQ(starter->size, corvel::AdSize::SmartBanner()) << "the style sets the size when it becomes active";
  EXPECT_FALSE(ads->bannerView) << "it requests nothing by itself";
  Settle();

  starter->ShowBanner();
  EXPECT_EQ(ads->bannerView->size(), corvel::AdSize::SmartBanner());
  EXPECT_EQ(ads->bannerView->position(), corvel::AdPosition::Bottom);
  // The plain banner button also uses the big banner's unit, not the one in corvelBannerID.
  EXPECT_EQ(ads->bannerView->adUnitId(), "big-banner-unit");
  starter->ShowBigBanner();
  // The big banner button ignores the style and position set on the component and has its own.
  EXPECT_EQ(ads->bannerView->size(), corvel::AdSize::MediumRectangle());
  EXPECT_EQ(ads->bannerView->position(), corvel::AdPosition::BottomLeft);
  starter->DestroyBanenrAds();
  // Destroying leaves the view object in place and marks it, so the pointer can still be read
  // afterwards.
  EXPECT_TRUE(ads->bannerView->IsDestroyed());

  struct Press {
    void (AdStarter::*op)();
    const char* view;
    const char* detail;
  };
  const Press presses[] = {
      {&AdStarter::ShowInterstitialCorvel, "Interstitial", "Corvel · interstitial"},
      // Without the ad ids asset no Corvel interstitial follows the first: Tessaro serves from now on.
      {&AdStarter::ShowInterstitial, "Interstitial", "Tessaro · interstitial"},
      {&AdStarter::ShowInterstitialTessaro, "Interstitial", "Tessaro · interstitial"},
      {&AdStarter::ShowRewardedAd, "Rewarded Video", "Corvel · rewarded video"},
      {&AdStarter::ShowRewardedCorvel, "Rewarded Video", "Corvel · rewarded video"},
      {&AdStarter::ShowRewardedTessaro, "Rewarded Video", "Tessaro · rewarded video"},
  };

  // The rows depend on their order: the first press uses up the only Corvel interstitial, which is
  // why the second is served by Tessaro.
  for (const Press& p : presses) {
    SCOPED_TRACE(p.detail);
    (starter->*p.op)();
    EXPECT_EQ(ShownDetail(p.view), p.detail);
    Seconds(1.2f);  // it ends by itself
    // Rows share view names, so the old view must be gone or the next row could read its text.
    ASSERT_EQ(View(p.view), nullptr);
    Settle();  // its replacement loads
  }
  EXPECT_EQ(ads->interstitialRequests(), 1) << "only the plain interstitial button counts as a request";
}

TEST_F(PlacementsTest, ABigBannerPanelHasItsBannerWhileItIsUp) {
  SceneObject* panel = nullptr;
  Build([&](Scene& s) {
    panel = s.CreateObject("Settings");
    auto* b = panel->AddComponent<CorvelBigBannerAd>();
    b->bannerstyle = adsize::banner;
    b->adPosition = corvel::AdPosition::TopLeft;
  });
  Settle();
  ASSERT_EQ(Views(ads::kBannerName).size(), 1u);
  EXPECT_EQ(ads->bannerView->size(), corvel::AdSize::Banner());
  EXPECT_EQ(ads->bannerView->position(), corvel::AdPosition::TopLeft);
  // The count is taken before the panel is hidden and shown again, so it covers the first showing
  // alone.
  EXPECT_EQ(CountLogs("ads: panel banner 320×50"), 1);
  panel->SetActive(false);
  Frames(1);
  EXPECT_EQ(Overlay(), nullptr);
  panel->SetActive(true);
  Settle();
  // One view, not two: showing the panel again gets a new banner and the earlier one does not come
  // back.
  EXPECT_EQ(Views(ads::kBannerName).size(), 1u);
}

struct TwoBannerPanelsTest : PlacementsTest, ::testing::WithParamInterface<bool> {};

TEST_P(TwoBannerPanelsTest, HidingEitherTakesTheNewerBanner) {
  const bool hideOlder = GetParam();
  SceneObject *older = nullptr, *newer = nullptr;
  Build([&](Scene& s) {
    older = s.CreateObject("Shop");
    older->SetActive(false);
    older->AddComponent<CorvelBigBannerAd>()->adPosition = corvel::AdPosition::TopLeft;
    newer = s.CreateObject("Settings");
    newer->SetActive(false);
    newer->AddComponent<CorvelBigBannerAd>()->adPosition = corvel::AdPosition::BottomRight;
  });
  // The order of these two calls decides which banner is newer; both panels were built hidden for
  // that reason.
  older->SetActive(true);
  newer->SetActive(true);
  Settle();
  ASSERT_EQ(Views(ads::kBannerName).size(), 2u);
  (hideOlder ? older : newer)->SetActive(false);
  Frames(1);
  // The facade keeps only the latest banner as its current one, and hiding a panel removes that
  // one, whichever panel asked for it.
  ASSERT_EQ(Views(ads::kBannerName).size(), 1u);
  // On a 1280 wide screen the top-left banner starts at x = 0, while one at the bottom right would
  // start further in.
  EXPECT_EQ(UiLayout::RectOf(*View(ads::kBannerName), {1280, 720}).x, 0.0f)
      << "the older panel's banner (top-left) is the one left";
}

INSTANTIATE_TEST_SUITE_P(Ads, TwoBannerPanelsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           // Names the two runs by what they hide, where the default would be a
                           // bare index.
                           return std::string(p.param ? "HidingTheOlderPanel" : "HidingTheNewerPanel");
                         });

TEST_F(PlacementsTest, ARewardEarnedWithinASecondOfThePanelAppearingReachesNoListener) {
  RewaredAdsEvents* relay = nullptr;
  Build([&](Scene& s) { relay = RewardPanel(s); });
  Settle();
  relay->gameObject().SetActive(true);
  EXPECT_FALSE(relay->registered());
  WatchCorvelVideo();  // paid 0.4 s after the panel appeared
  EXPECT_EQ(ads->rewardsPaid(), 1);
  EXPECT_EQ(rewards, 0);

  // 0.4 s of video and 0.7 s more make 1.1 s since the panel appeared, just past the relay's
  // second. The same pause lets the next video load.
  Seconds(0.7f);
  EXPECT_TRUE(relay->registered());
  WatchCorvelVideo();
  EXPECT_EQ(rewards, 1);

  relay->gameObject().SetActive(false);
  EXPECT_FALSE(relay->registered());
  Settle();
  WatchCorvelVideo();
  EXPECT_EQ(rewards, 1) << "a hidden panel hears nothing";
  // The facade counts all three videos as paid, while the listener heard only the second.
  EXPECT_EQ(ads->rewardsPaid(), 3);
}

TEST_F(PlacementsTest, TheListenersWaitCountsGameTime) {
  RewaredAdsEvents* relay = nullptr;
  Build([&](Scene& s) { relay = RewardPanel(s); });
  Settle();
  engine.SetTimeScale(0.0f);
  relay->gameObject().SetActive(true);
  // Frames keep running for three seconds but game time stands still, so none of this counts
  // towards the wait.
  Seconds(3.0f);
  EXPECT_FALSE(relay->registered()) << "paused, the second does not pass";
  engine.SetTimeScale(1.0f);
  Seconds(1.05f);
  EXPECT_TRUE(relay->registered());
}

TEST_F(PlacementsTest, APanelHiddenBeforeItsSecondIsNeverRegistered) {
  RewaredAdsEvents* relay = nullptr;
  Build([&](Scene& s) { relay = RewardPanel(s); });
  Settle();
  relay->gameObject().SetActive(true);
  Seconds(0.5f);
  relay->gameObject().SetActive(false);
  // Well past the moment the wait would have ended, so a wait that survived hiding would have
  // registered by now.
  Seconds(2.0f);
  EXPECT_FALSE(relay->registered());
  WatchCorvelVideo();
  EXPECT_EQ(rewards, 0);
  EXPECT_TRUE(ads->OnUserEarnedReward.empty());
}

TEST_F(PlacementsTest, RegisteringTwiceStillRelaysOneRewardOnce) {
  RewaredAdsEvents* relay = nullptr;
  Build([&](Scene& s) { relay = RewardPanel(s); });
  Settle();
  relay->gameObject().SetActive(true);
  Seconds(1.1f);
  // The relay has already registered itself after 1.1 s; this second call must not add another
  // entry, or one video would pay twice.
  relay->UserEnared();
  EXPECT_EQ(ads->OnUserEarnedReward.size(), 1u);
  WatchCorvelVideo();
  EXPECT_EQ(rewards, 1);
}

TEST_F(PlacementsTest, TheWinPanelsDoubleRewardPaysOnceAndMovesOn) {
  // The double-reward wiring as a scene author does it: the relay's listener takes the reward and loads
  // the next scene, which ends the panel (and its registration) with it.
  int paid = 0;
  // Registered before Build so that the listener can capture its index by value.
  const int next = engine.RegisterScene("Next", [](Scene& s) { s.CreateObject("Next Race"); });
  RewaredAdsEvents* relay = nullptr;
  Build([&](Scene& s) {
    relay = RewardPanel(s);
    // Removes the counting listener that RewardPanel added, leaving the paying one alone.
    relay->onRewardedAdsDisplayed.clear();
    relay->AddListener([&paid, next] {
      ++paid;
      SceneManager::LoadScene(next);
    });
  });
  Settle();
  relay->gameObject().SetActive(true);
  Seconds(1.1f);
  // Applies to the next video only: the skipped one pays nothing, and the one after it runs to its
  // end and pays.
  ads::SetNextVideoOutcome(ads::VideoOutcome::Skip);
  relay->ShowRewaredAd();  // Tessaro, skipped
  Seconds(0.6f);
  EXPECT_EQ(paid, 0);
  Settle();
  relay->ShowCorvelRewaredAd();
  Seconds(0.4f);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(SceneManager::ActiveName(), "Next");
  EXPECT_TRUE(ads->OnUserEarnedReward.empty()) << "the panel went with its scene";
  Settle();
  ads->ShowTessaroRewardedVideo();
  Seconds(0.4f);
  // The relay ended with its scene, so a later video shown through the surviving facade finds no
  // listener to pay.
  EXPECT_EQ(paid, 1);
}

TEST_F(PlacementsTest, WithoutAFacadeThePlacementsDoNothing) {
  AdStarter* starter = nullptr;
  RewaredAdsEvents* relay = nullptr;
  SceneObject* bannerPanel = nullptr;
  // Registers the scene directly, because Build would create a facade.
  engine.LoadSceneNow(engine.RegisterScene("Bare", [&](Scene& s) {
    starter = s.CreateObject("Ad Buttons")->AddComponent<AdStarter>();
    relay = RewardPanel(s);
    bannerPanel = s.CreateObject("Shop");
    bannerPanel->AddComponent<CorvelBigBannerAd>();
  }));
  for (auto op : {&AdStarter::ShowBanner, &AdStarter::ShowBigBanner, &AdStarter::DestroyBanenrAds,
                  &AdStarter::ShowInterstitial, &AdStarter::ShowRewardedAd, &AdStarter::ShowInterstitialCorvel,
                  &AdStarter::ShowInterstitialTessaro, &AdStarter::ShowRewardedCorvel, &AdStarter::ShowRewardedTessaro})
    (starter->*op)();
  relay->gameObject().SetActive(true);
  relay->ShowRewaredAd();
  relay->ShowCorvelRewaredAd();
  // Long enough for the relay's second to pass, so the relay gets to the point of registering and
  // finds no facade to register with.
  Seconds(1.5f);
  bannerPanel->SetActive(false);
  EXPECT_FALSE(relay->registered());
  EXPECT_EQ(Overlay(), nullptr);
  // A lower bound: nine button calls, two reward requests and the panel's banner all run without a
  // facade.
  EXPECT_GE(CountLogs("no ads facade"), 10);
}

}  // namespace
