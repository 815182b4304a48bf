/*
 * Holds the ad settings, keeps one runtime per engine and does its per-frame work. Networks hand
 * it timers with AddTask and notices with Post; BeginFrame ticks the timers first, so a notice
 * posted by a timer is delivered in the same frame. A full-screen ad is a view plus a timer
 * sharing one ShowState, and its controls and its timer both finish through EndShow, which acts
 * once. The overlay root comes with the first view and goes when RemoveView finds no live one
 * left.
 */
#include "platform/ads/offline_runtime.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/log/log.h"

namespace zv::ads {

namespace {

// Built on first use, so a call from another file's static initialiser finds the settings ready.
Settings& SettingsRef() {
  static Settings s;
  return s;
}

struct RuntimeEntry {
  Engine* engine;
  std::weak_ptr<detail::Runtime> runtime;
};
// The references are weak because the engine's hook is the owner; an entry left by a dead engine
// simply fails to lock. Being thread_local, the list finds an engine from the thread that made its
// runtime.
thread_local std::vector<RuntimeEntry> g_runtimes;

constexpr Color kPanel{0.11f, 0.11f, 0.12f, 1.0f};
constexpr Color kSoft{0.78f, 0.78f, 0.8f, 1.0f};
constexpr Color kTestYellow{1.0f, 0.85f, 0.3f, 1.0f};

// A box of (w, h) reference pixels whose near corner sits (dx, dy) inwards from corner (ax, ay).
UiRect Corner(float ax, float ay, float dx, float dy, float w, float h) {
  // A non-zero ax means the right edge, and the box then extends to the left of it: dx 24 and w
  // 200 give x from -224 to -24.
  const float x0 = ax == 0 ? dx : -dx - w;
  const float y0 = ay == 0 ? dy : -dy - h;
  return UiRect{{ax, ay}, {ax, ay}, {x0, y0}, {x0 + w, y0 + h}};
}

}  // namespace

void SetSettings(const Settings& s) {
  Settings v = s;
  v.failRate = std::clamp(v.failRate, 0.0f, 1.0f);
  // The test is a negated >= because comparisons with NaN are false. A NaN in interstitialSeconds
  // would keep a headless interstitial open for good, as elapsed >= NaN never holds.
  for (float* t : {&v.initSeconds, &v.loadSeconds, &v.interstitialSeconds, &v.rewardSeconds, &v.skipAfterSeconds})
    if (!(*t >= 0.0f)) *t = 0.0f;  // negative or NaN
  SettingsRef() = v;
}
const Settings& CurrentSettings() { return SettingsRef(); }
void ResetSettings() { SettingsRef() = Settings{}; }

// Looks without creating: null when the engine has no runtime yet or nothing is on its overlay.
SceneObject* OverlayRoot(Engine& engine) {
  for (const RuntimeEntry& e : g_runtimes)
    if (e.engine == &engine)
      if (auto rt = e.runtime.lock()) return rt->overlayRoot();
  return nullptr;
}

namespace detail {

// Expired entries go first, so a new engine at a reused address gets its own runtime. The returned
// reference outlives the local rt because the hook holds a share.
Runtime& Runtime::Of(Engine& engine) {
  std::erase_if(g_runtimes, [](const RuntimeEntry& e) { return e.runtime.expired(); });
  for (const RuntimeEntry& e : g_runtimes)
    if (e.engine == &engine)
      if (auto rt = e.runtime.lock()) return *rt;
  auto rt = std::make_shared<Runtime>(engine);
  g_runtimes.push_back({&engine, rt});
  // The hook owns the runtime: it lives exactly as long as the engine's hooks do.
  engine.frameBegin.push_back([rt](float dt) { rt->BeginFrame(dt); });
  return *rt;
}

// The seed is read here once; a later change of settings does not restart the draws.
Runtime::Runtime(Engine& engine) : engine_(engine), rng_(CurrentSettings().seed) {}

Runtime::~Runtime() = default;  // the engine's scenes (and the overlay) are gone by now

void Runtime::Post(std::function<void()> notice) { notices_.push_back(std::move(notice)); }

void Runtime::AddTask(std::function<bool(float)> tick) { tasks_.push_back(std::move(tick)); }

// Takes one draw whatever the rate, so changing the rate does not shift the later draws.
bool Runtime::Fails(float rate) {
  // Portable: the same draws on every standard library.
  const double x = static_cast<double>(rng_()) / 4294967296.0;  // [0, 1)
  // Rate 0 never fails and rate 1 always does, as x stays below 1. The division is done in double
  // because in float the largest draws would round up to 1.
  return x < static_cast<double>(rate);
}

void Runtime::BeginFrame(float dt) {
  if (!tasks_.empty()) {
    std::vector<std::function<bool(float)>> running;
    // Emptying tasks_ before the loop lets a task call AddTask without disturbing the vector being
    // walked.
    running.swap(tasks_);
    std::vector<std::function<bool(float)>> kept;
    for (auto& t : running)
      if (t(dt)) kept.push_back(std::move(t));
    // Tasks added while ticking run from the next frame on, after the ones kept.
    kept.insert(kept.end(), std::make_move_iterator(tasks_.begin()), std::make_move_iterator(tasks_.end()));
    // If A, B and C ran, A added D and B returned false, the list is now A, C, D.
    tasks_.swap(kept);
  }
  if (!notices_.empty()) {
    std::vector<std::function<void()>> due;
    // Without the swap, a listener that posts could reallocate the vector under the loop, and one
    // that posts again each time would never let the frame go on.
    due.swap(notices_);
    for (auto& n : due) n();
  }
}

// A root already marked for destruction counts as gone, so NewView makes a fresh one instead of
// hanging a view on it.
SceneObject* Runtime::overlayRoot() const {
  SceneObject* r = root_.get();
  return r && !r->destroyPending() ? r : nullptr;
}

SceneObject* Runtime::NewView(std::string name) {
  SceneObject* root = overlayRoot();
  if (!root) {
    root = engine_.persistentScene().CreateObject(std::string(kOverlayName));
    root->AddComponent<UiCanvas>()->sortingOrder = kOverlaySortingOrder;
    root_ = root;
  }
  // Compared now because the name is moved away on the next line.
  const bool banner = name == kBannerName;
  SceneObject* view = root->CreateChild(std::move(name));
  if (banner) {
    // A full-screen ad stays on top of a banner that came after it: it moves to the end of the list.
    std::vector<SceneObject*> fullScreen;
    // Gathered first, since SetParent changes the child list that this loop walks.
    for (std::size_t i = 0; i < root->childCount(); ++i)
      if (SceneObject* c = root->GetChild(i); c->name != kBannerName && !c->destroyPending()) fullScreen.push_back(c);
    for (SceneObject* c : fullScreen) {
      c->SetParent(nullptr, true);
      c->SetParent(root, true);
    }
  }
  return view;
}

void Runtime::RemoveView(Ref<SceneObject>& view) {
  if (SceneObject* v = view.get()) engine_.Destroy(v);
  view = nullptr;
  SceneObject* root = overlayRoot();
  if (!root) return;
  // The view just destroyed is still a child but is pending, so it does not keep the root.
  for (std::size_t i = 0; i < root->childCount(); ++i)
    if (!root->GetChild(i)->destroyPending()) return;
  engine_.Destroy(root);
}

namespace {

// The show's timer owns this state and the button listeners hold it weakly, so it goes when the
// timer returns false.
struct ShowState {
  ShowSpec spec;
  Ref<SceneObject> view;
  Ref<TextLabel> countDown;
  Ref<SceneObject> closeButton, skipButton;
  float elapsed = 0;
  bool ended = false;
  bool rewardReady = false;
};

void EndShow(Runtime& rt, ShowState& s, ShowEnd how) {
  if (s.ended) return;
  // Raised before onEnd runs, so a second press or a call from inside onEnd cannot end the show
  // twice.
  s.ended = true;
  rt.RemoveView(s.view);
  if (s.spec.onEnd) s.spec.onEnd(how);
}

std::string CountDownText(float remaining) {
  // The small offset absorbs rounding left by summed frame times: 2.00005 reads 2, not 3, while
  // 1.2 still reads 2.
  return "Reward in " + std::to_string(static_cast<int>(std::ceil(std::max(remaining, 0.0f) - 1e-4f)));
}

}  // namespace

void Runtime::StartShow(ShowSpec spec) {
  auto s = std::make_shared<ShowState>();
  s->spec = std::move(spec);
  const bool rewarded = s->spec.kind == ShowKind::Rewarded;
  const Settings& cfg = CurrentSettings();

  SceneObject* v = NewView(std::string(rewarded ? kRewardedName : kInterstitialName));
  s->view = v;
  v->AddComponent<UiPanel>();
  auto* bg = v->AddComponent<Image>();
  bg->rect = UiRect::Fill();
  bg->color = kPanel;  // covers every screen and takes the presses meant for it
  std::weak_ptr<ShowState> weakShow = s;
  std::weak_ptr<Runtime> weakRt = weak_from_this();
  // Makes the listener for one control; a press after the state or the runtime has gone does
  // nothing.
  auto ender = [weakShow, weakRt](ShowEnd how) {
    return [weakShow, weakRt, how] {
      auto sh = weakShow.lock();
      auto r = weakRt.lock();
      if (sh && r) EndShow(*r, *sh, how);
    };
  };
  if (s->spec.onClick) {
    // A press on the ad itself (its controls sit on top and take their own presses).
    auto* body = v->AddComponent<Button>();
    body->rect = UiRect::Fill();
    body->AddListener(s->spec.onClick);
  }

  AddText(v, "Title", UiRect::At(0.5f, 0.34f, 900, 90), std::string(kOfflineCaption), 64);
  AddText(v, "Detail", UiRect::At(0.5f, 0.45f, 900, 48), s->spec.detail, 30, kSoft);
  if (s->spec.testMode)
    AddText(v, "Test Label", UiRect::At(0.5f, 0.53f, 600, 44), std::string(kTestAdCaption), 30, kTestYellow);
  AddText(v, "Note", UiRect::At(0.5f, 0.86f, 1000, 36),
          "No ad network is reached: this panel stands in for an ad.", 22, kSoft);

  Button* close = AddButton(v, std::string(kCloseButtonName), Corner(1, 0, 24, 24, 200, 72), "CLOSE");
  close->AddListener(ender(ShowEnd::Finished));
  s->closeButton = &close->gameObject();
  // One control is up at a time: SKIP during the count-down, CLOSE after it, so a press cannot
  // finish the ad before the reward.
  if (rewarded) {
    close->gameObject().SetActive(false);  // the reward comes with the end of the count-down
    s->countDown = AddText(v, std::string(kCountDownName), UiRect::At(0.5f, 0.66f, 600, 60),
                           CountDownText(cfg.rewardSeconds), 40);
    Button* skip = AddButton(v, std::string(kSkipButtonName), Corner(1, 1, 24, 24, 200, 72), "SKIP");
    skip->AddListener(ender(ShowEnd::Skipped));
    s->skipButton = &skip->gameObject();
  }

  // The runtime stores this task, so the task holds it weakly; a strong pointer would make a
  // cycle.
  AddTask([s, weakRt](float dt) {
    auto rt = weakRt.lock();
    if (!rt || s->ended) return false;
    if (!s->view) {  // someone else removed it: the ad is gone without an end of its own
      EndShow(*rt, *s, ShowEnd::Vanished);
      return false;
    }
    const Settings& c = CurrentSettings();
    s->elapsed += dt;
    const bool headless = AutoResolve();
    if (s->spec.kind == ShowKind::Interstitial) {
      // Outside headless mode the time is not looked at and the ad waits for CLOSE.
      if (headless && s->elapsed >= c.interstitialSeconds) EndShow(*rt, *s, ShowEnd::Finished);
      return !s->ended;
    }
    const float remaining = c.rewardSeconds - s->elapsed;
    if (!s->rewardReady) {
      if (remaining <= 0.0f) {
        s->rewardReady = true;
        if (s->countDown) s->countDown->text = "Reward earned";
        if (s->skipButton) s->skipButton->SetActive(false);
        if (s->closeButton) s->closeButton->SetActive(true);
      } else if (s->countDown) {
        s->countDown->text = CountDownText(remaining);
      }
    }
    if (headless) {
      // Tested before rewardReady: with a skip delay of 5 and a count-down of 3 the ad ends as
      // Skipped at 3 seconds, although the reward became ready in that same tick.
      if (s->spec.headless == VideoOutcome::Skip) {
        // Skipped before the reward, even when the count-down is shorter than the skip delay.
        if (s->elapsed >= std::min(c.skipAfterSeconds, c.rewardSeconds)) EndShow(*rt, *s, ShowEnd::Skipped);
      } else if (s->rewardReady) {
        EndShow(*rt, *s, ShowEnd::Finished);
      }
    }
    return !s->ended;
  });
}

TextLabel* AddText(SceneObject* parent, std::string name, const UiRect& rect, std::string text, float size,
                   Color color) {
  auto* l = parent->CreateChild(std::move(name))->AddComponent<TextLabel>();
  l->rect = rect;
  l->text = std::move(text);
  l->fontSize = size;
  l->color = color;
  return l;
}

Button* AddButton(SceneObject* parent, std::string name, const UiRect& rect, std::string caption) {
  SceneObject* o = parent->CreateChild(std::move(name));
  auto* b = o->AddComponent<Button>();
  b->rect = rect;
  AddText(o, "Text", UiRect::Fill(), std::move(caption), 32);
  return b;
}

}  // namespace detail
}  // namespace zv::ads
