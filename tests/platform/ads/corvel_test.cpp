/*
 * Drives the offline Corvel network through its public calls and checks both what is painted and
 * what is reported. The fixture's factories hook handlers that append a word to one list, the
 * tests run engine time forward, and then they compare that list and look for views under the
 * overlay. Quick() sets 0.5 s for a load, 1 s for an interstitial and 2 s for a rewarded video, so
 * the waits are chosen to fall just before or just after those limits. Settings, the auto-resolve
 * switch and the next video outcome are global, and the base fixture resets them around each test.
 */
#include "platform/ads/corvel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ads_test_support.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"

using namespace zv;
using zv::testing::AdsTestBase;
namespace corvel = zv::ads::corvel;

namespace {

struct CorvelTest : AdsTestBase {
  // Shared by all ads of a test, so it shows the order of events across ads, but an entry does not
  // say which ad sent it.
  std::vector<std::string> heard;

  // Runs after the base constructor has reset the settings. A test that wants others starts from
  // Quick() and calls SetSettings again before it loads anything.
  CorvelTest() { ads::SetSettings(Quick()); }

  // Hooks the handlers but leaves the loading to the caller, so no notice can come before there is
  // somebody to hear it.
  std::shared_ptr<corvel::InterstitialAd> Interstitial(std::string unit = "corvel-interstitial-offline") {
    auto ad = corvel::InterstitialAd::Create(std::move(unit));
    ad->OnAdLoaded.Add([this] { heard.push_back("loaded"); });
    ad->OnAdFailedToLoad.Add([this](const corvel::AdError&) { heard.push_back("failed"); });
    ad->OnAdOpening.Add([this] { heard.push_back("opening"); });
    ad->OnAdClosed.Add([this] { heard.push_back("closed"); });
    return ad;
  }
  // Listens for two events more than the interstitial: a show that fails and the reward. The
  // reward's content is ignored, as only its place in the order is checked.
  std::shared_ptr<corvel::RewardedAd> Rewarded(std::string unit = "corvel-rewarded-offline") {
    auto ad = corvel::RewardedAd::Create(std::move(unit));
    ad->OnAdLoaded.Add([this] { heard.push_back("loaded"); });
    ad->OnAdFailedToLoad.Add([this](const corvel::AdError&) { heard.push_back("failed"); });
    ad->OnAdOpening.Add([this] { heard.push_back("opening"); });
    ad->OnAdFailedToShow.Add([this](const corvel::AdError&) { heard.push_back("failed to show"); });
    ad->OnAdClosed.Add([this] { heard.push_back("closed"); });
    ad->OnUserEarnedReward.Add([this](const corvel::Reward&) { heard.push_back("reward"); });
    return ad;
  }
  // Unlike the other two factories this one also starts the load. Its entries begin with "banner",
  // so they can be told apart when several kinds of ad run in one test.
  std::shared_ptr<corvel::BannerView> Banner(corvel::AdSize size, corvel::AdPosition pos,
                                             std::string unit = "corvel-banner-offline") {
    auto b = corvel::BannerView::Create(std::move(unit), size, pos);
    b->OnAdLoaded.Add([this] { heard.push_back("banner loaded"); });
    b->OnAdFailedToLoad.Add([this](const corvel::AdError&) { heard.push_back("banner failed"); });
    b->OnAdOpening.Add([this] { heard.push_back("banner opening"); });
    b->OnAdClosed.Add([this] { heard.push_back("banner closed"); });
    b->LoadAd(corvel::AdRequest{});
    return b;
  }
  // Waits 0.6 s, just past the 0.5 s load time, and then clears the list so that later comparisons
  // begin with the show. A failed ASSERT leaves only this helper, not the test that called it.
  template <class Ad>
  void LoadNow(const std::shared_ptr<Ad>& ad) {
    ad->LoadAd(corvel::AdRequest{});
    Seconds(0.6f);
    ASSERT_TRUE(ad->IsLoaded());
    heard.clear();
  }
  using Strings = std::vector<std::string>;
};

TEST_F(CorvelTest, NotificationsArriveOnALaterFrameNeverInsideTheCall) {
  ads::Settings s = Quick();
  s.loadSeconds = 0.0f;  // even an instant load reports on the next frame
  ads::SetSettings(s);
  auto ad = Interstitial();
  ad->LoadAd(corvel::AdRequest{});
  EXPECT_TRUE(heard.empty());
  Frames(1);
  EXPECT_EQ(heard, Strings{"loaded"});

  heard.clear();
  ad->Show();
  EXPECT_NE(View(ads::kInterstitialName), nullptr) << "the ad paints at once";
  EXPECT_TRUE(heard.empty()) << "but its opening is told on the next frame";
  Frames(1);
  EXPECT_EQ(heard, Strings{"opening"});

  bool initialised = false;
  // The load and the show above already worked, so ads do not depend on this call. Its report is
  // due after 0.25 s, which the 0.3 s below covers.
  corvel::Initialize("corvel-app-offline", [&](const corvel::InitializationStatus&) { initialised = true; });
  EXPECT_FALSE(initialised);
  EXPECT_FALSE(corvel::IsInitialized());
  Seconds(0.3f);
  EXPECT_TRUE(initialised);
  EXPECT_TRUE(corvel::IsInitialized());
}

TEST_F(CorvelTest, LoadsAndHeadlessAdsRunOnRealTimeWhileTheGameIsPaused) {
  engine.SetTimeScale(0.0f);
  auto ad = Interstitial();
  ad->LoadAd(corvel::AdRequest{});
  // 0.4 s is short of the 0.5 s load time, and the further 0.2 s makes 0.6 s and passes it. The
  // show is bracketed the same way: still up after 0.9 s, gone after 1.1 s with a display time of
  // 1 s.
  Seconds(0.4f);
  EXPECT_FALSE(ad->IsLoaded());
  Seconds(0.2f);
  ASSERT_TRUE(ad->IsLoaded());
  ad->Show();
  Seconds(0.9f);
  EXPECT_NE(View(ads::kInterstitialName), nullptr);
  Seconds(0.2f);
  EXPECT_EQ(View(ads::kInterstitialName), nullptr) << "closed itself after its display time";
  EXPECT_EQ(heard, (Strings{"loaded", "opening", "closed"}));
  EXPECT_EQ(engine.time(), 0.0) << "no game time passed";
}

TEST_F(CorvelTest, FailureRateOneFailsEveryLoadLogsItAndShowsNothing) {
  ads::Settings s = Quick();
  s.failRate = 1.0f;
  ads::SetSettings(s);
  auto a = Interstitial();
  auto r = Rewarded();
  a->LoadAd(corvel::AdRequest{});
  r->LoadAd(corvel::AdRequest{});
  auto b = Banner(corvel::AdSize::Banner(), corvel::AdPosition::Top);
  Seconds(1.0f);
  // The failures come in the order of the LoadAd calls. The banner is last because Banner() starts
  // its load as it is created.
  EXPECT_EQ(heard, (Strings{"failed", "failed", "banner failed"}));
  EXPECT_EQ(CountLogs("failed to load"), 3);
  // An interstitial that is not loaded ignores Show without a notice, while the rewarded video
  // answers with a failure.
  a->Show();
  r->Show();
  Frames(2);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(heard.back(), "failed to show") << "a rewarded video that is not loaded says so";

  a->LoadAd(corvel::AdRequest{});  // a failed ad may be loaded again (and fails again)
  Seconds(0.6f);
  EXPECT_EQ(CountLogs("failed to load"), 4);
}

TEST_F(CorvelTest, AnEmptyAdUnitFailsToLoad) {
  // The failure rate is left at Quick()'s value, under which named units load in the other tests,
  // so the empty unit alone is the cause.
  auto a = Interstitial("");
  a->LoadAd(corvel::AdRequest{});
  Seconds(0.6f);
  EXPECT_EQ(heard, Strings{"failed"});
  EXPECT_FALSE(a->IsLoaded());
}

// Which of 24 loads fail at rate 0.5, and the engine's next draws afterwards.
struct Draws {
  // Entry i belongs to "unit-i". The list stays empty when the run was made without ads.
  std::vector<bool> failed;
  // Drawn after the loads have ended, so a draw taken by the ads from the same generator would
  // shift these numbers.
  std::vector<int> engineDraws;
};
// Runs on an engine of its own so that its seed can be chosen. The ads are declared after the
// engine and are therefore released before it.
Draws LoadMany(std::uint32_t engineSeed, bool withAds) {
  Engine e;
  e.SeedRandom(engineSeed);
  Draws d;
  std::vector<std::shared_ptr<corvel::InterstitialAd>> ads;
  if (withAds)
    for (int i = 0; i < 24; ++i) {
      ads.push_back(corvel::InterstitialAd::Create("unit-" + std::to_string(i)));
      ads.back()->LoadAd(corvel::AdRequest{});
    }
  // Runs whether or not there are ads, so both kinds of run spend the same frames before the draws
  // are compared.
  e.RunSeconds(1.0f);
  for (auto& a : ads) d.failed.push_back(!a->IsLoaded());
  for (int i = 0; i < 8; ++i) d.engineDraws.push_back(e.RandomRange(0, 1000));
  return d;
}

TEST_F(CorvelTest, FailuresComeFromTheNetworksOwnSeededGeneratorNotTheEngines) {
  ads::Settings s = Quick();
  s.failRate = 0.5f;
  s.seed = 1234;
  ads::SetSettings(s);
  const Draws a = LoadMany(7, true);
  // Only the engine's seed differs from the run before. The settings are not set again in between,
  // so the outcomes must not depend on how much the previous run drew.
  const Draws b = LoadMany(99, true);
  EXPECT_EQ(a.failed, b.failed) << "the same network seed fails the same loads, whatever the engine's seed";
  const auto fails = std::count(a.failed.begin(), a.failed.end(), true);
  // With none or all of the 24 loads failing, equal lists would say nothing about the seed.
  EXPECT_GT(fails, 0);
  EXPECT_LT(fails, 24);
  EXPECT_EQ(a.engineDraws, LoadMany(7, false).engineDraws) << "ads draw nothing from the engine's generator";

  s.seed = 4321;
  ads::SetSettings(s);
  EXPECT_NE(LoadMany(7, true).failed, a.failed) << "another network seed, other failures";
}

TEST_F(CorvelTest, BannersSitAtTheirPositionInTheirSize) {
  using P = corvel::AdPosition;
  struct Case {
    corvel::AdSize size;
    P position;
    ScreenRect expected;  // on the 1280 x 720 reference screen
  };
  const corvel::AdSize sb = corvel::AdSize::Banner(), mr = corvel::AdSize::MediumRectangle(),
                       smart = corvel::AdSize::SmartBanner();
  // The rectangles follow from the 1280 x 720 screen. A 320 x 50 banner is centred at x = (1280 -
  // 320) / 2 = 480 and sits at the bottom at y = 720 - 50 = 670. The 300 x 250 rectangle is
  // centred at (490, 235). The smart banner takes the full width, so its x is 0 even at
  // BottomRight.
  const Case cases[] = {
      {sb, P::Top, {480, 0, 320, 50}},          {sb, P::Bottom, {480, 670, 320, 50}},
      {sb, P::TopLeft, {0, 0, 320, 50}},        {sb, P::TopRight, {960, 0, 320, 50}},
      {sb, P::BottomLeft, {0, 670, 320, 50}},   {sb, P::BottomRight, {960, 670, 320, 50}},
      {sb, P::Center, {480, 335, 320, 50}},     {mr, P::BottomLeft, {0, 470, 300, 250}},
      {mr, P::Center, {490, 235, 300, 250}},     {smart, P::Top, {0, 0, 1280, 50}},
      {smart, P::BottomRight, {0, 670, 1280, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.Describe() + " at " + std::to_string(static_cast<int>(c.position)));
    auto b = Banner(c.size, c.position);
    EXPECT_EQ(b->view(), nullptr) << "shown once loaded";
    Seconds(0.6f);
    ASSERT_NE(b->view(), nullptr);
    const ScreenRect r = UiLayout::RectOf(*b->view(), {1280, 720});
    EXPECT_NEAR(r.x, c.expected.x, 0.01f);
    EXPECT_NEAR(r.y, c.expected.y, 0.01f);
    EXPECT_NEAR(r.w, c.expected.w, 0.01f);
    EXPECT_NEAR(r.h, c.expected.h, 0.01f);
    EXPECT_EQ(Texts(b->view()), "Ad — offline · " + c.size.Describe());
    // Each row removes its banner, and the frame after it lets the removal take effect. A banner
    // left over would keep the overlay alive and break the check after the loop.
    b->Destroy();
    Frames(1);
  }
  EXPECT_EQ(Overlay(), nullptr) << "the overlay goes with its last ad";
  EXPECT_EQ(corvel::AdSize::SmartBanner().Describe(), "full width×50");
}

TEST_F(CorvelTest, TheOverlayPaintsOverEveryScreenAndSurvivesSceneLoads) {
  auto b = Banner(corvel::AdSize::Banner(), corvel::AdPosition::Top);
  Seconds(0.6f);
  SceneObject* root = Overlay();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, "Ad Overlay");
  EXPECT_EQ(root->scene(), &engine.persistentScene());
  ASSERT_NE(root->GetComponent<UiCanvas>(), nullptr);
  EXPECT_EQ(root->GetComponent<UiCanvas>()->sortingOrder, 1000);

  // The new scene has a canvas of its own, so this replaces the whole screen. The pointer
  // comparison below shows that the overlay was kept and not built again.
  engine.LoadSceneNow(engine.RegisterScene("Other", [](Scene& s) { s.CreateObject("Canvas"); }));
  Frames(2);
  EXPECT_EQ(Overlay(), root);
  EXPECT_NE(b->view(), nullptr);
  EXPECT_EQ(engine.FindPath("Ad Overlay/Banner"), b->view());
}

TEST_F(CorvelTest, AForgottenBannerStaysUpUntilDestroyed) {
  auto kept = Banner(corvel::AdSize::Banner(), corvel::AdPosition::Top);
  Banner(corvel::AdSize::MediumRectangle(), corvel::AdPosition::Center);  // handle dropped at once
  Seconds(0.6f);
  EXPECT_EQ(Views(ads::kBannerName).size(), 2u);
  kept->Destroy();
  EXPECT_TRUE(kept->IsDestroyed());
  Frames(1);
  ASSERT_EQ(Views(ads::kBannerName).size(), 1u);
  // There is no handle left for this banner, so its size in the text is what identifies it as the
  // medium rectangle.
  EXPECT_NE(Texts(View(ads::kBannerName)).find("300×250"), std::string::npos);
  kept->LoadAd(corvel::AdRequest{});  // a destroyed banner stays gone
  Seconds(0.6f);
  EXPECT_EQ(Views(ads::kBannerName).size(), 1u);
}

TEST_F(CorvelTest, HiddenBannersLoadButShowOnlyWhenShown) {
  // Created by hand because Banner() would start the load before Hide could be called.
  auto b = corvel::BannerView::Create("corvel-banner-offline", corvel::AdSize::Banner(), corvel::AdPosition::Top);
  b->Hide();
  b->LoadAd(corvel::AdRequest{});
  Seconds(0.6f);
  EXPECT_TRUE(b->IsLoaded());
  EXPECT_EQ(b->view(), nullptr);
  // The ad is loaded already, so the view is there at once, without waiting for a frame.
  b->Show();
  EXPECT_NE(b->view(), nullptr);
  b->Hide();
  Frames(1);
  EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(CorvelTest, PressingABannerOpensAndClosesItOnTheNextFrame) {
  auto b = Banner(corvel::AdSize::Banner(), corvel::AdPosition::Bottom);
  Seconds(0.6f);
  heard.clear();
  auto* press = b->view()->GetComponent<Button>();
  ASSERT_NE(press, nullptr);
  // A press on a banner opens no panel in this network. It only queues the two notices, and both
  // arrive in the same frame.
  ASSERT_TRUE(press->Click());
  EXPECT_TRUE(heard.empty());
  Frames(1);
  EXPECT_EQ(heard, (Strings{"banner opening", "banner closed"}));
  EXPECT_NE(b->view(), nullptr) << "the banner stays";
}

TEST_F(CorvelTest, TestIdentifiersShowTestAd) {
  auto real = Banner(corvel::AdSize::Banner(), corvel::AdPosition::TopLeft, "corvel-banner-offline");
  auto test = Banner(corvel::AdSize::Banner(), corvel::AdPosition::TopRight, std::string(corvel::kTestBannerId));
  Seconds(0.6f);
  EXPECT_EQ(Texts(real->view()).find("Test ad"), std::string::npos);
  // The mark comes from the identifier alone and is added after the size.
  EXPECT_EQ(Texts(test->view()), "Ad — offline · 320×50 · Test ad");

  auto ad = Interstitial(std::string(corvel::kTestInterstitialId));
  LoadNow(ad);
  ad->Show();
  EXPECT_NE(Texts(View(ads::kInterstitialName)).find("Test ad"), std::string::npos);
  for (auto id : {corvel::kTestAppId, corvel::kTestBannerId, corvel::kTestInterstitialId, corvel::kTestRewardedId})
    EXPECT_TRUE(corvel::IsTestId(id)) << id;
  EXPECT_FALSE(corvel::IsTestId("corvel-app-offline"));
}

TEST_F(CorvelTest, AnInterstitialIsAFullScreenPanelThatShowsOnce) {
  auto ad = Interstitial();
  LoadNow(ad);
  ad->Show();
  SceneObject* v = View(ads::kInterstitialName);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(v->GetComponent<UiPanel>(), nullptr);
  const ScreenRect r = UiLayout::RectOf(*v, {1280, 720});
  EXPECT_EQ(r.w, 1280);
  EXPECT_EQ(r.h, 720);
  EXPECT_NE(Texts(v).find("Ad — offline"), std::string::npos);
  EXPECT_EQ(Caption(v->FindChild("Close Button")), "CLOSE");
  EXPECT_FALSE(ad->IsLoaded()) << "used up";
  // The second Show finds the ad used up and adds no panel. The count of 1 is the first panel,
  // which is still up because no time has run.
  ad->Show();
  EXPECT_EQ(Views(ads::kInterstitialName).size(), 1u);
}

TEST_F(CorvelTest, InTheWindowTheInterstitialWaitsForItsCloseButton) {
  // With auto-resolve off nothing ends an ad after its display time, as in the real window, so the
  // close button is the only way out.
  ads::SetAutoResolve(false);
  Input::Reset();
  SceneObject* below = nullptr;
  int pressedBelow = 0;
  // The builder runs inside LoadSceneNow, so below is set when the call returns. The canvas order
  // of 10 puts this screen under the ad overlay.
  engine.LoadSceneNow(engine.RegisterScene("Menu", [&](Scene& s) {
    SceneObject* canvas = s.CreateObject("Canvas");
    canvas->AddComponent<UiCanvas>()->sortingOrder = 10;
    below = canvas->CreateChild("Play");
    auto* b = below->AddComponent<Button>();
    b->AddListener([&] { ++pressedBelow; });
  }));
  UiEventSystem events(engine);
  const Vec2 centre{640, 360};
  // Shows that the button does receive presses here while no ad is up. Without this the nullptr
  // expected later could have other causes.
  EXPECT_EQ(events.ReceiverAt(centre), below->GetComponent<Button>());

  auto ad = Interstitial();
  LoadNow(ad);
  ad->Show();
  Seconds(10.0f);
  SceneObject* v = View(ads::kInterstitialName);
  ASSERT_NE(v, nullptr) << "nobody closed it";
  // No receiver is the right answer here: the panel stops the press but has no button of its own
  // at this point.
  EXPECT_EQ(events.ReceiverAt(centre), nullptr) << "the panel takes the presses meant for the screen below";
  SceneObject* close = v->FindChild("Close Button");
  const ScreenRect cr = UiLayout::RectOf(*close, {1280, 720});
  EXPECT_EQ(events.ReceiverAt({cr.x + cr.w / 2, cr.y + cr.h / 2}), close->GetComponent<Button>());

  heard.clear();
  ASSERT_TRUE(UiEventSystem::ClickPath(engine, "Ad Overlay/Interstitial/Close Button"));
  EXPECT_TRUE(heard.empty());
  Frames(1);
  EXPECT_EQ(heard, Strings{"closed"});
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(pressedBelow, 0);
  // Closing the ad must also give the presses back to the screen below.
  EXPECT_EQ(events.ReceiverAt(centre), below->GetComponent<Button>());
}

TEST_F(CorvelTest, ARewardedVideoCountsDownThenOffersItsReward) {
  ads::SetAutoResolve(false);
  auto ad = Rewarded();
  LoadNow(ad);
  ad->Show();
  SceneObject* v = View(ads::kRewardedName);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(v->GetComponent<UiPanel>(), nullptr);
  // Reads the label afresh on each call, since its text changes while the view stays the same.
  auto countDown = [&] { return v->FindChild("Count Down")->GetComponent<TextLabel>()->text; };
  EXPECT_EQ(countDown(), "Reward in 2");
  EXPECT_EQ(Caption(v->FindChild("Skip Button")), "SKIP");
  EXPECT_FALSE(v->FindChild("Close Button")->activeSelf());
  engine.SetTimeScale(0.0f);  // the count-down runs on real time
  Seconds(1.1f);
  // The remaining time is rounded up: after 1.1 s of 2 s there are 0.9 s left, shown as 1. At 2.1
  // s the count is over and the close button takes the place of the skip button.
  EXPECT_EQ(countDown(), "Reward in 1");
  Seconds(1.0f);
  EXPECT_EQ(countDown(), "Reward earned");
  EXPECT_TRUE(v->FindChild("Close Button")->activeSelf());
  EXPECT_EQ(Caption(v->FindChild("Close Button")), "CLOSE");
  EXPECT_FALSE(v->FindChild("Skip Button")->activeSelf());
  EXPECT_EQ(heard, Strings{"opening"}) << "no reward before the player closes it";

  ASSERT_TRUE(UiEventSystem::ClickPath(engine, "Ad Overlay/Rewarded Video/Close Button"));
  Frames(1);
  // The reward is told before the close, and both come in the frame after the press.
  EXPECT_EQ(heard, (Strings{"opening", "reward", "closed"}));
  EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(CorvelTest, SkippingARewardedVideoClosesItWithoutReward) {
  ads::SetAutoResolve(false);
  auto ad = Rewarded();
  LoadNow(ad);
  ad->Show();
  Seconds(0.5f);
  ASSERT_TRUE(UiEventSystem::ClickPath(engine, "Ad Overlay/Rewarded Video/Skip Button"));
  // Runs well past the 2 s at which the reward would have been earned, so a late one would be
  // caught.
  Seconds(3.0f);
  EXPECT_EQ(heard, (Strings{"opening", "closed"}));
}

TEST_F(CorvelTest, HeadlessRewardedVideosEndByTheScriptedOutcome) {
  struct Case {
    ads::VideoOutcome outcome;
    bool painted;
    Strings heard;
  };
  // A failing video never paints, so it has neither an opening nor a closing, just the one notice.
  const Case cases[] = {
      {ads::VideoOutcome::Finish, true, {"opening", "reward", "closed"}},
      {ads::VideoOutcome::Skip, true, {"opening", "closed"}},
      {ads::VideoOutcome::Fail, false, {"failed to show"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    auto ad = Rewarded();
    LoadNow(ad);
    // Set after the load and right before Show, which uses it up. From then on the next outcome is
    // Finish again.
    ads::SetNextVideoOutcome(c.outcome);
    ad->Show();
    EXPECT_EQ(View(ads::kRewardedName) != nullptr, c.painted);
    EXPECT_EQ(ads::PeekNextVideoOutcome(), ads::VideoOutcome::Finish) << "the outcome applies once";
    Seconds(2.5f);
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(Overlay(), nullptr);
  }
}

TEST_F(CorvelTest, ARepeatingNetworkSendsTheRewardTwice) {
  ads::Settings s = Quick();
  // One showing now sends two reward notices before the close, so code that pays on each notice
  // would pay twice.
  s.repeatRewardNotice = true;
  ads::SetSettings(s);
  auto ad = Rewarded();
  LoadNow(ad);
  ad->Show();
  Seconds(2.5f);
  EXPECT_EQ(heard, (Strings{"opening", "reward", "reward", "closed"}));
}

TEST_F(CorvelTest, AdsOutlivingTheirEngineDoNothing) {
  // Declared outside the block so that the handles outlive the engine their ads belong to.
  std::shared_ptr<corvel::InterstitialAd> shown, loading;
  std::shared_ptr<corvel::BannerView> banner;
  {
    // The ad calls take no engine, so the ads made in this block go to this newer one and not to
    // the fixture's.
    Engine other;
    shown = corvel::InterstitialAd::Create("a");
    shown->LoadAd(corvel::AdRequest{});
    other.RunSeconds(0.6f);
    shown->Show();
    banner = corvel::BannerView::Create("b", corvel::AdSize::Banner(), corvel::AdPosition::Top);
    banner->LoadAd(corvel::AdRequest{});
    other.RunSeconds(0.6f);
    loading = corvel::InterstitialAd::Create("c");
    loading->LoadAd(corvel::AdRequest{});
    // Only two frames, about 0.03 s of the 0.5 s load, so this ad is still loading when its engine
    // goes. The interstitial has been up for about 0.63 s of its 1 s and goes while on screen.
    other.RunFrames(2);
  }
  // Back on the fixture's engine: the old ads are gone with theirs and leave this one alone.
  loading->LoadAd(corvel::AdRequest{});
  shown->Show();
  banner->Destroy();
  Seconds(1.0f);
  EXPECT_FALSE(loading->IsLoaded());
  EXPECT_EQ(Overlay(), nullptr);
}

}  // namespace
