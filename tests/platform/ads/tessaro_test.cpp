/*
 * Drives the offline Tessaro network through initialising, loading, showing and reloading, and
 * checks the notices on its two channels. One recorder is registered for the whole network, the
 * other is passed to the single calls and marks its lines with "> ", so the tests can tell who was
 * told what and in which order. Notices arrive on later frames, so tests run engine time between a
 * call and its check. With Quick() a network is up after 0.25 s and its placements are loaded 0.5
 * s after that.
 */
#include "platform/ads/tessaro.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads_test_support.h"
#include "platform/ui/event_system.h"

using namespace zv;
using zv::testing::AdsTestBase;
namespace tessaro = zv::ads::tessaro;

namespace {

using Strings = std::vector<std::string>;

// Writes down everything the network tells it, as short lines.
class Recorder : public tessaro::InitializationListener,
                 public tessaro::LoadListener,
                 public tessaro::ShowListener,
                 public tessaro::Listener {
 public:
  explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
  Strings lines;

  void OnInitializationComplete() override { Note("init"); }
  void OnInitializationFailed(tessaro::InitializationError, const std::string&) override { Note("init failed"); }
  void OnAdsAdLoaded(const std::string& p) override { Note("loaded " + p); }
  void OnAdsFailedToLoad(const std::string& p, tessaro::LoadError, const std::string&) override {
    Note("load failed " + p);
  }
  void OnShowFailure(const std::string& p, tessaro::ShowError e, const std::string&) override {
    // Indexed by the enum's value, so the names have to stand in the order of ShowError.
    static const char* names[] = {"not initialised", "not ready", "already showing", "video error"};
    Note("show failed " + p + ": " + names[static_cast<int>(e)]);
  }
  void OnShowStart(const std::string& p) override { Note("show start " + p); }
  void OnShowClick(const std::string& p) override { Note("click " + p); }
  void OnShowComplete(const std::string& p, tessaro::ShowCompletionState s) override {
    // Any state other than Completed is written down as skipped.
    Note("complete " + p + (s == tessaro::ShowCompletionState::Completed ? " completed" : " skipped"));
  }
  void OnAdsReady(const std::string& p) override { Note("ready " + p); }
  // The message is dropped, so tests count errors and see their order but not their cause.
  void OnAdsDidError(const std::string&) override { Note("error"); }
  void OnAdsDidStart(const std::string& p) override { Note("start " + p); }
  void OnAdsDidFinish(const std::string& p, tessaro::ShowResult r) override {
    // Also indexed by value, here in the order of ShowResult.
    static const char* names[] = {"failed", "skipped", "finished"};
    Note("finish " + p + " " + names[static_cast<int>(r)]);
  }

 private:
  void Note(const std::string& s) { lines.push_back(tag_ + s); }
  std::string tag_;
};

// The placements the network loads by itself after initialising, unless per-placement loading is
// on.
const std::vector<tessaro::Placement> kGame = {{"video", tessaro::PlacementKind::Interstitial},
                                               {"rewardedVideo", tessaro::PlacementKind::Rewarded}};

struct TessaroTest : AdsTestBase {
  std::shared_ptr<Recorder> all = std::make_shared<Recorder>("");   // the network listener
  std::shared_ptr<Recorder> own = std::make_shared<Recorder>("> ");  // init, load and show listener

  TessaroTest() { ads::SetSettings(Quick()); }

  // Initialised, with both placements of the game loaded by themselves; the lines so far forgotten.
  void Ready(bool testMode = false) {
    // The listener is added before Initialize so that it misses nothing. The wait of 0.8 s covers
    // 0.25 s to initialise and 0.5 s to load, and clearing both lists lets a test compare only
    // what it causes itself.
    tessaro::AddListener(all);
    tessaro::Initialize("tessaro-game-offline", testMode, false, own, kGame);
    Seconds(0.8f);
    ASSERT_TRUE(tessaro::IsReady("video"));
    ASSERT_TRUE(tessaro::IsReady("rewardedVideo"));
    all->lines.clear();
    own->lines.clear();
  }
};

TEST_F(TessaroTest, InitialisationReportsLaterAndThenLoadsTheGamesPlacements) {
  tessaro::AddListener(all);
  tessaro::Initialize("tessaro-game-offline", false, false, own, kGame);
  EXPECT_FALSE(tessaro::IsInitialized());
  EXPECT_FALSE(tessaro::IsReady("video"));
  tessaro::Load("video", own);  // before initialisation: loads once the network is up
  EXPECT_TRUE(own->lines.empty());
  // Past the 0.25 s of initialising but not the load that follows it. The next 0.5 s brings the
  // total to 0.8 s, beyond the 0.75 s both need.
  Seconds(0.3f);
  EXPECT_TRUE(tessaro::IsInitialized());
  EXPECT_EQ(own->lines, Strings{"> init"});
  EXPECT_FALSE(tessaro::IsReady("video"));
  Seconds(0.5f);
  EXPECT_EQ(own->lines, (Strings{"> init", "> loaded video"}));
  // The call listener hears only of the load it asked for, the network listener of both
  // placements. "video" is reported ready once, although it was requested by hand and is also on
  // the game's list.
  EXPECT_EQ(all->lines, (Strings{"ready rewardedVideo", "ready video"}));
  EXPECT_TRUE(tessaro::IsReady("rewardedVideo")) << "no Load needed with per-placement loading off";
  EXPECT_FALSE(tessaro::IsReady("other"));

  // Every argument differs from the first call, but none takes hold: test mode stays off although
  // true is passed.
  tessaro::Initialize("another-game", true, true, own);
  Frames(1);
  EXPECT_EQ(own->lines.back(), "> init") << "a second initialisation only hears how the first went";
  EXPECT_FALSE(tessaro::IsTestMode());
}

TEST_F(TessaroTest, WithPerPlacementLoadingOnlyLoadLoads) {
  tessaro::AddListener(all);
  tessaro::Initialize("tessaro-game-offline", false, true, own, kGame);
  // Automatic loading would have finished after 0.75 s, so a placement that is not ready by now
  // was never started.
  Seconds(1.0f);
  EXPECT_TRUE(tessaro::IsInitialized());
  EXPECT_FALSE(tessaro::IsReady("rewardedVideo"));
  tessaro::Load("rewardedVideo", own);
  Seconds(0.6f);
  EXPECT_TRUE(tessaro::IsReady("rewardedVideo"));
  EXPECT_EQ(own->lines.back(), "> loaded rewardedVideo");
}

TEST_F(TessaroTest, AnEmptyGameIdFailsToInitialiseAndNothingShows) {
  tessaro::AddListener(all);
  tessaro::Initialize("", false, false, own, kGame);
  // This load waits for the initialisation, and it has to end in a failure when that fails instead
  // of waiting for ever.
  tessaro::Load("video", own);
  Seconds(1.0f);
  EXPECT_FALSE(tessaro::IsInitialized());
  EXPECT_EQ(own->lines, (Strings{"> init failed", "> load failed video"}));
  // The network listener hears one error here, although the call listener is told of two failures.
  EXPECT_EQ(all->lines, Strings{"error"});
  tessaro::Show("video", own);
  Frames(1);
  EXPECT_EQ(own->lines.back(), "> show failed video: not initialised");
  EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(TessaroTest, FailedLoadsAreToldAndLogged) {
  ads::Settings s = Quick();
  s.failRate = 1.0f;
  ads::SetSettings(s);
  tessaro::AddListener(all);
  tessaro::Initialize("tessaro-game-offline", false, false, own, kGame);
  tessaro::Load("video", own);
  Seconds(1.0f);
  EXPECT_EQ(own->lines, (Strings{"> init", "> load failed video"}));
  // One error for each placement. The call listener hears only of "video", as nobody asked for the
  // other by hand.
  EXPECT_EQ(all->lines, (Strings{"error", "error"}));
  EXPECT_EQ(CountLogs("failed to load"), 2);
  EXPECT_FALSE(tessaro::IsReady("video"));
}

TEST_F(TessaroTest, AnInterstitialShowsClosesAndLoadsAgain) {
  Ready();
  tessaro::Show("video", own);
  EXPECT_FALSE(tessaro::IsReady("video"));
  EXPECT_TRUE(tessaro::IsShowing());
  SceneObject* v = View(ads::kInterstitialName);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(Texts(v).find("Ad — offline"), std::string::npos);
  EXPECT_EQ(Texts(v).find("Test ad"), std::string::npos);
  EXPECT_TRUE(own->lines.empty());
  Frames(1);
  EXPECT_EQ(own->lines, Strings{"> show start video"});
  EXPECT_EQ(all->lines, Strings{"start video"});

  // This placement is loaded, so the ad already on screen is the only reason for the refusal.
  tessaro::Show("rewardedVideo", own);  // one at a time
  Frames(1);
  EXPECT_EQ(own->lines.back(), "> show failed rewardedVideo: already showing");

  Seconds(1.0f);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_FALSE(tessaro::IsShowing());
  EXPECT_EQ(own->lines.back(), "> complete video completed");
  // The error in the middle belongs to the refused second show, which does not disturb the first.
  EXPECT_EQ(all->lines, (Strings{"start video", "error", "finish video finished"}));
  Seconds(0.6f);
  EXPECT_EQ(all->lines.back(), "ready video") << "loaded again by itself";
  EXPECT_TRUE(tessaro::IsReady("video"));
}

TEST_F(TessaroTest, ShowingWhatIsNotReadyFails) {
  Ready();
  tessaro::Show("nothing-here", own);
  EXPECT_EQ(Overlay(), nullptr);
  Frames(1);
  // The call listener gets the placement and the reason, the network listener just an error. Both
  // wait for the next frame, although nothing is painted.
  EXPECT_EQ(own->lines, Strings{"> show failed nothing-here: not ready"});
  EXPECT_EQ(all->lines, Strings{"error"});
}

TEST_F(TessaroTest, HeadlessRewardedVideosEndByTheScriptedOutcome) {
  struct Case {
    ads::VideoOutcome outcome;
    bool painted;
    Strings own, all;
  };
  const Case cases[] = {
      {ads::VideoOutcome::Finish, true,
       {"> show start rewardedVideo", "> complete rewardedVideo completed"},
       {"start rewardedVideo", "finish rewardedVideo finished"}},
      {ads::VideoOutcome::Skip, true,
       {"> show start rewardedVideo", "> complete rewardedVideo skipped"},
       {"start rewardedVideo", "finish rewardedVideo skipped"}},
      {ads::VideoOutcome::Fail, false,
       {"> show failed rewardedVideo: video error"},
       {"error", "finish rewardedVideo failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    // From the second row on the network is already initialised, and the listener is added again.
    // The expected lines hold each notice once, so a repeated listener must not be told twice.
    Ready();
    ads::SetNextVideoOutcome(c.outcome);
    tessaro::Show("rewardedVideo", own);
    EXPECT_EQ(View(ads::kRewardedName) != nullptr, c.painted);
    // Covers the 2 s video and the 0.5 s reload after it. The failing row ends earlier but also
    // loads its placement again.
    Seconds(2.8f);
    EXPECT_EQ(own->lines, c.own);
    Strings expected = c.all;
    expected.push_back("ready rewardedVideo");  // used up, it loads again by itself
    EXPECT_EQ(all->lines, expected);
    EXPECT_EQ(Overlay(), nullptr);
  }
}

TEST_F(TessaroTest, TestModeAndClicksOnTheAd) {
  ads::SetAutoResolve(false);
  Ready(/*testMode=*/true);
  EXPECT_TRUE(tessaro::IsTestMode());
  tessaro::Show("rewardedVideo", own);
  SceneObject* v = View(ads::kRewardedName);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(Texts(v).find("Test ad"), std::string::npos);
  EXPECT_NE(Texts(v).find("Tessaro"), std::string::npos);
  // The ad's own panel carries a button, which stands for a click on the ad itself and does not
  // end the video.
  auto* body = v->GetComponent<Button>();
  ASSERT_NE(body, nullptr);
  body->Click();
  // Longer than the 2 s video, so the reward is earned and the close button can be pressed.
  Seconds(5.0f);
  EXPECT_NE(Overlay(), nullptr) << "in the window the player ends it";
  ASSERT_TRUE(UiEventSystem::ClickPath(engine, "Ad Overlay/Rewarded Video/Close Button"));
  Frames(1);
  // The click was made before any frame had run, yet it is told after the start: notices keep the
  // order in which they arose.
  EXPECT_EQ(own->lines, (Strings{"> show start rewardedVideo", "> click rewardedVideo",
                                 "> complete rewardedVideo completed"}));
}

TEST_F(TessaroTest, ListenersThatHaveGoneAreNotTold) {
  Ready();
  tessaro::Show("video", own);
  // Let go right after Show, while the start notice is still waiting for the next frame, so even a
  // notice already under way has to cope with a listener that is gone.
  own.reset();
  all.reset();
  Seconds(2.0f);  // the show ends, the placement reloads: nobody to tell, nothing breaks
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_TRUE(tessaro::IsReady("video"));
}

TEST_F(TessaroTest, RemovedListenersHearNothingMore) {
  Ready();
  // Only the network-wide registration ends here. The listener passed to Show is separate and
  // still hears about its own call.
  tessaro::RemoveListener(all);
  tessaro::Show("video", own);
  Seconds(2.0f);
  EXPECT_TRUE(all->lines.empty());
  EXPECT_FALSE(own->lines.empty());
}

}  // namespace
