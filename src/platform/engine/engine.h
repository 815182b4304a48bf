// The engine core: frame loop, time, delayed calls, routines, scenes, object copies and finds.
//
// One frame (Engine::Frame), in this order:
//   1. time: the frame's scaled time is its real duration times the time scale; then Start of every
//      component that has not started yet (so Start precedes its first FixedUpdate and Update);
//   2. fixed steps of 0.02 s, 0..n of them from an accumulator on scaled time (none while the scale is 0):
//      FixedUpdate of every active component, then the scene's physics, then trigger dispatch
//      (OnTriggerEnter on both objects, queued during the step so a handler may change the world);
//   3. input: the input step hook (pointer events are hit-tested and delivered to widgets);
//   4. Start of components created since, then Update of every active component;
//   5. due delayed calls (in due order), then resumed routines;
//   6. LateUpdate of every active component;
//   7. paint: the paint hook (the desktop renderer), if any;
//   8. end of frame: deferred destroys, then a pending scene load (sync, or an async one whose activation
//      is allowed once it is ready).
// Walking the component registry is guarded: components added during a pass are picked up from the next
// pass on, removed ones are skipped.
//
// The engine is headless and deterministic: simulation time comes only from the frame durations given
// to Frame, and the shared random generator is seeded by the engine (tests and replays), never the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/routine.h"
#include "platform/engine/scene.h"

namespace zv {

// An asynchronous scene load: progress runs 0 .. 0.9 while loading, then the load waits for
// allowSceneActivation; isDone turns true when the new scene has been activated.
struct AsyncOperation {
  float progress = 0.0f;
  bool allowSceneActivation = true;
  bool isDone = false;
  int buildIndex = -1;
};

class Engine {
 public:
  using SceneBuilder = std::function<void(Scene&)>;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this thread (the most recently created one still alive). Inline: game code reaches
  // for it in every hook (Time::deltaTime and the like).
  static Engine& Current() {
    if (!current_) [[unlikely]] ThrowNoCurrent();
    return *current_;
  }
  static bool HasCurrent() { return current_ != nullptr; }

  // --- the loop ---
  void Frame(float realDeltaSeconds);
  void RunFrames(int n, float dt = 1.0f / 60.0f);
  void RunSeconds(float seconds, float dt = 1.0f / 60.0f);

  // --- time ---
  // The frame's scaled duration, or the scaled fixed step inside FixedUpdate (kept ready: hooks ask often).
  float deltaTime() const { return hookDeltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float s) {
    timeScale_ = s < 0.0f ? 0.0f : s;
    if (inFixedStep_) hookDeltaTime_ = fixedDeltaTime_ * timeScale_;
  }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  long frameCount() const { return frameCount_; }
  long fixedStepCount() const { return fixedSteps_; }

  // --- scenes ---
  // Registers a scene; build indices follow registration order. Returns the build index.
  int RegisterScene(std::string name, SceneBuilder builder);
  int BuildIndexOf(std::string_view name) const;  // -1 if unknown
  std::size_t sceneCountInBuildSettings() const { return scenes_.size(); }
  // Loads at the end of the current frame (or at once when called between frames with `now`).
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  void LoadSceneNow(int buildIndex);  // activates immediately; for start-up and tests
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  int asyncLoadFrames = 3;  // frames an async load takes to reach 0.9
  Scene* activeScene() const { return active_.get(); }
  Scene& persistentScene() { return *persistent_; }
  long sceneLoads() const { return sceneLoads_; }
  // frameCount() when the active scene loaded: its start hooks and first frame come in the frame after.
  long sceneLoadedAtFrame() const { return sceneLoadedAtFrame_; }
  // Called just before a scene switch (the save store flushes here).
  std::vector<std::function<void()>> beforeSceneLoad;
  // Called just after a new scene has been activated (name).
  std::vector<std::function<void(const Scene&)>> afterSceneLoad;

  // --- objects ---
  // Copies `original` (a template or any object) with its whole tree and components; references
  // inside the original point to the matching part of the copy. The copy is a root of the active
  // scene (or a child of `parent`), live, and runs Awake/OnEnable at once.
  SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                           SceneObject* parent = nullptr);
  SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
  void Destroy(SceneObject* o);
  void Destroy(Component* c);
  // Keeps a root object (and its tree) across scene loads.
  void DontDestroyOnLoad(SceneObject* o);

  // Finds among active objects of the loaded scenes (the active one and the persistent one).
  SceneObject* Find(std::string_view name);
  SceneObject* FindWithTag(std::string_view tag);
  std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag);
  // "Root/Child/Grandchild", active or not.
  SceneObject* FindPath(std::string_view path);
  template <class T>
  T* FindObjectOfType() {
    for (Scene* s : LoadedScenes())
      for (Component* c : s->registry())
        if (c && !c->Is(Component::kDestroyPending) && c->owner()->activeInHierarchy())
          if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    for (Scene* s : LoadedScenes())
      for (Component* c : s->registry())
        if (c && !c->Is(Component::kDestroyPending) && c->owner()->activeInHierarchy())
          if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  std::vector<Scene*> LoadedScenes() const;

  // --- random (the engine's one shared generator) ---
  void SeedRandom(std::uint32_t seed) { rng_.seed(seed); }
  int RandomRange(int minInclusive, int maxExclusive);
  float RandomValue();  // [0, 1)

  // --- hooks for the platform layers ---
  void QueueTriggerEnter(SceneObject* a, SceneObject* b);
  std::function<void()> inputStep;
  std::function<void()> paintStep;
  // A per-frame hook run at the very start of Frame with the real frame time (write-behind store etc.).
  std::vector<std::function<void(float)>> frameBegin;

  // Internal: used by Component.
  void AddInvoke(Component* owner, std::string name, float delay, std::function<void()> fn);
  void CancelInvokes(const Component* owner, std::string_view name, bool all);
  bool HasInvoke(const Component* owner, std::string_view name) const;
  void AddRoutine(Component* owner, Routine r);
  void StopRoutines(const Component* owner);
  void StopRoutinesOf(const SceneObject* o);  // this object's components only
  void NoteUnstarted(Component* c) { unstarted_.emplace_back(c); }
  // Internal: activation transitions.
  void Activate(SceneObject& o);    // runs Awake/OnEnable where due, parents first
  void Deactivate(SceneObject& o);  // runs OnDisable where due, children first

 private:
  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  struct Invocation {
    Ref<Component> owner;
    std::string name;
    double due;
    long seq;
    std::function<void()> fn;
  };
  struct RoutineEntry {
    Ref<Component> owner;
    Routine::Handle h;
  };
  struct TriggerEvent {
    Ref<SceneObject> a, b;
  };

  void FixedStep();
  template <int List>
  void Pass();
  void StartPass();
  void RunInvokes();
  void RunRoutines();
  void DispatchTriggers();
  void EndOfFrame();
  void SwitchTo(int buildIndex);
  void DestroyNow(SceneObject* o);
  void TearDown(Scene& s);
  std::unique_ptr<SceneObject> CloneTree(const SceneObject& o, detail::RemapContext& ctx);

  std::vector<SceneEntry> scenes_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  int pendingLoad_ = -1;
  std::vector<std::shared_ptr<AsyncOperation>> asyncOps_;
  long sceneLoads_ = 0;
  long sceneLoadedAtFrame_ = 0;

  float deltaTime_ = 0.0f, unscaledDeltaTime_ = 0.0f, timeScale_ = 1.0f;
  const float fixedDeltaTime_ = 0.02f;
  double time_ = 0.0, unscaledTime_ = 0.0, accumulator_ = 0.0;
  long frameCount_ = 0, fixedSteps_ = 0;
  bool inFixedStep_ = false;
  float hookDeltaTime_ = 0.0f;  // what deltaTime() says now

  std::vector<Ref<Component>> unstarted_;  // components waiting for their Start
  std::vector<Invocation> invokes_;
  long invokeSeq_ = 0;
  std::vector<RoutineEntry> routines_;
  // The routine being resumed right now: stopping it from inside (its object deactivated, say) must
  // wait until it has suspended again.
  Routine::Handle running_{};
  bool killRunning_ = false;
  // Returns false when the routine was stopped while it ran (it is gone then).
  bool Resume(Routine::Handle h, const Component* owner);
  void StopRoutine(RoutineEntry& r);
  const Component* runningOwner_ = nullptr;
  std::vector<TriggerEvent> triggers_;
  std::vector<Ref<SceneObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;

  std::mt19937 rng_{0x5eedu};
  Engine* previous_ = nullptr;
  static inline thread_local Engine* current_ = nullptr;
  [[noreturn]] static void ThrowNoCurrent();
};

// Static facades over the current engine, for game code.
struct Time {
  static float deltaTime() { return Engine::Current().deltaTime(); }
  static float unscaledDeltaTime() { return Engine::Current().unscaledDeltaTime(); }
  static float time() { return static_cast<float>(Engine::Current().time()); }
  static float timeScale() { return Engine::Current().timeScale(); }
  static void SetTimeScale(float s) { Engine::Current().SetTimeScale(s); }
  static float fixedDeltaTime() { return Engine::Current().fixedDeltaTime(); }
  static long frameCount() { return Engine::Current().frameCount(); }
};

struct Random {
  static int Range(int minInclusive, int maxExclusive) {
    return Engine::Current().RandomRange(minInclusive, maxExclusive);
  }
  static float Value() { return Engine::Current().RandomValue(); }
};

struct SceneManager {
  static void LoadScene(std::string_view name) { Engine::Current().LoadScene(name); }
  static void LoadScene(int buildIndex) { Engine::Current().LoadScene(buildIndex); }
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name) {
    return Engine::Current().LoadSceneAsync(name);
  }
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex) {
    return Engine::Current().LoadSceneAsync(buildIndex);
  }
  static int ActiveBuildIndex() {
    Scene* s = Engine::Current().activeScene();
    return s ? s->buildIndex() : -1;
  }
  static std::string ActiveName() {
    Scene* s = Engine::Current().activeScene();
    return s ? s->name() : std::string();
  }
};

// Shorthands for game code.
inline SceneObject* Instantiate(const SceneObject& t, Vec3 p, Quat r) { return Engine::Current().Instantiate(t, p, r); }
inline void Destroy(SceneObject* o) { Engine::Current().Destroy(o); }
inline void Destroy(Component* c) { Engine::Current().Destroy(c); }

}  // namespace zv
