/*
 * Drives a simulation one frame at a time and owns what lives in it: one active scene, one
 * persistent scene, delayed calls, routines and pending loads. Frame fixes the order in which
 * hooks, physics, input, routines and painting see the world. Handlers may change that world while
 * it is being walked, so the code swaps work lists out before running them, snapshots objects as
 * Refs that read empty once freed, and puts off requested destroys and scene loads until
 * EndOfFrame. Status flags are set before the matching handler runs, which keeps a re-entrant call
 * from running it twice.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/log/log.h"

namespace zv {

namespace detail {
// Reads the thread's current engine, so it throws std::logic_error when none exists.
double ScaledNow() { return Engine::Current().time(); }
long FrameNow() { return Engine::Current().frameCount(); }
void ReportRoutineException() {
  log::Error("a routine threw an exception; it ends here");
}
}  // namespace detail

// The persistent scene has build index -1, outside the registered range, and is live from the
// start, so objects can be placed in it before any scene is loaded.
Engine::Engine() : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {
  persistent_->live_ = true;
  // Engines on one thread nest: the destructor puts this one back, so they must be destroyed in
  // reverse order of creation.
  previous_ = current_;
  current_ = this;
}

Engine::~Engine() {
  // Routine frames go first, while the objects they may refer to still exist. `current_` is
  // restored last, so OnDisable and OnDestroy handlers run by TearDown can still reach this
  // engine.
  for (auto& r : routines_)
    if (r.h) r.h.destroy();
  routines_.clear();
  invokes_.clear();
  if (active_) TearDown(*active_);
  active_.reset();
  TearDown(*persistent_);
  persistent_.reset();
  current_ = previous_;
}

void Engine::ThrowNoCurrent() { throw std::logic_error("no engine on this thread"); }

std::vector<Scene*> Engine::LoadedScenes() const {
  std::vector<Scene*> out;
  // Persistent comes first, so finds that walk this list prefer a persistent object over one of
  // the same name in the active scene.
  out.push_back(persistent_.get());
  if (active_) out.push_back(active_.get());
  return out;
}

// ---------------------------------------------------------------- the loop

void Engine::Frame(float realDt) {
  if (realDt < 0.0f) realDt = 0.0f;
  // These hooks run before the counters move, so they still see the previous frame's count and
  // times.
  for (auto& f : frameBegin) f(realDt);
  ++frameCount_;
  unscaledDeltaTime_ = realDt;
  deltaTime_ = realDt * timeScale_;
  hookDeltaTime_ = deltaTime_;
  unscaledTime_ += realDt;
  // The clock moves on before the fixed steps, so time() inside FixedUpdate already gives the end
  // of this frame.
  time_ += deltaTime_;

  StartPass();
  accumulator_ += deltaTime_;
  int steps = 0;
  constexpr int kMaxStepsPerFrame = 16;  // a long stall does not spiral
  // The small tolerance keeps rounding from delaying a step that is due. At 1/60 s per frame the
  // first frame runs no step (0.0167), the second runs one (0.0333, leaving 0.0133) and the third
  // one more (0.03, leaving 0.01).
  while (accumulator_ + 1e-9 >= fixedDeltaTime_ && steps < kMaxStepsPerFrame) {
    FixedStep();
    accumulator_ -= fixedDeltaTime_;
    ++steps;
  }
  // Drops the backlog after a stall: a 1 s frame at scale 1 runs 16 steps (0.32 s) and discards
  // the other 0.68 s. time_ has still advanced by the full second.
  if (steps == kMaxStepsPerFrame && accumulator_ > fixedDeltaTime_) accumulator_ = 0.0;

  if (inputStep) inputStep();
  // Catches components that fixed steps, trigger handlers or input created, so their Start comes
  // before their first Update.
  StartPass();
  Pass<Scene::kHookUpdate>();
  RunInvokes();
  RunRoutines();
  Pass<Scene::kHookLate>();
  if (paintStep) paintStep();
  EndOfFrame();
}

void Engine::RunFrames(int n, float dt) {
  for (int i = 0; i < n; ++i) Frame(dt);
}

void Engine::RunSeconds(float seconds, float dt) {
  // Rounds to the nearest whole frame: 0.1 s at 0.03 s gives 3.33 + 0.5, so 3 frames. `dt` must be
  // above zero.
  const int n = static_cast<int>(seconds / dt + 0.5f);
  RunFrames(n, dt);
}

void Engine::FixedStep() {
  // While this is set, SetTimeScale also refreshes hookDeltaTime_, so a FixedUpdate that changes
  // the scale reads the new value at once.
  inFixedStep_ = true;
  hookDeltaTime_ = fixedDeltaTime_ * timeScale_;
  ++fixedSteps_;
  Pass<Scene::kHookFixed>();
  if (active_ && active_->physics()) active_->physics()->Simulate(fixedDeltaTime_);
  if (persistent_->physics()) persistent_->physics()->Simulate(fixedDeltaTime_);
  inFixedStep_ = false;
  hookDeltaTime_ = deltaTime_;
  // Runs after the flag and delta are restored, so trigger handlers see the frame's delta time.
  // Dispatching after each step delivers its events before the next step begins.
  DispatchTriggers();
}

// Calls one kind of hook across both scenes, persistent first. A runner receives the index of its
// first entry and the end bound, and returns the index where the walk goes on.
template <int List>
void Engine::Pass() {
  Scene* scenes[2] = {persistent_.get(), active_.get()};
  for (Scene* s : scenes) {
    if (!s) continue;
    const auto& items = s->hooks_[List].items;
    const std::size_t n = items.size();  // additions during the walk wait for the next pass
    // Each run of entries of one type goes to that type's runner; removed entries are null.
    for (std::size_t i = 0; i < n;) {
      if (Component::HookRunner run = items[i].run) i = run(*s, i, n);
      else ++i;
    }
  }
}

void Engine::StartPass() {
  if (unstarted_.empty()) return;
  // Components that are not active yet stay on the list until they are.
  std::vector<Ref<Component>> waiting;
  // The swap leaves an empty list, so components noted by a Start below wait for the next
  // StartPass. Those skipped here are off the list until NoteUnstarted is called for them again.
  waiting.swap(unstarted_);
  for (auto& r : waiting) {
    Component* c = r.get();
    if (!c || c->Is(Component::kStarted)) continue;
    // Not active now: noted again when it becomes active or enabled.
    if (!c->owner_->live_ || !c->isActiveAndEnabled()) continue;
    // Marked before the call: a component listed twice, or one that switches itself off and on
    // inside Start, is still started once.
    c->Mark(Component::kStarted);
    c->Start();
  }
}

// ---------------------------------------------------------------- delayed calls and routines

void Engine::AddInvoke(Component* owner, std::string name, float delay, std::function<void()> fn) {
  // The due time is absolute on the scaled clock, so a time scale of 0 holds the call back. A
  // negative delay counts as zero, and the sequence number settles ties.
  invokes_.push_back(Invocation{Ref<Component>(owner), std::move(name), time_ + std::max(0.0f, delay),
                                invokeSeq_++, std::move(fn)});
}

void Engine::CancelInvokes(const Component* owner, std::string_view name, bool all) {
  // With `all` set the name is ignored and every call listed for this owner goes.
  std::erase_if(invokes_, [&](const Invocation& inv) {
    return inv.owner.get() == owner && (all || inv.name == name);
  });
}

bool Engine::HasInvoke(const Component* owner, std::string_view name) const {
  // A call that is running has already left the list, so a function asking about its own name gets
  // false unless it was scheduled again.
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](const Invocation& inv) { return inv.owner.get() == owner && inv.name == name; });
}

void Engine::RunInvokes() {
  if (invokes_.empty()) return;
  // Take out the due calls first: a call may schedule or cancel others.
  std::vector<Invocation> due;
  for (auto it = invokes_.begin(); it != invokes_.end();) {
    // Calls whose owner has been freed are dropped here without running.
    if (!it->owner) {
      it = invokes_.erase(it);
    } else if (it->due <= time_ + 1e-9) {
      due.push_back(std::move(*it));
      it = invokes_.erase(it);
    } else {
      ++it;
    }
  }
  // Earlier due times run first, and equal ones in the order they were added. If one long frame
  // covers delays of 0.5 and 0.2 set at the same moment, the 0.2 call runs first.
  std::sort(due.begin(), due.end(),
            [](const Invocation& a, const Invocation& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  // The owner is tested again in case an earlier call in this batch freed it. Calls scheduled from
  // here wait for the next frame, even with zero delay.
  for (auto& inv : due)
    if (inv.owner) inv.fn();
}

// Resumes a routine; if it was stopped while it ran, it is destroyed once it has suspended, and the
// handle comes back empty through `running_` being reset.
bool Engine::Resume(Routine::Handle h, const Component* owner) {
  // Saved on the stack because resumes nest: a running routine may start another through
  // AddRoutine, which calls Resume again.
  const Routine::Handle prevRunning = running_;
  const Component* prevOwner = runningOwner_;
  const bool prevKill = killRunning_;
  running_ = h;
  runningOwner_ = owner;
  killRunning_ = false;
  h.resume();
  const bool killed = killRunning_;
  running_ = prevRunning;
  runningOwner_ = prevOwner;
  killRunning_ = prevKill;
  if (killed) h.destroy();
  // On true the frame still exists, perhaps finished, and the caller must destroy it or keep it.
  // On false it is already gone.
  return !killed;
}

void Engine::AddRoutine(Component* owner, Routine r) {
  // Takes the coroutine frame over from the Routine object; from here each path must destroy the
  // handle or store it.
  Routine::Handle h = r.Release();
  if (!h) return;
  // Runs at once up to its first wait.
  if (!Resume(h, owner)) return;
  Ref<Component> ref(owner);
  if (h.done() || !ref || !ref->owner()->activeInHierarchy()) {
    h.destroy();  // finished, or its object went inactive (or away) during the first run
    return;
  }
  // Stored after the first run, so during that run the routine has no entry and can be stopped
  // only through `running_` and `runningOwner_`.
  routines_.push_back(RoutineEntry{ref, h});
}

void Engine::StopRoutine(RoutineEntry& r) {
  if (r.h == running_) {
    // A coroutine frame must not be destroyed while it is executing, so this just leaves a
    // request.
    killRunning_ = true;  // destroyed by Resume once it has suspended
  } else {
    r.h.destroy();
  }
  // The entry is emptied, not erased, because RunRoutines may be walking the vector by index; it
  // removes empty entries at its end.
  r.h = {};
}

void Engine::StopRoutines(const Component* owner) {
  for (auto& r : routines_)
    if (r.h && r.owner.get() == owner) StopRoutine(r);
  // Covers a routine in its first run, which the loop above cannot find because it has no entry
  // yet.
  if (running_ && runningOwner_ == owner) killRunning_ = true;
}

void Engine::StopRoutinesOf(const SceneObject* o) {
  for (auto& r : routines_) {
    Component* c = r.owner.get();
    if (r.h && c && c->owner() == o) StopRoutine(r);
  }
  if (running_ && runningOwner_ && runningOwner_->owner() == o) killRunning_ = true;
}

void Engine::RunRoutines() {
  // Routines added during the walk have already had their first run in AddRoutine, so they are
  // left for the next frame.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Routine::Handle h = routines_[i].h;
    if (!h) continue;
    Component* owner = routines_[i].owner.get();
    if (!owner || owner->Is(Component::kDestroyPending)) {
      h.destroy();
      routines_[i].h = {};
      continue;
    }
    auto& p = h.promise();
    // A routine that suspends in frame 10 resumes in frame 11 at the earliest. This also stops one
    // started earlier in this frame from being resumed again.
    if (p.suspendedFrame >= frameCount_) continue;  // suspended this very frame
    bool ready = false;
    if (p.wait == Routine::promise_type::Wait::Frame) ready = true;
    // Measured on the scaled clock, so the wait stretches in slow motion and stands still at scale
    // 0.
    if (p.wait == Routine::promise_type::Wait::Seconds) ready = time_ + 1e-9 >= p.wakeAt;
    if (p.wait == Routine::promise_type::Wait::None) ready = true;
    if (!ready) continue;
    // The result can be ignored: whoever stopped the routine also emptied its entry, so the test
    // below does not touch the destroyed frame.
    Resume(h, owner);
    // The vector may have grown (a routine started another): re-read by index.
    if (routines_[i].h && routines_[i].h.done()) {
      routines_[i].h.destroy();
      routines_[i].h = {};
    }
  }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.h; });
}

// ---------------------------------------------------------------- triggers

void Engine::QueueTriggerEnter(SceneObject* a, SceneObject* b) {
  triggers_.push_back(TriggerEvent{Ref<SceneObject>(a), Ref<SceneObject>(b)});
}

void Engine::DispatchTriggers() {
  if (triggers_.empty()) return;
  std::vector<TriggerEvent> events;
  // Events queued by the handlers land in the fresh list and wait for the next dispatch.
  events.swap(triggers_);
  auto deliver = [](SceneObject* to, SceneObject* other) {
    // A snapshot of Refs, because a handler may add or remove components on the object being
    // walked.
    std::vector<Ref<Component>> comps;
    for (auto& c : to->components()) comps.emplace_back(c.get());
    for (auto& c : comps)
      if (c && c->isActiveAndEnabled()) c->OnTriggerEnter(*other);
  };
  for (auto& e : events) {
    SceneObject* a = e.a.get();
    SceneObject* b = e.b.get();
    if (!a || !b || !a->activeInHierarchy() || !b->activeInHierarchy()) continue;
    deliver(a, b);
    // Both Refs are read again, since the first delivery may have freed or deactivated either
    // object.
    if ((a = e.a.get()) && (b = e.b.get()) && a->activeInHierarchy() && b->activeInHierarchy()) deliver(b, a);
  }
}

// ---------------------------------------------------------------- activation

void Engine::Activate(SceneObject& root) {
  // Snapshot first: Awake may add objects or move this one to the persistent scene.
  std::vector<Ref<SceneObject>> objs;
  root.Walk([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return false;
    objs.emplace_back(&o);
    return true;
  });
  for (auto& ref : objs) {
    SceneObject* o = ref.get();
    // Conditions are checked again for each object because an earlier Awake or OnEnable may have
    // changed them. Objects that are not live yet get no hooks.
    if (!o || !o->live_ || !o->activeInHierarchy() || o->destroyPending_) continue;
    std::vector<Ref<Component>> comps;
    for (auto& c : o->components_) comps.emplace_back(c.get());
    // Awake and OnEnable run as a pair per component, so the first component's OnEnable comes
    // before the second one's Awake.
    for (auto& cr : comps) {
      Component* c = cr.get();
      if (!c || c->Is(Component::kDestroyPending) || !o->activeInHierarchy()) continue;
      if (!c->Is(Component::kAwoken)) {
        // Set before the call, so an Awake that toggles its own object and re-enters Activate does
        // not run twice.
        c->Mark(Component::kAwoken);
        c->Awake();
      }
      // Awake may have freed, disabled or destroyed the component, hence the repeated checks.
      // kEnabledState means OnEnable has run without its OnDisable, which keeps the two in pairs.
      if (cr && c->Is(Component::kEnabled) && !c->Is(Component::kEnabledState) && o->activeInHierarchy() &&
          !c->Is(Component::kDestroyPending)) {
        c->SetEnabledState(true);
        if (!c->Is(Component::kStarted)) NoteUnstarted(c);
        c->OnEnable();
      }
    }
  }
}

void Engine::Deactivate(SceneObject& root) {
  std::vector<SceneObject*> objs;
  root.Walk([&](SceneObject& o) {
    objs.push_back(&o);
    return true;
  });
  // Reverse of the walk order, so children are disabled before their parents.
  for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
    SceneObject* o = *it;
    if (o->activeInHierarchy()) continue;  // still active (e.g. re-activated by a handler)
    for (auto& c : o->components_) {
      if (c->Is(Component::kEnabledState)) {
        c->SetEnabledState(false);
        c->OnDisable();
      }
    }
    // Deactivation ends the object's routines but leaves its delayed calls scheduled.
    StopRoutinesOf(o);
  }
}

// ---------------------------------------------------------------- objects

std::unique_ptr<SceneObject> Engine::CloneTree(const SceneObject& o, detail::RemapContext& ctx) {
  auto copy = std::make_unique<SceneObject>(o.name);
  copy->tag = o.tag;
  copy->localPosition = o.localPosition;
  copy->localRotation = o.localRotation;
  copy->localScale = o.localScale;
  copy->activeSelf_ = o.activeSelf_;
  // Records original and copy, so references within the tree can be redirected once all parts
  // exist. The live flag is not copied, and Instantiate sets it later.
  ctx.Map(&o, copy.get());
  for (auto& c : o.components_) {
    if (c->Is(Component::kDestroyPending)) continue;
    auto cc = c->CloneComponent();
    cc->owner_ = copy.get();
    ctx.Map(c.get(), cc.get());
    copy->components_.push_back(std::move(cc));
  }
  for (auto& ch : o.children_) {
    if (ch->destroyPending_) continue;
    auto cc = CloneTree(*ch, ctx);
    cc->parent_ = copy.get();
    copy->children_.push_back(std::move(cc));
  }
  return copy;
}

SceneObject* Engine::Instantiate(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent) {
  // The copy's Awake and OnEnable have already run when this returns, so they see the transform
  // copied from the original.
  SceneObject* o = Instantiate(original, parent);
  o->SetPosition(position);
  o->SetRotation(rotation);
  return o;
}

SceneObject* Engine::Instantiate(const SceneObject& original, SceneObject* parent) {
  Scene* target = parent ? parent->scene() : active_.get();
  // Before the first scene load there is no active scene, so the copy goes to the persistent one.
  if (!target) target = persistent_.get();
  std::unique_ptr<SceneObject> copy;
  {
    detail::RemapContext ctx;
    detail::RemapContext* prev = detail::g_remap;
    detail::g_remap = &ctx;
    copy = CloneTree(original, ctx);
    detail::g_remap = prev;
    // Applied after the whole tree is cloned, because a component may refer to a part that is
    // cloned later than itself.
    ctx.Apply();
  }
  SceneObject* raw = copy.get();
  if (parent) {
    raw->parent_ = parent;
    raw->scene_ = target;
    parent->children_.push_back(std::move(copy));
    SceneObject::NoteHierarchyChange();
    raw->RefreshActive(parent->activeInHierarchy_);
    if (parent->live_) raw->SetLiveRecursive(target, true);
  } else {
    raw->scene_ = target;
    target->roots_.push_back(std::move(copy));
    SceneObject::NoteHierarchyChange();
    raw->RefreshActive(true);
    // While SwitchTo runs a scene's builder the scene is not live, so copies made there stay
    // dormant until SwitchTo activates all roots together.
    if (target->live_) raw->SetLiveRecursive(target, true);
  }
  if (raw->live_ && raw->activeInHierarchy_) Activate(*raw);
  return raw;
}

void Engine::Destroy(SceneObject* o) {
  if (!o || o->destroyPending_) return;
  // Marks the whole tree at once, which hides it from finds and makes a later Destroy on a child
  // do nothing. The objects stay valid until EndOfFrame.
  o->Walk([](SceneObject& x) {
    x.destroyPending_ = true;
    return true;
  });
  SceneObject::NoteHierarchyChange();
  destroyObjects_.emplace_back(o);
}

void Engine::Destroy(Component* c) {
  if (!c || c->Is(Component::kDestroyPending)) return;
  c->Mark(Component::kDestroyPending);
  destroyComponents_.emplace_back(c);
}

void Engine::DestroyNow(SceneObject* o) {
  // Way out: children before parents.
  std::vector<SceneObject*> objs;
  o->Walk([&](SceneObject& x) {
    objs.push_back(&x);
    return true;
  });
  for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
    SceneObject* x = *it;
    for (auto& c : x->components_) {
      if (c->Is(Component::kEnabledState)) {
        c->SetEnabledState(false);
        c->OnDisable();
      }
    }
    StopRoutinesOf(x);
    // Only components that had Awake get OnDestroy, and by now every component of this object has
    // been disabled.
    for (auto& c : x->components_)
      if (c->Is(Component::kAwoken)) c->OnDestroy();
    // Comes after OnDestroy, so calls scheduled by those handlers are cancelled too.
    for (auto& c : x->components_) CancelInvokes(c.get(), {}, true);
  }
  std::unique_ptr<SceneObject> owned;
  if (o->parent_) {
    owned = o->parent_->DetachChild(o);
  } else if (o->scene_) {
    owned = o->scene_->ReleaseRoot(o);
  }
  // `owned` goes out of scope here: the tree and its components are freed, refs read empty.
}

void Engine::DontDestroyOnLoad(SceneObject* o) {
  if (!o) return;
  while (o->parent_) o = o->parent_;  // the whole root goes
  // An object that is already persistent, or belongs to no scene, is left as it is.
  if (o->persistent_ || !o->scene_ || o->scene_ == persistent_.get()) return;
  auto owned = o->scene_->ReleaseRoot(o);
  if (!owned) return;
  o->persistent_ = true;
  persistent_->AdoptRoot(std::move(owned));
}

SceneObject* Engine::Find(std::string_view name) {
  SceneObject* found = nullptr;
  for (Scene* s : LoadedScenes()) {
    s->WalkAll([&](SceneObject& o) {
      if (found || !o.activeInHierarchy()) return false;
      if (o.name == name && !o.destroyPending_) found = &o;
      return !found;
    });
    if (found) return found;
  }
  return nullptr;
}

SceneObject* Engine::FindWithTag(std::string_view tag) {
  // Collects every match before taking the first, so it costs a full walk of both scenes.
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> Engine::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<SceneObject*> out;
  for (Scene* s : LoadedScenes())
    s->WalkAll([&](SceneObject& o) {
      if (!o.activeInHierarchy()) return false;
      if (o.tag == tag && !o.destroyPending_) out.push_back(&o);
      return true;
    });
  return out;
}

SceneObject* Engine::FindPath(std::string_view path) {
  // "UI/Panel/Title" splits into head "UI" and rest "Panel/Title". Without a slash the whole path
  // is the head and the root itself is the result. If the rest is not found under one scene's
  // root, the next scene is tried.
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (Scene* s : LoadedScenes()) {
    if (SceneObject* r = s->FindRoot(head)) {
      if (SceneObject* hit = rest.empty() ? r : r->FindPath(rest)) return hit;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- random

int Engine::RandomRange(int minInclusive, int maxExclusive) {
  // An empty or reversed range returns the minimum without drawing a number, so the generator's
  // sequence does not advance.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits first, because the distance between two ints can exceed the int range.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Scales a 32-bit draw onto the span. For the range 3 to 7 the span is 4, so a draw of
  // 0x80000000 gives 2 and the result is 5; the largest draw gives 3 and the result is 6.
  const std::uint64_t r = static_cast<std::uint64_t>(rng_()) * span >> 32;  // no modulo bias worth noting
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(r));
}

// Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215/16777216, so
// rounding cannot reach 1.
float Engine::RandomValue() { return static_cast<float>(rng_() >> 8) / static_cast<float>(1u << 24); }

// ---------------------------------------------------------------- scenes

int Engine::RegisterScene(std::string name, SceneBuilder builder) {
  scenes_.push_back(SceneEntry{std::move(name), std::move(builder)});
  return static_cast<int>(scenes_.size()) - 1;
}

int Engine::BuildIndexOf(std::string_view name) const {
  // With duplicate names the scene registered first wins.
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

void Engine::LoadScene(std::string_view name) {
  const int idx = BuildIndexOf(name);
  if (idx < 0) {
    log::Error("no scene named '", name, "' in the build list");
    return;
  }
  LoadScene(idx);
}

void Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
    log::Error("no scene at build index ", buildIndex);
    return;
  }
  // Just a note for EndOfFrame; a later request in the same frame replaces it.
  pendingLoad_ = buildIndex;
}

void Engine::LoadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) return;
  // Frees the active scene on the spot, so this must not be called from a hook of an object in
  // that scene.
  SwitchTo(buildIndex);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
  const int idx = BuildIndexOf(name);
  auto op = std::make_shared<AsyncOperation>();
  op->buildIndex = idx;
  if (idx < 0) {
    log::Error("no scene named '", name, "' in the build list");
    return op;  // never completes, as a missing scene never loads
  }
  asyncOps_.push_back(op);
  return op;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  op->buildIndex = buildIndex;
  // An unknown index gives back an operation that is not queued, so its progress stays 0 and
  // isDone stays false.
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) return op;
  asyncOps_.push_back(op);
  return op;
}

void Engine::EndOfFrame() {
  // Deferred destroys.
  if (!destroyComponents_.empty()) {
    // Moved out first, so components destroyed by these handlers are queued for the next frame's
    // end. The object loop below instead repeats until its queue is empty.
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& cr : comps) {
      Component* c = cr.get();
      if (!c) continue;
      SceneObject* o = c->owner_;
      if (c->Is(Component::kEnabledState)) {
        c->SetEnabledState(false);
        c->OnDisable();
      }
      StopRoutines(c);
      CancelInvokes(c, {}, true);
      if (c->Is(Component::kAwoken)) c->OnDestroy();
      // Unregistered before the erase below frees the component, so the scene's lists keep no
      // pointer to it.
      if (o->live_ && o->scene_) o->scene_->Unregister(c);
      std::erase_if(o->components_, [&](auto& u) { return u.get() == c; });
    }
  }
  while (!destroyObjects_.empty()) {
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& r : objs)
      if (SceneObject* o = r.get()) DestroyNow(o);
  }
  persistent_->Compact();
  if (active_) active_->Compact();

  // Async loads: progress, then activation once allowed.
  int activate = -1;
  std::shared_ptr<AsyncOperation> activated;
  for (auto& op : asyncOps_) {
    if (op->isDone) continue;
    if (op->progress < 0.9f) {
      // With asyncLoadFrames at 3 the progress reads 0.3, 0.6, 0.9. Activation is a separate
      // branch, so it comes at the fourth frame end at the earliest, and at most one operation
      // activates per frame.
      op->progress = std::min(0.9f, op->progress + 0.9f / static_cast<float>(std::max(1, asyncLoadFrames)));
    } else if (op->allowSceneActivation && activate < 0) {
      activate = op->buildIndex;
      activated = op;
    }
  }
  if (pendingLoad_ >= 0) {
    const int idx = pendingLoad_;
    // Cleared before SwitchTo, so a load requested by a handler during the switch is kept for the
    // next frame's end.
    pendingLoad_ = -1;
    asyncOps_.clear();  // a direct load replaces whatever was loading
    SwitchTo(idx);
  } else if (activate >= 0) {
    std::erase(asyncOps_, activated);
    activated->progress = 1.0f;
    // Set before SwitchTo, so handlers that run during the switch already see the operation as
    // done.
    activated->isDone = true;
    SwitchTo(activate);
  }
}

void Engine::TearDown(Scene& s) {
  std::vector<SceneObject*> roots;
  // Raw pointers are copied out because DestroyNow removes each root from `roots_`. The last root
  // is torn down first.
  for (auto& r : s.roots_) roots.push_back(r.get());
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) DestroyNow(*it);
  s.roots_.clear();
  s.Compact();
}

void Engine::SwitchTo(int buildIndex) {
  // These hooks run while the old scene is still whole, so they can read its objects.
  for (auto& f : beforeSceneLoad) f();
  if (active_) {
    TearDown(*active_);
    active_.reset();
  }
  // Calls and routines of the old scene are gone with their owners.
  std::erase_if(invokes_, [](const Invocation& i) { return !i.owner; });
  auto scene = std::make_unique<Scene>(scenes_[buildIndex].name, buildIndex);
  Scene* raw = scene.get();
  // Installed before the builder runs, so a parentless Instantiate inside it targets the new
  // scene.
  active_ = std::move(scene);
  scenes_[buildIndex].builder(*raw);
  ++sceneLoads_;
  sceneLoadedAtFrame_ = frameCount_;
  raw->live_ = true;
  std::vector<Ref<SceneObject>> roots;
  for (auto& r : raw->roots_) {
    // Every root is made live and refreshed before the first Awake below, so an Awake can already
    // find objects under other roots.
    r->SetLiveRecursive(raw, true);
    r->RefreshActive(true);
    roots.emplace_back(r.get());
  }
  for (auto& r : roots)
    if (SceneObject* o = r.get(); o && o->activeInHierarchy()) Activate(*o);
  for (auto& f : afterSceneLoad) f(*raw);
}

}  // namespace zv
