// Scene objects, components and scenes.
//
// Lifecycle of a component (see engine.h for where each hook runs within a frame):
//   - Awake runs once, the first time its object is active in the hierarchy while live (in a loaded
//     scene or a copy made into one); OnEnable follows at once if the component is enabled.
//   - Start runs once, before the component's first Update.
//   - Becoming inactive (own flag, a parent's flag, or the component's enabled flag) runs OnDisable;
//     deactivating the object (not merely disabling the component) also stops its routines.
//   - Destroy is deferred to the end of the frame: OnDisable (if it was enabled) and OnDestroy run then,
//     children before parents, and every Ref to the object reads as empty afterwards.
//   Parents go before children on the way in, children before parents on the way out.
//
// Templates are scene objects that are never live: no hook runs on them; Engine::Instantiate copies them.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zv {

class SceneObject;
class Scene;
class Engine;
struct Routine;

namespace detail {
struct HookPass;
}

// Defines what every component type needs from the engine: the copy operation for template copies, its
// name, and the frame passes' runner for its hooks (see Scene::HookEntry). Put it in the class body of
// every concrete component.
// T names a class in `T&` and `zvSelf_.T::Update()`, where it cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZV_COMPONENT(T)                                                                    \
 public:                                                                                   \
  std::unique_ptr<::zv::Component> CloneComponent() const override {                       \
    return std::make_unique<T>(*this);                                                     \
  }                                                                                        \
  const char* TypeName() const override { return #T; }                                     \
  ::zv::Component::HookRunner HookRunnerFor(int zvHook_) const override {                  \
    return ::zv::detail::HookPass::RunnerFor<T>(*this, zvHook_);                           \
  }                                                                                        \
  static void ZvUpdate_(T& zvSelf_) { zvSelf_.T::Update(); }                               \
  static void ZvFixedUpdate_(T& zvSelf_) { zvSelf_.T::FixedUpdate(); }                     \
  static void ZvLateUpdate_(T& zvSelf_) { zvSelf_.T::LateUpdate(); }                       \
                                                                                           \
 private:
// NOLINTEND(bugprone-macro-parentheses)

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o) : Object(o), flags_(o.flags_ & kEnabled) {}
  Component& operator=(const Component&) = delete;
  ~Component() override { removals_.fetch_add(1, std::memory_order_relaxed); }

  virtual std::unique_ptr<Component> CloneComponent() const = 0;
  virtual const char* TypeName() const = 0;

  // Internal: how a frame pass runs one hook on the listed components from `first` up to `end` that share
  // this runner (one type), returning where it stopped. ZV_COMPONENT gives each type a runner that calls
  // its hooks directly; this base one calls them through the vtable.
  using HookRunner = std::size_t (*)(Scene& scene, std::size_t first, std::size_t end);
  virtual HookRunner HookRunnerFor(int hook) const;

  SceneObject& gameObject() const { return *owner_; }
  SceneObject* owner() const { return owner_; }

  bool enabled() const { return Is(kEnabled); }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool started() const { return Is(kStarted); }

  // A number that changes whenever any component is destroyed (in any scene): a plain pointer to a
  // component, kept together with this number, points to a live component while the number holds
  // (what a Ref says, without reaching for the component's life token).
  static std::uint64_t Removals() { return removals_.load(std::memory_order_relaxed); }

  // Hooks; override what the component needs. The engine stops calling a per-frame hook that a
  // component does not override (the base versions take it off the scene's list), so do not call the
  // base Update/FixedUpdate/LateUpdate from an override.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void FixedUpdate();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Another collider entered a trigger volume of this object (or this object entered one of the other's).
  virtual void OnTriggerEnter(SceneObject& /*other*/) {}

  // Delayed calls by operation name, on scaled time; they die with the component.
  template <class C>
  void Invoke(void (C::*op)(), float delaySeconds,
              std::string name) {  // NOLINT(performance-unnecessary-value-param): moved on
    C* self = static_cast<C*>(this);
    InvokeFn(std::move(name), delaySeconds, [self, op] { (self->*op)(); });
  }
  void InvokeFn(std::string name, float delaySeconds, std::function<void()> fn);
  void CancelInvoke();
  void CancelInvoke(std::string_view name);
  bool IsInvoking(std::string_view name) const;

  // Resumable routines (see routine.h); they die with the component and stop when its object is
  // deactivated.
  void StartCoroutine(Routine r);
  void StopAllCoroutines();

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Engine;
  friend struct detail::HookPass;
  // Lifecycle flags, bits of one byte so that a frame pass checks them with one test.
  enum Flag : unsigned char {
    kEnabled = 1,
    kEnabledState = 2,  // OnEnable has run and OnDisable not since
    kStarted = 4,
    kDestroyPending = 8,
    kAwoken = 16,
  };
  unsigned char flags_ = kEnabled;
  bool Is(Flag f) const { return (flags_ & f) != 0; }
  void Mark(Flag f, bool on = true) { flags_ = static_cast<unsigned char>(on ? flags_ | f : flags_ & ~f); }
  // A listed component has run OnEnable (its object live and active, itself enabled) and has not run
  // OnDisable since: disabling it or deactivating its object takes it off the lists. So its own flags
  // say what isActiveAndEnabled() would, without reaching for its object.
  bool RunsHooks() const {
    constexpr unsigned char kChecked = kEnabled | kEnabledState | kStarted | kDestroyPending;
    return (flags_ & kChecked) == (kEnabled | kEnabledState | kStarted);
  }
  // The per-frame hooks this component has shown it does not use: it is not listed for them again.
  static constexpr unsigned char kSkipUpdate = 1, kSkipFixed = 2, kSkipLate = 4;
  unsigned char skipHooks_ = 0;
  void LeaveHookList(int hook, unsigned char skipBit);
  SceneObject* owner_ = nullptr;
  // Place in the scene's per-hook lists of enabled components (-1: not listed).
  int hookIndex_[3] = {-1, -1, -1};
  int registryIndex_ = -1;
  void SetEnabledState(bool on);
  static inline std::atomic<std::uint64_t> removals_{1};
};

// Objects start on a cache line of their own: in a big field every step reads each car's object afresh,
// and what it reads (the header, the parent, the local pose and the activity flags) then takes one line.
class alignas(64) SceneObject : public Object {
  // The parent and the activity flags sit in that first line, around the local pose (position() and
  // rotation() ask for the parent first; isActiveAndEnabled() for the flags).
  SceneObject* parent_ = nullptr;

 public:
  // --- transform (local to the parent) ---
  // The world pose is kept from the last time it was asked for, together with the local pose and the
  // parent's world pose it was made from; it is worked out again only when one of those has changed,
  // so writing the local fields directly is always safe.
  // The local pose comes first, next to the object's header: what a frame reads of an object lies together.
  Vec3 localPosition{0.0f};
  Quat localRotation = QuatIdentity();

 private:
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool live_ = false;
  bool destroyPending_ = false;

 public:
  explicit SceneObject(std::string name = "GameObject");
  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  Vec3 localScale{1.0f};

  std::string name;
  std::string tag = "Untagged";

  Vec3 position() const;
  void SetPosition(Vec3 world);
  Quat rotation() const;
  void SetRotation(Quat world);
  void SetPositionAndRotation(Vec3 p, Quat r) {
    SetPosition(p);
    SetRotation(r);
  }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 TransformPoint(Vec3 local) const;
  void LookAt(Vec3 worldTarget, Vec3 up = Vec3(0, 1, 0));

  // --- hierarchy ---
  // A number that changes whenever any object's children, active flag or pending destruction change
  // (in any scene): what depends only on the shape of a hierarchy can keep its result while it holds.
  static std::uint64_t HierarchyVersion() { return hierarchyVersion_.load(std::memory_order_relaxed); }
  SceneObject* parent() const { return parent_; }
  // Moves this object under `p` (nullptr: to the root of its scene). Keeps the world pose by default.
  void SetParent(SceneObject* p, bool worldPositionStays = true);
  std::size_t childCount() const { return children_.size(); }
  SceneObject* GetChild(std::size_t i) const { return children_.at(i).get(); }
  // Direct child by name, active or not; nullptr if none.
  SceneObject* FindChild(std::string_view childName) const;
  // Path of child names separated by '/', from this object.
  SceneObject* FindPath(std::string_view path) const;
  // Creates a new child; live if this object is.
  SceneObject* CreateChild(std::string childName);
  // Pre-order walk (this object first). Stops descending where `fn` returns false.
  void Walk(const std::function<bool(SceneObject&)>& fn);
  std::string Path() const;

  // --- activity ---
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);
  bool live() const { return live_; }
  bool destroyPending() const { return destroyPending_; }
  Scene* scene() const { return scene_; }

  // --- components ---
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->Is(Component::kDestroyPending)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->Is(Component::kDestroyPending)) out.push_back(t);
    return out;
  }
  // First T on this object or a descendant (pre-order); active descendants only unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    T* found = nullptr;
    Walk([&](SceneObject& o) {
      if (found) return false;
      if (!includeInactive && !o.activeInHierarchy() && &o != this) return false;
      found = o.GetComponent<T>();
      return !found;
    });
    return found;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Engine;
  friend class Component;
  void Attach(std::unique_ptr<Component> c);
  void RefreshActive(bool parentActive);
  void SetLiveRecursive(Scene* s, bool live);
  std::unique_ptr<SceneObject> DetachChild(SceneObject* child);

  // The world pose and what it was made from (see the transform fields).
  struct WorldPose {
    Vec3 position{0.0f};
    Quat rotation = QuatIdentity();
    Vec3 localPosition{0.0f};
    Quat localRotation = QuatIdentity();
    Vec3 parentScale{1.0f};
    const SceneObject* parent = nullptr;
    std::uint64_t parentStamp = 0;
    std::uint64_t stamp = 0;  // 0: never worked out; unique per working-out, so a new parent never matches
  };
  const WorldPose& World() const;
  static void NoteHierarchyChange() { hierarchyVersion_.fetch_add(1, std::memory_order_relaxed); }
  static inline std::atomic<std::uint64_t> hierarchyVersion_{1};

  // What walks of the hierarchy read, together (with the parent and the flags above).
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool persistent_ = false;
  mutable WorldPose world_;
};

// A scene: its root objects, its templates and the registry of its live components.
class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }

  // A new root object; live once the scene is (a builder's objects come alive when the load activates).
  SceneObject* CreateObject(std::string name);
  // A template: never live, copied into the scene with Engine::Instantiate.
  SceneObject* CreateTemplate(std::string name);
  std::size_t rootCount() const { return roots_.size(); }
  SceneObject* GetRoot(std::size_t i) const { return roots_.at(i).get(); }
  SceneObject* FindRoot(std::string_view name) const;
  bool live() const { return live_; }

  // Walks every live root object of the scene (pre-order), inactive ones included.
  void WalkAll(const std::function<bool(SceneObject&)>& fn);
  // Live components, in creation order; entries may be null (removed during a walk).
  const std::vector<Component*>& registry() const { return registry_; }

  // Enabled components of active objects, one list per frame hook (Update, FixedUpdate, LateUpdate), in
  // the order they were enabled; a component leaves a list when disabled or once it shows it does not
  // use that hook. Entries may be null (removed during a walk).
  // Each entry carries its component's runner (Component::HookRunnerFor): a pass hands each run of
  // entries of one type to that type's runner, which calls the hooks without a virtual call each.
  static constexpr int kHookUpdate = 0, kHookFixed = 1, kHookLate = 2;
  struct HookEntry {
    Component* component;
    Component::HookRunner run;
  };
  const std::vector<HookEntry>& hookList(int hook) const { return hooks_[hook].items; }
  void HookRemove(Component* c, int hook);

  // Physics hook: stepped once per fixed step after every FixedUpdate.
  struct Physics {
    virtual ~Physics() = default;
    virtual void Simulate(float dt) = 0;
  };
  void SetPhysics(Physics* p) { physics_ = p; }
  Physics* physics() const { return physics_; }

 private:
  friend class SceneObject;
  friend class Engine;
  friend class Component;
  friend struct detail::HookPass;
  void Register(Component* c);
  void Unregister(Component* c);
  void Compact();
  SceneObject* AdoptRoot(std::unique_ptr<SceneObject> o);
  std::unique_ptr<SceneObject> ReleaseRoot(SceneObject* o);

  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<std::unique_ptr<SceneObject>> templates_;
  std::vector<Component*> registry_;
  bool registryDirty_ = false;
  struct HookList {
    std::vector<HookEntry> items;
    bool dirty = false;
  };
  HookList hooks_[3];
  void HookAddAll(Component* c);
  void HookRemoveAll(Component* c);
  bool live_ = false;
  Physics* physics_ = nullptr;
};

namespace detail {
// The frame passes' runners of component hooks.
struct HookPass {
  // Runs `hook` on the entries from `i` on (up to `end`) that carry this very runner. Entries are read
  // afresh at each step: a hook may add components (the list may move) or remove some (their entries
  // turn null, and so end the run).
  template <class T, int Hook>
  static std::size_t Run(Scene& s, std::size_t i, std::size_t end) {
    constexpr Component::HookRunner self = &Run<T, Hook>;
    do {
      Component* c = s.hooks_[Hook].items[i].component;
      if (c->RunsHooks()) [[likely]] {
        assert(c->isActiveAndEnabled());
        // Called by name, not through the vtable: the hook can be inlined here.
        if constexpr (Hook == Scene::kHookUpdate) T::ZvUpdate_(*static_cast<T*>(c));
        else if constexpr (Hook == Scene::kHookFixed) T::ZvFixedUpdate_(*static_cast<T*>(c));
        else T::ZvLateUpdate_(*static_cast<T*>(c));
      }
      ++i;
    } while (i < end && s.hooks_[Hook].items[i].run == self);
    return i;
  }

  // The runner of a component type without its own: one virtual call per hook.
  template <int Hook>
  static std::size_t RunVirtual(Scene& s, std::size_t i, std::size_t /*end*/) {
    Component* c = s.hooks_[Hook].items[i].component;
    if (c->RunsHooks()) {
      assert(c->isActiveAndEnabled());
      if constexpr (Hook == Scene::kHookUpdate) c->Update();
      else if constexpr (Hook == Scene::kHookFixed) c->FixedUpdate();
      else c->LateUpdate();
    }
    return i + 1;
  }

  // The runner for a component of type T. An object of a type derived from T that lacks ZV_COMPONENT
  // would have its own hooks skipped by T's direct calls: it gets the virtual runner.
  template <class T>
  static Component::HookRunner RunnerFor(const T& c, int hook) {
    if (typeid(c) != typeid(T)) return VirtualRunner(hook);
    return hook == Scene::kHookUpdate ? &Run<T, Scene::kHookUpdate>
           : hook == Scene::kHookFixed ? &Run<T, Scene::kHookFixed>
                                       : &Run<T, Scene::kHookLate>;
  }
  static Component::HookRunner VirtualRunner(int hook);
};
}  // namespace detail

}  // namespace zv
