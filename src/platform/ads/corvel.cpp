/*
 * Plays the part of an ad network without leaving the device. Initialisation and loads are timed
 * tasks on the shared Runtime, shown ads are views or panels on its overlay, and results are
 * posted to listeners instead of being delivered inside the call. A phase in each ad decides which
 * calls are accepted. The network's live list holds strong references to ads at work, so a caller
 * may drop its own pointer during a load or a show and the listeners are still notified.
 * Interstitials and rewarded videos share one load routine; banners have their own because they
 * can be refreshed while loaded.
 */
#include "platform/ads/corvel.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ads/offline_runtime.h"
#include "platform/log/log.h"

namespace zv::ads::corvel {

namespace detail {
// Hangs off the Runtime instead of being a global, so a new Runtime starts with an uninitialised
// network and no live ads.
struct NetworkState {
  enum class Phase { Off, Initialising, Ready } phase = Phase::Off;
  std::string appId;
  // Completion callbacks not yet handed over for delivery. The list is moved out as a whole before
  // posting, so each callback runs once.
  std::vector<std::function<void(const InitializationStatus&)>> waiting;
  // Ads the network keeps alive whoever else holds them: loading or showing ones, and shown banners.
  std::vector<std::shared_ptr<void>> live;
};
}  // namespace detail

namespace {

using ads::detail::Runtime;
constexpr Color kBannerGrey{0.23f, 0.23f, 0.24f, 0.96f};
constexpr Color kBannerText{0.85f, 0.85f, 0.87f, 1.0f};

detail::NetworkState& State(Runtime& rt) {
  if (!rt.corvel) rt.corvel = std::make_shared<detail::NetworkState>();
  return *rt.corvel;
}

// Keeping an ad twice leaves one entry, as when a live banner is refreshed, so a single Release is
// enough.
void Keep(Runtime& rt, std::shared_ptr<void> p) {
  auto& live = State(rt).live;
  if (std::find(live.begin(), live.end(), p) == live.end()) live.push_back(std::move(p));
}
// May drop the last reference to the ad, which is why the Destroy methods call it as their final
// step.
void Release(Runtime& rt, const void* p) {
  std::erase_if(State(rt).live, [p](const std::shared_ptr<void>& q) { return q.get() == p; });
}

// A load of `unit`: after the load time, `done` gets the outcome, unless `wanted` says the load has
// been overtaken (destroyed, reloaded) by then. The outcome is drawn now.
void StartLoad(Runtime& rt, const std::string& unit, std::function<bool()> wanted,
               std::function<void(bool ok, const std::string& error)> done) {
  const Settings& cfg = CurrentSettings();
  // An empty string stands for success when the task ends. A missing unit id fails without using a
  // random draw.
  std::string error;
  if (unit.empty())
    error = "the ad unit id is empty";
  else if (rt.Fails(cfg.failRate))
    error = "no ad to fill (offline network)";
  const float wait = cfg.loadSeconds;
  // The task stays alive while it returns true. With a wait of 1.0 and frames of 0.4 seconds,
  // elapsed runs 0.4, 0.8, 1.2 and the load completes on the third frame. A failure takes just as
  // long as a success.
  rt.AddTask([elapsed = 0.0f, wait, error, wanted = std::move(wanted), done = std::move(done)](float dt) mutable {
    // Checked before the time, so an overtaken load ends without calling done and its listeners
    // hear nothing of it.
    if (!wanted()) return false;
    elapsed += dt;
    if (elapsed < wait) return true;
    done(error.empty(), error);
    return false;
  });
}

// Null once the Runtime has gone; callers then give up quietly, so an ad may outlive the engine.
Runtime* Lock(const std::weak_ptr<Runtime>& w) {
  auto p = w.lock();
  return p.get();  // the engine's hook owns it; alive for the whole frame
}

// Where a banner's box goes: anchored at its position's point, the box inside the screen.
UiRect BannerRect(AdSize s, AdPosition p) {
  Vec2 a{0.5f, 0.0f};
  switch (p) {
    case AdPosition::Top: a = {0.5f, 0.0f}; break;
    case AdPosition::Bottom: a = {0.5f, 1.0f}; break;
    case AdPosition::TopLeft: a = {0.0f, 0.0f}; break;
    case AdPosition::TopRight: a = {1.0f, 0.0f}; break;
    case AdPosition::BottomLeft: a = {0.0f, 1.0f}; break;
    case AdPosition::BottomRight: a = {1.0f, 1.0f}; break;
    case AdPosition::Center: a = {0.5f, 0.5f}; break;
  }
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
  // The anchor fraction also says how much of the box lies before the anchor point. For 320×50 at
  // Bottom, a is (0.5, 1), so the offsets run from (-160, -50) to (160, 0): centred, with its
  // lower edge on the screen's.
  UiRect r{a, a, {-a.x * w, -a.y * h}, {-a.x * w + w, -a.y * h + h}};
  // Stretches from the left to the right edge with no side offsets, so the given width no longer
  // matters, only the height.
  if (s.fullWidth) {
    r.anchorMin.x = 0.0f;
    r.anchorMax.x = 1.0f;
    r.offsetMin.x = r.offsetMax.x = 0.0f;
  }
  return r;
}

}  // namespace

bool IsTestId(std::string_view id) {
  return id == kTestAppId || id == kTestBannerId || id == kTestInterstitialId || id == kTestRewardedId;
}

std::string AdSize::Describe() const {
  return (fullWidth ? std::string("full width") : std::to_string(width)) + "×" + std::to_string(height);
}

// May be called repeatedly. The first call starts the timer and its appId is the one kept; calls
// during the wait only queue their callback, and calls after it have theirs posted at once.
void Initialize(const std::string& appId, std::function<void(const InitializationStatus&)> onComplete) {
  Runtime& rt = Runtime::Current();
  detail::NetworkState& st = State(rt);
  if (onComplete) st.waiting.push_back(std::move(onComplete));
  if (st.phase == detail::NetworkState::Phase::Ready) {
    auto waiting = std::move(st.waiting);
    st.waiting.clear();
    rt.Post([waiting] {
      for (auto& fn : waiting) fn(InitializationStatus{});
    });
    return;
  }
  if (st.phase == detail::NetworkState::Phase::Initialising) return;
  st.phase = detail::NetworkState::Phase::Initialising;
  st.appId = appId;
  log::Info("corvel: initialising with application ", appId.empty() ? std::string("(none)") : appId,
            IsTestId(appId) ? " (test)" : "");
  // The task is held by the Runtime, so a strong pointer in it would make the Runtime keep itself
  // alive.
  std::weak_ptr<Runtime> weak = rt.weak_from_this();
  rt.AddTask([weak, elapsed = 0.0f](float dt) mutable {
    Runtime* r = Lock(weak);
    if (!r) return false;
    elapsed += dt;
    if (elapsed < CurrentSettings().initSeconds) return true;
    detail::NetworkState& s = State(*r);
    // IsInitialized turns true here, before the posted callbacks have run.
    s.phase = detail::NetworkState::Phase::Ready;
    auto waiting = std::move(s.waiting);
    s.waiting.clear();
    r->Post([waiting] {
      log::Info("corvel: initialised");
      for (auto& fn : waiting) fn(InitializationStatus{});
    });
    return false;
  });
}

bool IsInitialized() { return State(Runtime::Current()).phase == detail::NetworkState::Phase::Ready; }

// ------------------------------------------------------------------------------------------ banners

BannerView::BannerView(std::string unit, AdSize size, AdPosition position)
    : unit_(std::move(unit)), size_(size), position_(position) {}

std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, AdPosition position) {
  std::shared_ptr<BannerView> b(new BannerView(std::move(adUnitId), size, position));
  b->rt_ = Runtime::Current().weak_from_this();
  return b;
}

// Ignored while a first load is running or after Destroy. A loaded banner stays in Loaded during a
// refresh, so it can still be hidden and shown, and a failed refresh leaves the old box in place.
void BannerView::LoadAd(const AdRequest&) {
  Runtime* rt = Lock(rt_);
  if (!rt || phase_ == Phase::Destroyed || phase_ == Phase::Loading) return;
  const bool refresh = phase_ == Phase::Loaded;
  if (!refresh) phase_ = Phase::Loading;
  // Makes the newest load the valid one: if a refresh with serial 2 is still waiting when serial 3
  // starts, the first task sees the mismatch and ends, and only the second reports.
  const int serial = ++loadSerial_;
  auto self = shared_from_this();
  Keep(*rt, self);
  StartLoad(
      *rt, unit_, [self, serial] { return self->loadSerial_ == serial && !self->IsDestroyed(); },
      [self](bool ok, const std::string& error) {
        Runtime* r = Lock(self->rt_);
        if (!r) return;
        if (ok) {
          self->phase_ = Phase::Loaded;
          // A banner hidden during its load stays unpainted; a later Show paints it.
          if (!self->hidden_) self->Paint();
          r->Post([self] { self->OnAdLoaded.Emit(); });
        } else {
          // Only a failed first load lets the banner go. After a failed refresh it is still loaded
          // and must stay in the live list.
          if (self->phase_ != Phase::Loaded) {
            self->phase_ = Phase::Failed;
            Release(*r, self.get());
          }
          log::Info("corvel: banner ", self->unit_.empty() ? std::string("(no unit)") : self->unit_,
                    " failed to load: ", error);
          r->Post([self, err = AdError{error}] { self->OnAdFailedToLoad.Emit(err); });
        }
      });
}

void BannerView::Hide() {
  hidden_ = true;
  Unpaint();
}

void BannerView::Show() {
  hidden_ = false;
  if (IsLoaded()) Paint();
}

void BannerView::Destroy() {
  if (phase_ == Phase::Destroyed) return;
  phase_ = Phase::Destroyed;
  Unpaint();
  if (Runtime* rt = Lock(rt_)) Release(*rt, this);
}

void BannerView::Paint() {
  Runtime* rt = Lock(rt_);
  // An existing view is kept, so a refresh or a second Show never stacks another box on the first.
  if (!rt || view_) return;
  SceneObject* v = rt->NewView(std::string(kBannerName));
  view_ = v;
  auto* box = v->AddComponent<Image>();
  box->rect = BannerRect(size_, position_);
  box->color = kBannerGrey;
  // A press on the banner opens the ad; offline there is nothing to open, so the player is back at once.
  auto* press = v->AddComponent<Button>();
  press->rect = box->rect;
  // Weak, because the listener belongs to the banner's own view: a strong pointer would keep the
  // banner alive for as long as its box exists.
  std::weak_ptr<BannerView> weak = weak_from_this();
  press->AddListener([weak] {
    auto self = weak.lock();
    Runtime* r = self ? Lock(self->rt_) : nullptr;
    if (!r) return;
    r->Post([self] {
      self->OnAdOpening.Emit();
      self->OnAdClosed.Emit();
    });
  });
  std::string caption = std::string(kOfflineCaption) + " · " + size_.Describe();
  if (IsTestId(unit_)) caption += " · " + std::string(kTestAdCaption);
  ads::detail::AddText(v, "Text", UiRect::Fill(), std::move(caption), size_.height >= 100 ? 26.0f : 15.0f,
                       kBannerText);
}

// Forgetting the view is what lets a later Paint build a new one.
void BannerView::Unpaint() {
  if (Runtime* rt = Lock(rt_)) {
    if (view_) rt->RemoveView(view_);
  }
  view_ = nullptr;
}

// ------------------------------------------------------------------------------------ interstitials

InterstitialAd::InterstitialAd(std::string unit) : unit_(std::move(unit)) {}

std::shared_ptr<InterstitialAd> InterstitialAd::Create(std::string adUnitId) {
  std::shared_ptr<InterstitialAd> a(new InterstitialAd(std::move(adUnitId)));
  a->rt_ = Runtime::Current().weak_from_this();
  return a;
}

// Accepts only an Idle or Failed ad. A failed load can be retried on the same object, but one that
// has been shown cannot be loaded again, so the next show needs a new object.
template <class Ad>
void LoadFullScreenAd(const std::shared_ptr<Ad>& self, const char* what) {
  Runtime* rt = Lock(self->rt_);
  if (!rt || (self->phase_ != Ad::Phase::Idle && self->phase_ != Ad::Phase::Failed)) return;
  self->phase_ = Ad::Phase::Loading;
  Keep(*rt, self);
  StartLoad(
      *rt, self->unit_, [self] { return self->phase_ == Ad::Phase::Loading; },
      [self, what](bool ok, const std::string& error) {
        Runtime* r = Lock(self->rt_);
        if (!r) return;
        // Released after success as well: a loaded ad waiting for Show is held by its owner, with
        // the posted notification keeping it alive until that has run.
        Release(*r, self.get());
        if (ok) {
          self->phase_ = Ad::Phase::Loaded;
          r->Post([self] { self->OnAdLoaded.Emit(); });
        } else {
          self->phase_ = Ad::Phase::Failed;
          log::Info("corvel: ", what, " ", self->unit_.empty() ? std::string("(no unit)") : self->unit_,
                    " failed to load: ", error);
          r->Post([self, err = AdError{error}] { self->OnAdFailedToLoad.Emit(err); });
        }
      });
}

void InterstitialAd::LoadAd(const AdRequest&) { LoadFullScreenAd(shared_from_this(), "interstitial"); }

// Without a loaded ad this only logs; no listener is told.
void InterstitialAd::Show() {
  Runtime* rt = Lock(rt_);
  if (!rt) return;
  if (!IsLoaded()) {
    log::Info("corvel: interstitial ", unit_, " is not loaded; nothing to show");
    return;
  }
  phase_ = Phase::Showing;
  auto self = shared_from_this();
  // The load released the ad, so it is kept again until onEnd, even if the owner lets go while it
  // is on screen.
  Keep(*rt, self);
  ads::detail::ShowSpec spec;
  spec.kind = ads::detail::ShowKind::Interstitial;
  spec.detail = "Corvel · interstitial";
  spec.testMode = IsTestId(unit_);
  spec.onEnd = [self](ads::detail::ShowEnd) {
    Runtime* r = Lock(self->rt_);
    if (!r) return;
    if (self->phase_ == Phase::Showing) self->phase_ = Phase::Used;
    Release(*r, self.get());
    r->Post([self] { self->OnAdClosed.Emit(); });
  };
  rt->StartShow(std::move(spec));
  rt->Post([self] { self->OnAdOpening.Emit(); });
}

void InterstitialAd::Destroy() {
  if (phase_ == Phase::Showing) return;  // it goes once closed
  // A load still waiting ends unreported, since its task looks for the Loading phase.
  phase_ = Phase::Destroyed;
  if (Runtime* rt = Lock(rt_)) Release(*rt, this);
}

// ---------------------------------------------------------------------------------- rewarded videos

RewardedAd::RewardedAd(std::string unit) : unit_(std::move(unit)) {}

std::shared_ptr<RewardedAd> RewardedAd::Create(std::string adUnitId) {
  std::shared_ptr<RewardedAd> a(new RewardedAd(std::move(adUnitId)));
  a->rt_ = Runtime::Current().weak_from_this();
  return a;
}

void RewardedAd::LoadAd(const AdRequest&) { LoadFullScreenAd(shared_from_this(), "rewarded video"); }

// Unlike an interstitial, a video that cannot be shown reports this through OnAdFailedToShow, so a
// game waiting for the reward gets an answer.
void RewardedAd::Show() {
  Runtime* rt = Lock(rt_);
  if (!rt) return;
  auto self = shared_from_this();
  if (!IsLoaded()) {
    log::Info("corvel: rewarded video ", unit_, " is not loaded; nothing to show");
    rt->Post([self] { self->OnAdFailedToShow.Emit(AdError{"the rewarded video is not loaded"}); });
    return;
  }
  // Taken only after the load check, so a refused call does not use up the scripted outcome.
  const VideoOutcome outcome = TakeNextVideoOutcome();
  if (outcome == VideoOutcome::Fail) {
    // A failed show spends the ad. It has not been put back in the live list at this point, so
    // there is nothing to release.
    phase_ = Phase::Used;
    log::Info("corvel: rewarded video ", unit_, " failed to show");
    rt->Post([self] { self->OnAdFailedToShow.Emit(AdError{"the video could not be played (offline network)"}); });
    return;
  }
  phase_ = Phase::Showing;
  Keep(*rt, self);
  ads::detail::ShowSpec spec;
  spec.kind = ads::detail::ShowKind::Rewarded;
  spec.detail = "Corvel · rewarded video";
  spec.testMode = IsTestId(unit_);
  spec.headless = outcome;
  spec.onEnd = [self](ads::detail::ShowEnd how) {
    Runtime* r = Lock(self->rt_);
    if (!r) return;
    self->phase_ = Phase::Used;
    Release(*r, self.get());
    // A video that ends in any other way pays nothing and reports only that it closed.
    const bool earned = how == ads::detail::ShowEnd::Finished;
    const bool twice = CurrentSettings().repeatRewardNotice;
    // Reward and close travel in one posted call, so the reward always comes first. With
    // repeatRewardNotice on, listeners get reward, reward, closed.
    r->Post([self, earned, twice] {
      if (earned) {
        self->OnUserEarnedReward.Emit(Reward{});
        if (twice) self->OnUserEarnedReward.Emit(Reward{});
      }
      self->OnAdClosed.Emit();
    });
  };
  rt->StartShow(std::move(spec));
  rt->Post([self] { self->OnAdOpening.Emit(); });
}

}  // namespace zv::ads::corvel
