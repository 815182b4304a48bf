/*
 * Keeps a tree of objects that own their components, and the scene lists from which the per-frame
 * hooks are run. Objects are owned through their parent or their scene's roots, while the registry
 * and hook lists hold bare pointers, so a component has to be unregistered before it is freed.
 * Turning an object live registers its components, and enabling a component puts it on the hook
 * lists. Removal only blanks an entry, and Compact later closes the gaps and renumbers the indices
 * kept in the components. World poses are worked out on demand and cached with stamps, so a change
 * higher up reaches descendants when they are next asked.
 */
#include "platform/engine/scene.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/engine.h"

namespace zv {

// ---------------------------------------------------------------- Component

Component::HookRunner Component::HookRunnerFor(int hook) const { return detail::HookPass::VirtualRunner(hook); }

// A component that does not use a per-frame hook leaves that list the first time it is called.
void Component::Update() { LeaveHookList(Scene::kHookUpdate, kSkipUpdate); }
void Component::FixedUpdate() { LeaveHookList(Scene::kHookFixed, kSkipFixed); }
void Component::LateUpdate() { LeaveHookList(Scene::kHookLate, kSkipLate); }

// The skip bit outlasts the removal: HookAddAll tests it, so disabling and enabling the component
// again does not list it for this hook a second time.
void Component::LeaveHookList(int hook, unsigned char skipBit) {
  skipHooks_ |= skipBit;
  if (owner_ && owner_->scene_) owner_->scene_->HookRemove(this, hook);
}

// The flag is recorded even when the object is not live; Register reads it later and lists the
// component then.
void Component::SetEnabledState(bool on) {
  if (Is(kEnabledState) == on) return;
  Mark(kEnabledState, on);
  Scene* s = owner_ ? owner_->scene_ : nullptr;
  if (!s || !owner_->live_) return;
  if (on) {
    s->HookAddAll(this);
  } else {
    s->HookRemoveAll(this);
  }
}

// kEnabled is the requested setting and kEnabledState tells whether the enabling has taken effect.
// On an inactive or non-live object only the first changes. Lists and state are updated before
// OnEnable or OnDisable runs, so code called from the hook sees the new state.
void Component::SetEnabled(bool on) {
  if (Is(kEnabled) == on) return;
  Mark(kEnabled, on);
  if (!owner_ || !owner_->live_ || !owner_->activeInHierarchy_ || Is(kDestroyPending)) return;
  if (on && !Is(kEnabledState)) {
    SetEnabledState(true);
    if (!Is(kStarted)) Engine::Current().NoteUnstarted(this);
    OnEnable();
  } else if (!on && Is(kEnabledState)) {
    SetEnabledState(false);
    OnDisable();
  }
}

bool Component::isActiveAndEnabled() const {
  return Is(kEnabled) && owner_ && owner_->activeInHierarchy_ && !Is(kDestroyPending);
}

void Component::InvokeFn(std::string name, float delaySeconds, std::function<void()> fn) {
  Engine::Current().AddInvoke(this, std::move(name), delaySeconds, std::move(fn));
}
void Component::CancelInvoke() { Engine::Current().CancelInvokes(this, {}, true); }
void Component::CancelInvoke(std::string_view name) { Engine::Current().CancelInvokes(this, name, false); }
bool Component::IsInvoking(std::string_view name) const { return Engine::Current().HasInvoke(this, name); }
void Component::StartCoroutine(Routine r) { Engine::Current().AddRoutine(this, std::move(r)); }
void Component::StopAllCoroutines() { Engine::Current().StopRoutines(this); }

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(std::string n) : name(std::move(n)) {}

SceneObject::~SceneObject() {
  // Children first, then own components: nothing outlives its parent.
  children_.clear();
  // The scene's lists point at these components, so their entries are blanked while the components
  // still exist.
  for (auto& c : components_) {
    if (scene_ && live_) scene_->Unregister(c.get());
  }
  components_.clear();
}

namespace {
// Stamps of worked-out world poses; never reused, so a cached pose never matches a parent it was not
// made from (even one that took the place of a destroyed parent in memory).
std::atomic<std::uint64_t> g_worldStamps{0};

// Comparing bits lets a NaN match itself, which == would not, so a pose holding one is not worked
// out at every call. 0.0 and -0.0 count as different, which costs one extra working-out and
// nothing else.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

// Asks the parent first, up to the root, so a changed ancestor gets a new stamp before its
// descendants compare theirs. The call is const yet writes the kept pose of each object on that
// chain that is out of date. The returned reference is to that kept pose, so a later call may
// change what it shows.
const SceneObject::WorldPose& SceneObject::World() const {
  // Compared bit for bit: the pose is then exactly what working it out afresh would give.
  const bool sameLocal = world_.stamp != 0 && SameBits(world_.localPosition, localPosition) &&
                         SameBits(world_.localRotation, localRotation);
  if (!parent_) {
    // The parent test matters for an object that has just become a root: its local pose may be
    // unchanged while the kept pose still includes the former parent.
    if (sameLocal && world_.parent == nullptr) return world_;
    world_.position = localPosition;
    world_.rotation = localRotation;
    world_.parent = nullptr;
    world_.parentStamp = 0;
  } else {
    const WorldPose& up = parent_->World();
    // The parent's scale is compared separately because it is not part of the parent's own world
    // pose: changing it leaves up.stamp as it was.
    if (sameLocal && world_.parent == parent_ && world_.parentStamp == up.stamp &&
        SameBits(world_.parentScale, parent_->localScale))
      return world_;
    // With an unrotated parent at (10,0,0) of scale 2, a local position of (1,0,0) gives (12,0,0).
    // Only the direct parent's scale enters here; scales further up act through the parent's
    // position.
    world_.position = up.position + up.rotation * (parent_->localScale * localPosition);
    world_.rotation = up.rotation * localRotation;
    world_.parent = parent_;
    world_.parentStamp = up.stamp;
    world_.parentScale = parent_->localScale;
  }
  world_.localPosition = localPosition;
  world_.localRotation = localRotation;
  // Adding 1 makes the first stamp 1, which keeps 0 free to mean never worked out. Relaxed order
  // is enough, since the number only has to be unique.
  world_.stamp = g_worldStamps.fetch_add(1, std::memory_order_relaxed) + 1;
  return world_;
}

// A root's world pose is its local one: no need to look at (or refresh) the kept pose.
Vec3 SceneObject::position() const { return parent_ ? World().position : localPosition; }

Vec3 SceneObject::TransformPoint(Vec3 local) const {
  const WorldPose& w = World();
  return w.position + w.rotation * (localScale * local);
}

// Undoes the steps of World in reverse: offset, rotation, then scale. Under an unrotated parent at
// (10,0,0) of scale 2, world (12,0,0) becomes local (1,0,0). The parent's scale must be nonzero on
// each axis, as it is divided by.
void SceneObject::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  const WorldPose& up = parent_->World();
  const Vec3 rel = glm::inverse(up.rotation) * (world - up.position);
  localPosition = rel / parent_->localScale;
}

Quat SceneObject::rotation() const { return parent_ ? World().rotation : localRotation; }

void SceneObject::SetRotation(Quat world) {
  if (!parent_) {
    localRotation = world;
    return;
  }
  // Normalizing keeps rounding errors from building up in the stored rotation over repeated calls.
  localRotation = glm::normalize(glm::inverse(parent_->World().rotation) * world);
}

void SceneObject::LookAt(Vec3 worldTarget, Vec3 upDir) { SetRotation(LookRotation(worldTarget - position(), upDir)); }

SceneObject* SceneObject::FindChild(std::string_view childName) const {
  for (auto& c : children_)
    if (!c->destroyPending_ && c->name == childName) return c.get();
  return nullptr;
}

// For "a/b" the first round finds child "a" and leaves "b", and the second finds "b" and leaves
// nothing, which ends the loop. An empty path returns this object, and a missing step returns
// nullptr.
SceneObject* SceneObject::FindPath(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    cur = cur->FindChild(head);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

std::string SceneObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name : name;
}

SceneObject* SceneObject::CreateChild(std::string childName) {
  auto o = std::make_unique<SceneObject>(std::move(childName));
  SceneObject* raw = o.get();
  raw->parent_ = this;
  raw->scene_ = scene_;
  raw->activeInHierarchy_ = activeInHierarchy_;
  children_.push_back(std::move(o));
  NoteHierarchyChange();
  // Setting the flag alone is enough: a new child has no components to register, and Attach
  // registers those added later.
  if (live_) {
    raw->live_ = true;
  }
  return raw;
}

void SceneObject::Walk(const std::function<bool(SceneObject&)>& fn) {
  // A false result skips this subtree only; the parent's loop goes on with the next sibling.
  if (!fn(*this)) return;
  // Index loop: a callback may add children.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Walk(fn);
}

// Ownership passes to the caller. The child's scene_, live_ and registrations stay as they were,
// for SetParent to settle.
std::unique_ptr<SceneObject> SceneObject::DetachChild(SceneObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  auto out = std::move(*it);
  children_.erase(it);
  out->parent_ = nullptr;
  NoteHierarchyChange();
  return out;
}

void SceneObject::SetParent(SceneObject* p, bool worldPositionStays) {
  if (p == parent_) return;
  for (SceneObject* a = p; a; a = a->parent_)
    if (a == this) return;  // would make a cycle
  // Both are read before the detach, which clears parent_ and would turn them into local values.
  const Vec3 wp = position();
  const Quat wr = rotation();
  std::unique_ptr<SceneObject> self;
  if (parent_) {
    self = parent_->DetachChild(this);
  } else if (scene_) {
    self = scene_->ReleaseRoot(this);
  }
  // Nothing has been changed yet when no owner gave the object up, as with a template's top
  // object, which has neither parent nor scene.
  if (!self) return;
  const bool wasActive = activeInHierarchy_;
  if (p) {
    parent_ = p;
    p->children_.push_back(std::move(self));
    NoteHierarchyChange();
    if (scene_ != p->scene_) {
      // Registry moves with the object.
      const bool lv = live_;
      // Unregistering goes through scene_, so it has to happen while that still names the old
      // scene.
      SetLiveRecursive(scene_, false);
      scene_ = p->scene_;
      if (lv || p->live_) SetLiveRecursive(p->scene_, p->live_);
    }
  } else {
    scene_->AdoptRoot(std::move(self));
  }
  // Only position and rotation are kept; localScale stays as it is, so the apparent size may
  // change under a scaled parent.
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
  }
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
  if (live_ && Engine::HasCurrent()) {
    if (!wasActive && activeInHierarchy_) Engine::Current().Activate(*this);
    if (wasActive && !activeInHierarchy_) Engine::Current().Deactivate(*this);
  }
}

// Updates flags only and runs no hooks. Each child's activeSelf_ is left alone, so a child
// switched off by itself stays off when its parent comes back.
void SceneObject::RefreshActive(bool parentActive) {
  activeInHierarchy_ = parentActive && activeSelf_;
  for (auto& c : children_) c->RefreshActive(activeInHierarchy_);
}

void SceneObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  const bool was = activeInHierarchy_;
  activeSelf_ = on;
  NoteHierarchyChange();
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
  if (!live_ || destroyPending_ || !Engine::HasCurrent()) return;
  // Comparing before and after means that switching on an object under an inactive parent runs
  // nothing: both values are false.
  if (!was && activeInHierarchy_) Engine::Current().Activate(*this);
  if (was && !activeInHierarchy_) Engine::Current().Deactivate(*this);
}

// Registers or unregisters only where live_ really changes, so a repeated call adds no duplicate
// entries. It runs no lifecycle hooks.
void SceneObject::SetLiveRecursive(Scene* s, bool live) {
  if (live && !live_) {
    scene_ = s;
    live_ = true;
    for (auto& c : components_) s->Register(c.get());
  } else if (!live && live_) {
    live_ = false;
    for (auto& c : components_) scene_->Unregister(c.get());
  }
  scene_ = s;
  for (auto& ch : children_) ch->SetLiveRecursive(s, live);
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  components_.push_back(std::move(c));
  if (live_ && scene_) {
    scene_->Register(raw);
    if (Engine::HasCurrent()) Engine::Current().NoteUnstarted(raw);
    if (activeInHierarchy_ && Engine::HasCurrent()) {
      raw->Mark(Component::kAwoken);
      raw->Awake();
      // Tested again after Awake, which may have disabled the component or marked it for
      // destruction.
      if (raw->Is(Component::kEnabled) && raw->owner_ && !raw->Is(Component::kDestroyPending)) {
        raw->SetEnabledState(true);
        raw->OnEnable();
      }
    }
  }
}

// ---------------------------------------------------------------- Scene

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

// The roots are cleared here, while the registry and hook lists still exist, because live objects
// unregister themselves as they are destroyed. Left to member destruction, those lists would go
// first, being declared after roots_.
Scene::~Scene() {
  roots_.clear();
  templates_.clear();
}

SceneObject* Scene::CreateObject(std::string name) {
  auto o = std::make_unique<SceneObject>(std::move(name));
  SceneObject* raw = o.get();
  raw->scene_ = this;
  roots_.push_back(std::move(o));
  SceneObject::NoteHierarchyChange();
  if (live_) raw->SetLiveRecursive(this, true);
  return raw;
}

SceneObject* Scene::CreateTemplate(std::string name) {
  auto o = std::make_unique<SceneObject>(std::move(name));
  SceneObject* raw = o.get();
  raw->scene_ = nullptr;  // templates belong to no live scene
  templates_.push_back(std::move(o));
  return raw;
}

SceneObject* Scene::FindRoot(std::string_view name) const {
  for (auto& r : roots_)
    if (!r->destroyPending_ && r->name == name) return r.get();
  return nullptr;
}

void Scene::WalkAll(const std::function<bool(SceneObject&)>& fn) {
  for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->Walk(fn);
}

void Scene::Register(Component* c) {
  c->registryIndex_ = static_cast<int>(registry_.size());
  registry_.push_back(c);
  // A component already in the enabled state, such as one moved from another scene, is listed
  // again without a second OnEnable.
  if (c->Is(Component::kEnabledState)) HookAddAll(c);
}

void Scene::HookAddAll(Component* c) {
  const unsigned char skip[3] = {Component::kSkipUpdate, Component::kSkipFixed, Component::kSkipLate};
  for (int h = 0; h < 3; ++h) {
    // An index of 0 or more means already listed, which prevents a second entry and so a second
    // call per pass.
    if (c->hookIndex_[h] >= 0 || (c->skipHooks_ & skip[h])) continue;
    c->hookIndex_[h] = static_cast<int>(hooks_[h].items.size());
    hooks_[h].items.push_back(HookEntry{c, c->HookRunnerFor(h)});
  }
}

void Scene::HookRemove(Component* c, int h) {
  const int i = c->hookIndex_[h];
  if (i < 0) return;
  if (i < static_cast<int>(hooks_[h].items.size()) && hooks_[h].items[static_cast<std::size_t>(i)].component == c) {
    // Blanking the slot keeps the other positions valid for a pass in progress. The null runner
    // also ends a run of same-type entries.
    hooks_[h].items[static_cast<std::size_t>(i)] = HookEntry{nullptr, nullptr};
    hooks_[h].dirty = true;
  }
  // A component at slot 3 of 5 that is disabled and enabled again before Compact leaves slot 3
  // null and gets slot 5.
  c->hookIndex_[h] = -1;
}

void Scene::HookRemoveAll(Component* c) {
  for (int h = 0; h < 3; ++h) HookRemove(c, h);
}

void Scene::Unregister(Component* c) {
  HookRemoveAll(c);
  const int i = c->registryIndex_;
  if (i >= 0 && i < static_cast<int>(registry_.size()) && registry_[static_cast<std::size_t>(i)] == c) {
    registry_[static_cast<std::size_t>(i)] = nullptr;
    registryDirty_ = true;
  }
  c->registryIndex_ = -1;
}

// Moves entries, so it must not run during a walk of these lists. Order is kept: [A, null, C]
// becomes [A, C], and C's index goes from 2 to 1.
void Scene::Compact() {
  for (int h = 0; h < 3; ++h) {
    HookList& hl = hooks_[h];
    if (!hl.dirty) continue;
    std::erase_if(hl.items, [](const HookEntry& e) { return e.component == nullptr; });
    hl.dirty = false;
    for (std::size_t i = 0; i < hl.items.size(); ++i) hl.items[i].component->hookIndex_[h] = static_cast<int>(i);
  }
  if (!registryDirty_) return;
  registry_.erase(std::remove(registry_.begin(), registry_.end(), nullptr), registry_.end());
  registryDirty_ = false;
  for (std::size_t i = 0; i < registry_.size(); ++i) registry_[i]->registryIndex_ = static_cast<int>(i);
}

namespace detail {
Component::HookRunner HookPass::VirtualRunner(int hook) {
  return hook == Scene::kHookUpdate ? &RunVirtual<Scene::kHookUpdate>
         : hook == Scene::kHookFixed ? &RunVirtual<Scene::kHookFixed>
                                     : &RunVirtual<Scene::kHookLate>;
}
}  // namespace detail

SceneObject* Scene::AdoptRoot(std::unique_ptr<SceneObject> o) {
  SceneObject* raw = o.get();
  raw->parent_ = nullptr;
  const bool wasLive = raw->live_;
  Scene* old = raw->scene_;
  // The old scene's entries are blanked before the object is registered here, since a component
  // holds one set of indices.
  if (old != this && wasLive && old) raw->SetLiveRecursive(old, false);
  roots_.push_back(std::move(o));
  SceneObject::NoteHierarchyChange();
  raw->SetLiveRecursive(this, live_ || wasLive);
  return raw;
}

// Hands over ownership without unregistering: the object keeps its scene_ and live_ until
// AdoptRoot or SetParent settles them.
std::unique_ptr<SceneObject> Scene::ReleaseRoot(SceneObject* o) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == o; });
  if (it == roots_.end()) return nullptr;
  auto out = std::move(*it);
  roots_.erase(it);
  SceneObject::NoteHierarchyChange();
  return out;
}

}  // namespace zv
