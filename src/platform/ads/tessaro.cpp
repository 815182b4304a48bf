/*
 * Plays an ad network as state machines, one for the network and one per placement, kept in the
 * engine's runtime. Calls change the state at once, while listeners hear of it through posted
 * notices: Tell reaches one listener, Broadcast all of the network's. Initialising and loading are
 * runtime timers that end in FinishInit and FinishLoad. Show hands the ad to the runtime, whose
 * onEnd leads to AfterShow, and that uses the placement up and may load it again. No load starts
 * until Initialize has succeeded, and one ad shows at a time.
 */
#include "platform/ads/tessaro.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/ads/offline_runtime.h"
#include "platform/log/log.h"

namespace zv::ads::tessaro {

namespace detail {

// A load takes a placement from Unloaded or Failed to Loading, then to Ready or Failed. A show
// takes it from Ready through Showing back to Unloaded; a video that fails to play skips Showing.
struct PlacementState {
  PlacementKind kind = PlacementKind::Interstitial;
  enum class Phase { Unloaded, Loading, Ready, Failed, Showing } phase = Phase::Unloaded;
  bool wanted = false;  // a Load came before the network was ready
  // Counts the loads begun, so that a load's timer can tell whether its result is still the one
  // awaited.
  int serial = 0;
  // Listeners to tell when a load ends. They can also gather before initialisation or during a
  // show, and then stay for the load that follows.
  std::vector<std::weak_ptr<LoadListener>> waiting;
};

// The phase leaves Off once, and Ready and Failed are final: no later Initialize restarts the
// network.
struct NetworkState {
  enum class Phase { Off, Initialising, Ready, Failed } phase = Phase::Off;
  std::string gameId;
  bool testMode = false;
  bool perPlacementLoad = false;
  std::vector<std::weak_ptr<InitializationListener>> initWaiting;
  // References to a placement stay valid while others are added, as a std::map does not move its
  // elements.
  std::map<std::string, PlacementState> placements;
  std::vector<std::weak_ptr<Listener>> listeners;
  bool showing = false;
};

}  // namespace detail

namespace {

using ads::detail::Runtime;
using PPhase = detail::PlacementState::Phase;
using NPhase = detail::NetworkState::Phase;

// Made on first use, so even a query before Initialize works and sees the defaults.
detail::NetworkState& State(Runtime& rt) {
  if (!rt.tessaro) rt.tessaro = std::make_shared<detail::NetworkState>();
  return *rt.tessaro;
}

std::string Name(const std::string& id) { return id.empty() ? std::string("(no placement)") : id; }

// Tells every network listener, at delivery time.
void Broadcast(Runtime& rt, std::function<void(Listener&)> fn) {
  // Weak because the notice is stored in the runtime itself.
  std::weak_ptr<Runtime> weak = rt.weak_from_this();
  rt.Post([weak, fn = std::move(fn)] {
    auto r = weak.lock();
    if (!r) return;
    // The list is read at delivery, so a listener added after the post still hears it. One removed
    // during the round is still told if it is alive.
    const auto listeners = State(*r).listeners;  // a listener may add or remove listeners
    for (const auto& w : listeners)
      if (auto l = w.lock()) fn(*l);
  });
}

template <class L, class F>
void Tell(Runtime& rt, const std::weak_ptr<L>& listener, F fn) {
  // A call made without a listener gives an empty weak pointer, and its notice then does nothing;
  // callers need no null check.
  rt.Post([listener, fn = std::move(fn)] {
    if (auto l = listener.lock()) fn(*l);
  });
}

void BeginLoad(Runtime& rt, const std::string& id);

void FinishLoad(Runtime& rt, const std::string& id, int serial, const std::string& error) {
  detail::NetworkState& st = State(rt);
  auto it = st.placements.find(id);
  // The result counts only for the load that started it: a timer carrying serial 1 is ignored once
  // load 2 has begun. Using find keeps a late result from creating a placement.
  if (it == st.placements.end() || it->second.serial != serial || it->second.phase != PPhase::Loading) return;
  detail::PlacementState& p = it->second;
  auto waiting = std::move(p.waiting);
  // A moved-from vector has no specified content, so it is emptied explicitly before new listeners
  // join.
  p.waiting.clear();
  if (error.empty()) {
    p.phase = PPhase::Ready;
    // Posted before the broadcast, so the load's own listeners hear the result ahead of the
    // network's.
    for (auto& w : waiting) Tell(rt, w, [id](LoadListener& l) { l.OnAdsAdLoaded(id); });
    Broadcast(rt, [id](Listener& l) { l.OnAdsReady(id); });
  } else {
    // Nothing retries by itself from here; the placement stays Failed until Load is called for it.
    p.phase = PPhase::Failed;
    log::Info("tessaro: placement ", Name(id), " failed to load: ", error);
    for (auto& w : waiting)
      Tell(rt, w, [id, error](LoadListener& l) { l.OnAdsFailedToLoad(id, LoadError::NoFill, error); });
    Broadcast(rt, [msg = "placement " + Name(id) + " failed to load: " + error](Listener& l) { l.OnAdsDidError(msg); });
  }
}

void BeginLoad(Runtime& rt, const std::string& id) {
  // An id not seen before is added here with the default kind, Interstitial.
  detail::PlacementState& p = State(rt).placements[id];
  // A load under way is joined, not restarted, and an ad that is ready or showing is left alone.
  if (p.phase == PPhase::Loading || p.phase == PPhase::Ready || p.phase == PPhase::Showing) return;
  p.phase = PPhase::Loading;
  p.wanted = false;
  const int serial = ++p.serial;
  const Settings& cfg = CurrentSettings();
  std::string error;
  // The outcome is settled now and reported after the wait. An empty id is tested first and so
  // uses up no random draw.
  if (id.empty())
    error = "the placement id is empty";
  else if (rt.Fails(cfg.failRate))
    error = "no ad to fill (offline network)";
  std::weak_ptr<Runtime> weak = rt.weak_from_this();
  // The wait is copied, so a settings change does not touch a load under way. With a wait of 0.5
  // and frames of 0.2 seconds it ends on the third frame; even a wait of 0 takes until the next
  // one.
  rt.AddTask([weak, id, serial, error, wait = cfg.loadSeconds, elapsed = 0.0f](float dt) mutable {
    auto r = weak.lock();
    if (!r) return false;
    elapsed += dt;
    if (elapsed < wait) return true;
    FinishLoad(*r, id, serial, error);
    return false;
  });
}

void FinishInit(Runtime& rt) {
  detail::NetworkState& st = State(rt);
  auto waiting = std::move(st.initWaiting);
  st.initWaiting.clear();
  if (st.gameId.empty()) {
    st.phase = NPhase::Failed;
    const std::string msg = "initialisation failed: the game id is empty";
    log::Info("tessaro: ", msg);
    for (auto& w : waiting)
      Tell(rt, w, [msg](InitializationListener& l) {
        l.OnInitializationFailed(InitializationError::InvalidArgument, msg);
      });
    Broadcast(rt, [msg](Listener& l) { l.OnAdsDidError(msg); });
    // Loads asked for during initialisation are answered here, since none will start now; later
    // ones are refused in Load itself.
    for (auto& [id, p] : st.placements) {
      auto loads = std::move(p.waiting);
      p.waiting.clear();
      p.wanted = false;
      for (auto& w : loads)
        Tell(rt, w, [id = id](LoadListener& l) {
          l.OnAdsFailedToLoad(id, LoadError::InitializeFailed, "the network is not initialised");
        });
    }
    return;
  }
  // Set before the loads begin, so the network is already Ready when the notices posted here are
  // delivered.
  st.phase = NPhase::Ready;
  for (auto& w : waiting) Tell(rt, w, [](InitializationListener& l) { l.OnInitializationComplete(); });
  std::vector<std::string> toLoad;
  // With per-placement loading off, every known placement loads, including those a Load call
  // introduced. The map is walked in id order, so "a" draws its chance of failing before "b",
  // however they were described.
  for (auto& [id, p] : st.placements)
    if (p.wanted || !st.perPlacementLoad) toLoad.push_back(id);
  for (const std::string& id : toLoad) BeginLoad(rt, id);
}

// Leaves the placement as it is: one refused because another ad is showing stays ready for a later
// try.
void ShowFailed(Runtime& rt, const std::string& id, const std::weak_ptr<ShowListener>& listener, ShowError error,
                const std::string& message) {
  log::Info("tessaro: cannot show ", Name(id), ": ", message);
  Tell(rt, listener, [id, error, message](ShowListener& l) { l.OnShowFailure(id, error, message); });
  Broadcast(rt, [msg = "cannot show " + Name(id) + ": " + message](Listener& l) { l.OnAdsDidError(msg); });
}

// After a show: the placement is used up; it loads again by itself, or when someone waits for it.
void AfterShow(Runtime& rt, const std::string& id) {
  detail::NetworkState& st = State(rt);
  detail::PlacementState& p = st.placements[id];
  // Must come before BeginLoad, which returns early for a placement that is Ready or Showing.
  p.phase = PPhase::Unloaded;
  // Listeners can be waiting here because a Load during the show merely queued them.
  if (!st.perPlacementLoad || !p.waiting.empty()) BeginLoad(rt, id);
}

}  // namespace

void Initialize(const std::string& gameId, bool testMode, bool enablePerPlacementLoad,
                std::shared_ptr<InitializationListener> listener, std::vector<Placement> placements) {
  Runtime& rt = Runtime::Current();
  detail::NetworkState& st = State(rt);
  std::weak_ptr<InitializationListener> weakListener = listener;
  // A repeated call changes nothing: its game id, mode and placements are dropped, and its
  // listener hears the first call's result, at once queued if that is known.
  if (st.phase != NPhase::Off) {
    log::Info("tessaro: already initialised; the first initialisation stands");
    if (st.phase == NPhase::Initialising) {
      if (listener) st.initWaiting.push_back(weakListener);
    } else if (st.phase == NPhase::Ready) {
      Tell(rt, weakListener, [](InitializationListener& l) { l.OnInitializationComplete(); });
    } else {
      Tell(rt, weakListener, [](InitializationListener& l) {
        l.OnInitializationFailed(InitializationError::InvalidArgument, "initialisation failed: the game id is empty");
      });
    }
    return;
  }
  st.phase = NPhase::Initialising;
  st.gameId = gameId;
  st.testMode = testMode;
  st.perPlacementLoad = enablePerPlacementLoad;
  if (listener) st.initWaiting.push_back(weakListener);
  for (const Placement& p : placements) {
    if (p.id.empty()) continue;
    // Only the kind is set, so a placement that an early Load marked as wanted keeps its mark and
    // its listeners. For an id given twice the last kind stands.
    st.placements[p.id].kind = p.kind;
  }
  log::Info("tessaro: initialising game ", gameId.empty() ? std::string("(none)") : gameId,
            testMode ? " in test mode" : "");
  std::weak_ptr<Runtime> weak = rt.weak_from_this();
  // Runs from the next frame on, so even an empty game id is reported after this call has
  // returned.
  rt.AddTask([weak, elapsed = 0.0f](float dt) mutable {
    auto r = weak.lock();
    if (!r) return false;
    elapsed += dt;
    if (elapsed < CurrentSettings().initSeconds) return true;
    FinishInit(*r);
    return false;
  });
}

bool IsInitialized() { return State(Runtime::Current()).phase == NPhase::Ready; }
bool IsTestMode() { return State(Runtime::Current()).testMode; }
bool IsShowing() { return State(Runtime::Current()).showing; }

void Load(const std::string& placementId, std::shared_ptr<LoadListener> listener) {
  Runtime& rt = Runtime::Current();
  detail::NetworkState& st = State(rt);
  std::weak_ptr<LoadListener> weakListener = listener;
  if (st.phase == NPhase::Failed) {
    Tell(rt, weakListener, [placementId](LoadListener& l) {
      l.OnAdsFailedToLoad(placementId, LoadError::InitializeFailed, "the network is not initialised");
    });
    return;
  }
  detail::PlacementState& p = st.placements[placementId];
  if (p.phase == PPhase::Ready) {
    Tell(rt, weakListener, [placementId](LoadListener& l) { l.OnAdsAdLoaded(placementId); });
    return;
  }
  // Joined before the checks below, so whichever step loads the placement later finds the
  // listener: FinishInit, AfterShow or the load under way.
  if (listener) p.waiting.push_back(weakListener);
  if (st.phase != NPhase::Ready) {
    p.wanted = true;  // loads once the network is initialised
    return;
  }
  // Nothing to start while Loading or Showing: the first reports to the new listener when it ends,
  // the second reloads in AfterShow.
  if (p.phase == PPhase::Unloaded || p.phase == PPhase::Failed) BeginLoad(rt, placementId);
}

bool IsReady(const std::string& placementId) {
  detail::NetworkState& st = State(Runtime::Current());
  if (st.phase != NPhase::Ready) return false;
  auto it = st.placements.find(placementId);
  // While an ad shows, this is false for all placements, even loaded ones.
  return it != st.placements.end() && it->second.phase == PPhase::Ready && !st.showing;
}

void Show(const std::string& placementId, std::shared_ptr<ShowListener> listener) {
  Runtime& rt = Runtime::Current();
  detail::NetworkState& st = State(rt);
  const std::weak_ptr<ShowListener> weakListener = listener;
  if (st.phase != NPhase::Ready) {
    ShowFailed(rt, placementId, weakListener, ShowError::NotInitialized, "the network is not initialised");
    return;
  }
  // Tested before the placement's phase, so showing the same placement twice gives AlreadyShowing,
  // not NotReady.
  if (st.showing) {
    ShowFailed(rt, placementId, weakListener, ShowError::AlreadyShowing, "another ad is showing");
    return;
  }
  auto it = st.placements.find(placementId);
  if (it == st.placements.end() || it->second.phase != PPhase::Ready) {
    ShowFailed(rt, placementId, weakListener, ShowError::NotReady, "the placement is not ready");
    return;
  }
  detail::PlacementState& p = it->second;
  const bool rewarded = p.kind == PlacementKind::Rewarded;
  // Asked for after the checks, so neither a refused show nor an interstitial takes an outcome.
  const VideoOutcome outcome = rewarded ? TakeNextVideoOutcome() : VideoOutcome::Finish;
  // No overlay and no start notice here: the listeners hear the failure, then a Failed finish, and
  // the placement is used up as after a show.
  if (outcome == VideoOutcome::Fail) {
    ShowFailed(rt, placementId, weakListener, ShowError::VideoPlayerError, "the video could not be played");
    Broadcast(rt, [placementId](Listener& l) { l.OnAdsDidFinish(placementId, ShowResult::Failed); });
    AfterShow(rt, placementId);
    return;
  }
  p.phase = PPhase::Showing;
  st.showing = true;

  std::weak_ptr<Runtime> weak = rt.weak_from_this();
  ads::detail::ShowSpec spec;
  spec.kind = rewarded ? ads::detail::ShowKind::Rewarded : ads::detail::ShowKind::Interstitial;
  spec.detail = rewarded ? "Tessaro · rewarded video" : "Tessaro · interstitial";
  spec.testMode = st.testMode;
  spec.headless = outcome;
  spec.onClick = [weak, placementId, weakListener] {
    if (auto r = weak.lock())
      Tell(*r, weakListener, [placementId](ShowListener& l) { l.OnShowClick(placementId); });
  };
  spec.onEnd = [weak, placementId, weakListener](ads::detail::ShowEnd how) {
    auto r = weak.lock();
    if (!r) return;
    // Lowered before the notices go out, so a listener told of the end can show another placement
    // from its callback.
    State(*r).showing = false;
    const bool finished = how == ads::detail::ShowEnd::Finished;
    // An ad whose view was removed from outside (Vanished) is reported as Skipped.
    const ShowResult result = finished ? ShowResult::Finished : ShowResult::Skipped;
    Tell(*r, weakListener, [placementId, finished](ShowListener& l) {
      l.OnShowComplete(placementId, finished ? ShowCompletionState::Completed : ShowCompletionState::Skipped);
    });
    Broadcast(*r, [placementId, result](Listener& l) { l.OnAdsDidFinish(placementId, result); });
    // The same finish goes out twice, for interstitials too, since the kind is not tested. A
    // listener that grants a reward per notice would grant it twice.
    if (finished && CurrentSettings().repeatRewardNotice)
      Broadcast(*r, [placementId, result](Listener& l) { l.OnAdsDidFinish(placementId, result); });
    // Comes after the posts above, so the finish is heard before any news of the next load.
    AfterShow(*r, placementId);
  };
  rt.StartShow(std::move(spec));
  // Posting after StartShow still puts the start ahead of the finish, because the show's timer
  // first ticks in the next frame. A headless ad of 0 seconds delivers both in that frame, in this
  // order.
  Tell(rt, weakListener, [placementId](ShowListener& l) { l.OnShowStart(placementId); });
  Broadcast(rt, [placementId](Listener& l) { l.OnAdsDidStart(placementId); });
}

void AddListener(const std::shared_ptr<Listener>& listener) {
  if (!listener) return;
  auto& ls = State(Runtime::Current()).listeners;
  std::erase_if(ls, [](const std::weak_ptr<Listener>& w) { return w.expired(); });
  // Adding a listener twice has no effect, so it hears each broadcast once.
  for (const auto& w : ls)
    if (w.lock() == listener) return;
  ls.push_back(listener);
}

void RemoveListener(const std::shared_ptr<Listener>& listener) {
  auto& ls = State(Runtime::Current()).listeners;
  // Passing null removes no live listener; it just clears out the expired ones.
  std::erase_if(ls, [&](const std::weak_ptr<Listener>& w) { return w.expired() || w.lock() == listener; });
}

}  // namespace zv::ads::tessaro
