/*
 * Builds small scenes on a real engine, steps it by frames or seconds and checks the order and
 * timing of what happens. A test usually hands a builder to Load, which registers the scene and
 * activates it at once. Probe components write the hooks they receive into the fixture's trace
 * through a file-wide pointer, so a sequence of calls can be compared as a list of strings.
 * Destruction and plain scene loads take effect at the end of a frame, so tests look both before
 * and after a Frame call.
 */
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/log.h"

using namespace zv;

namespace {

// Points at the running fixture's trace from SetUp to TearDown and is null otherwise, so a hook
// that runs while the engine is being destroyed records nothing.
std::vector<std::string>* g_trace = nullptr;
void Trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

// The id is assigned after AddComponent returns, yet shows up in the Awake entry, because a load
// holds Awake back until the builder is done.
class Probe : public Component {
  ZV_COMPONENT(Probe)
 public:
  std::string id;
  void Awake() override { Trace(id + ".Awake"); }
  void OnEnable() override { Trace(id + ".OnEnable"); }
  void Start() override { Trace(id + ".Start"); }
  void Update() override { Trace(id + ".Update"); }
  void FixedUpdate() override { Trace(id + ".Fixed"); }
  void LateUpdate() override { Trace(id + ".Late"); }
  void OnDisable() override { Trace(id + ".OnDisable"); }
  void OnDestroy() override { Trace(id + ".OnDestroy"); }
  // Names the other object by its tag rather than its id: a probe "F" touched by an object tagged
  // "Player" records "F.Trigger:Player".
  void OnTriggerEnter(SceneObject& other) override { Trace(id + ".Trigger:" + other.tag); }
};

class Counter : public Component {
  ZV_COMPONENT(Counter)
 public:
  int hits = 0;
  std::vector<double> at;
  void Hit() {
    ++hits;
    at.push_back(Engine::Current().time());
  }
};

struct EngineTest : ::testing::Test {
  // Declared before the engine, hence destroyed after it.
  std::vector<std::string> trace;
  Engine engine;
  void SetUp() override { g_trace = &trace; }
  void TearDown() override { g_trace = nullptr; }
  // A scene with the given builder, activated at once.
  void Load(std::function<void(Scene&)> b) {
    // The number of scenes registered so far goes into the name, so repeated loads in one test get
    // different names: with none registered the name is "S0", then "S1".
    const int idx = engine.RegisterScene("S" + std::to_string(engine.sceneCountInBuildSettings()), std::move(b));
    engine.LoadSceneNow(idx);
  }
  // Keeps the entries that contain the needle, in trace order. "OnD" picks both OnDisable and
  // OnDestroy, while "Update" picks Update alone, since the other two passes are recorded as
  // ".Fixed" and ".Late".
  std::vector<std::string> Only(const std::string& needle) const {
    std::vector<std::string> out;
    for (auto& t : trace)
      if (t.find(needle) != std::string::npos) out.push_back(t);
    return out;
  }
};

}  // namespace

TEST_F(EngineTest, LifecycleOrderParentsFirstInChildrenFirstOut) {
  Load([](Scene& s) {
    auto* root = s.CreateObject("root");
    root->AddComponent<Probe>()->id = "P";
    auto* child = root->CreateChild("child");
    child->AddComponent<Probe>()->id = "C";
  });
  // Nothing runs while the builder adds components; the load awakens parents first.
  ASSERT_EQ(trace, (std::vector<std::string>{"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable"}));
  trace.clear();
  // A frame of 0.02 s is just long enough for one fixed step, which is why each probe has a single
  // Fixed entry.
  engine.Frame(0.02f);
  EXPECT_EQ(trace, (std::vector<std::string>{"P.Start", "C.Start", "P.Fixed", "C.Fixed", "P.Update", "C.Update",
                                             "P.Late", "C.Late"}))
      << "Start precedes the first FixedUpdate and Update";
  trace.clear();
  engine.Destroy(engine.Find("root"));
  EXPECT_TRUE(trace.empty()) << "destruction waits for the end of the frame";
  // A frame of no duration still carries out pending destruction. It may record other hooks as
  // well, so the trace is filtered down to the OnDisable and OnDestroy entries.
  engine.Frame(0.0f);
  EXPECT_EQ(Only("OnD"), (std::vector<std::string>{"C.OnDisable", "C.OnDestroy", "P.OnDisable", "P.OnDestroy"}));
  EXPECT_EQ(engine.Find("root"), nullptr);
}

TEST_F(EngineTest, ActiveFlagsPropagateAndDisabledComponentsSkipUpdate) {
  Ref<SceneObject> child;
  Load([&](Scene& s) {
    auto* root = s.CreateObject("root");
    auto* c = root->CreateChild("child");
    c->AddComponent<Probe>()->id = "C";
    // Switched off while still inside the builder, before the load awakens anything.
    c->SetActive(false);
    child = c;
  });
  EXPECT_TRUE(trace.empty()) << "an inactive object is not awakened";
  auto* root = engine.Find("root");
  // The root goes off first, so that switching the child on changes its own flag and nothing more.
  // In the other order the child would be active in the hierarchy for a moment and would awaken.
  root->SetActive(false);
  child->SetActive(true);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(trace.empty());
  root->SetActive(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"C.Awake", "C.OnEnable"}));
  trace.clear();
  auto* probe = child->GetComponent<Probe>();
  // OnDisable runs inside this call, not at the next frame.
  probe->SetEnabled(false);
  EXPECT_EQ(trace, (std::vector<std::string>{"C.OnDisable"}));
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(Only("Update").empty());
  // Start has been pending all along, as the probe was disabled during its first frame. The trace
  // is not cleared between the two frames, so the count of one covers both.
  probe->SetEnabled(true);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(Only("Start").size(), 1u);
  EXPECT_EQ(Only("Update").size(), 1u);
}

TEST_F(EngineTest, FindByNameTagAndTypeSeeActiveObjectsOnly) {
  Load([](Scene& s) {
    auto* a = s.CreateObject("A");
    a->tag = "Player";
    a->AddComponent<Counter>();
    // Shares its tag with A, so a tag search that returned inactive objects would find two.
    auto* b = s.CreateObject("B");
    b->tag = "Player";
    b->AddComponent<Probe>();
    b->SetActive(false);
  });
  EXPECT_NE(engine.Find("A"), nullptr);
  EXPECT_EQ(engine.Find("B"), nullptr);
  EXPECT_EQ(engine.FindGameObjectsWithTag("Player").size(), 1u);
  EXPECT_NE(engine.FindObjectOfType<Counter>(), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Probe>(), nullptr);
  EXPECT_NE(engine.FindPath("B"), nullptr) << "a path lookup sees inactive objects";
}

TEST_F(EngineTest, TemplateCopyRemapsInternalReferencesAndKeepsExternalOnes) {
  // Holds one reference of each kind a copy has to deal with: to an object and to a component
  // inside the template, to an object outside it, and a list that mixes the two.
  struct Holder : Component {
    ZV_COMPONENT(Holder)
   public:
    Ref<SceneObject> inside;
    Ref<Counter> insideComp;
    Ref<SceneObject> outside;
    std::vector<Ref<SceneObject>> list;
  };
  Ref<SceneObject> tmpl, external;
  Load([&](Scene& s) {
    external = s.CreateObject("external");
    auto* t = s.CreateTemplate("Car");
    auto* pivot = t->CreateChild("pivot");
    auto* counter = pivot->AddComponent<Counter>();
    auto* h = t->AddComponent<Holder>();
    h->inside = pivot;
    h->insideComp = counter;
    h->outside = external.get();
    h->list = {pivot, external.get()};
    tmpl = t;
  });
  // Two copies are made so that each can be checked for pointing at its own pivot, not at the
  // template's or at the other copy's.
  SceneObject* a = engine.Instantiate(*tmpl, Vec3(1, 2, 3), EulerDeg(0, 90));
  SceneObject* b = engine.Instantiate(*tmpl, Vec3(4, 5, 6), QuatIdentity());
  auto* ha = a->GetComponent<Holder>();
  auto* hb = b->GetComponent<Holder>();
  EXPECT_EQ(ha->inside.get(), a->FindChild("pivot"));
  EXPECT_EQ(hb->inside.get(), b->FindChild("pivot"));
  EXPECT_EQ(ha->insideComp.get(), a->FindChild("pivot")->GetComponent<Counter>());
  EXPECT_EQ(ha->outside.get(), external.get());
  EXPECT_EQ(ha->list[0].get(), a->FindChild("pivot"));
  EXPECT_EQ(ha->list[1].get(), external.get());
  EXPECT_EQ(tmpl->GetComponent<Holder>()->inside.get(), tmpl->FindChild("pivot")) << "the template is untouched";
  // The pivot was given no offset, so its world x is the 1 passed for the copy, whatever the 90
  // degree turn does.
  EXPECT_NEAR(a->FindChild("pivot")->position().x, 1.0f, 1e-5f);
  EXPECT_NEAR(HeadingDeg(a->rotation()), 90.0f, 1e-3f);
  EXPECT_TRUE(a->live());
  EXPECT_FALSE(tmpl->live());
  Ref<Holder> held = ha;
  engine.Destroy(a);
  engine.Frame(0);
  EXPECT_FALSE(held);
  EXPECT_TRUE(hb->inside) << "destroying one copy leaves the other whole";
}

TEST_F(EngineTest, RefsToDestroyedObjectsReadEmpty) {
  Load([](Scene& s) { s.CreateObject("x")->AddComponent<Counter>(); });
  Ref<SceneObject> obj = engine.Find("x");
  Ref<Counter> comp = obj->GetComponent<Counter>();
  // Destroys the component alone; its object has to outlive it and is destroyed separately below.
  engine.Destroy(comp.get());
  EXPECT_TRUE(comp) << "still there until the end of the frame";
  engine.Frame(0);
  EXPECT_FALSE(comp);
  EXPECT_TRUE(obj);
  engine.Destroy(obj.get());
  engine.Frame(0);
  EXPECT_FALSE(obj);
}

TEST_F(EngineTest, PauseHoldsFixedStepsDelayedCallsAndRoutines) {
  Ref<Counter> c;
  Load([&](Scene& s) { c = s.CreateObject("c")->AddComponent<Counter>(); });
  int routineSteps = 0;
  // A coroutine copies its parameters into its own frame but not the captures of the lambda it
  // came from, so the counter is passed in as a pointer.
  auto routine = [](int* steps) -> Routine {
    ++*steps;
    co_await WaitSeconds{0.5f};
    ++*steps;
  };
  c->Invoke(&Counter::Hit, 0.5f, "Hit");
  c->StartCoroutine(routine(&routineSteps));
  EXPECT_EQ(routineSteps, 1) << "a routine runs at once up to its first wait";
  EXPECT_TRUE(c->IsInvoking("Hit"));
  // Both waits are 0.5 s of scaled time. 0.25 s pass here, the 10 s at scale 0 add nothing, 0.2 s
  // more make 0.45 s and nothing is due yet, and the last 0.1 s make 0.55 s, which releases both.
  engine.RunSeconds(0.25f);
  const long fixedBefore = engine.fixedStepCount();
  engine.SetTimeScale(0);
  engine.RunSeconds(10.0f);
  EXPECT_EQ(engine.fixedStepCount(), fixedBefore);
  EXPECT_EQ(c->hits, 0);
  EXPECT_EQ(routineSteps, 1);
  engine.SetTimeScale(1);
  engine.RunSeconds(0.2f);
  EXPECT_EQ(c->hits, 0);
  engine.RunSeconds(0.1f);
  EXPECT_EQ(c->hits, 1);
  EXPECT_EQ(routineSteps, 2);
  EXPECT_FALSE(c->IsInvoking("Hit"));
}

TEST_F(EngineTest, RoutinesStopWithDeactivationAndCallsDieWithTheirObject) {
  Ref<Counter> c;
  Load([&](Scene& s) { c = s.CreateObject("c")->AddComponent<Counter>(); });
  int frames = 0;
  // Has no end of its own, so the count stops growing only if the engine stops the routine.
  auto ticker = [](int* n) -> Routine {
    for (;;) {
      co_await NextFrame{};
      ++*n;
    }
  };
  c->StartCoroutine(ticker(&frames));
  // Starting the routine ran it to its first wait without counting; each of these frames then
  // resumes it once, giving 3.
  engine.RunFrames(3);
  EXPECT_EQ(frames, 3);
  // Off and on again with no frame in between: the stop must come from the deactivation itself,
  // not from a later frame finding the object inactive.
  c->gameObject().SetActive(false);
  c->gameObject().SetActive(true);
  engine.RunFrames(3);
  EXPECT_EQ(frames, 3) << "deactivation stopped the routine for good";
  // Due after 0.1 s, well within the second that is run after the object is destroyed.
  c->Invoke(&Counter::Hit, 0.1f, "Hit");
  engine.Destroy(&c->gameObject());
  engine.RunSeconds(1.0f);  // must not call into the destroyed component
  EXPECT_FALSE(c);
}

TEST_F(EngineTest, WaitOfZeroSecondsLastsOneFrame) {
  Ref<Counter> c;
  Load([&](Scene& s) { c = s.CreateObject("c")->AddComponent<Counter>(); });
  std::vector<long> frames;
  // Notes the frame number at the start and after each wait. Started in frame n, it must note n, n
  // + 1 and n + 2: a zero wait neither resumes in the same frame nor takes two.
  auto r = [](std::vector<long>* f) -> Routine {
    f->push_back(Time::frameCount());
    co_await WaitSeconds{0};
    f->push_back(Time::frameCount());
    co_await WaitSeconds{0};
    f->push_back(Time::frameCount());
  };
  c->StartCoroutine(r(&frames));
  engine.RunFrames(3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1], frames[0] + 1);
  EXPECT_EQ(frames[2], frames[0] + 2);
}

TEST_F(EngineTest, SyncAndAsyncLoadsAndPersistentObjects) {
  int menuBuilt = 0;
  // Scenes are numbered in order of registration: Boot is index 0 and Menu is index 1, which the
  // loads by index below depend on.
  engine.RegisterScene("Boot", [](Scene& s) {
    auto* keep = s.CreateObject("Keeper");
    keep->AddComponent<Counter>();
    s.CreateObject("BootOnly");
  });
  engine.RegisterScene("Menu", [&](Scene& s) {
    ++menuBuilt;
    s.CreateObject("MenuRoot");
  });
  engine.LoadSceneNow(0);
  // BootOnly is not marked, so its disappearance after the next load shows that Boot's objects
  // really were cleared away.
  engine.DontDestroyOnLoad(engine.Find("Keeper"));
  Ref<SceneObject> keeper = engine.Find("Keeper");

  engine.LoadScene("Menu");
  EXPECT_EQ(menuBuilt, 0) << "a sync load happens at the end of the frame";
  engine.Frame(1.0f / 60);
  EXPECT_EQ(menuBuilt, 1);
  EXPECT_EQ(SceneManager::ActiveName(), "Menu");
  EXPECT_EQ(engine.Find("BootOnly"), nullptr);
  EXPECT_TRUE(keeper);
  EXPECT_EQ(engine.Find("Keeper"), keeper.get());

  auto op = engine.LoadSceneAsync(0);
  // Set before any frame runs, so that the load has no chance to activate.
  op->allowSceneActivation = false;
  std::vector<float> progress;
  // Bounded because isDone stays false for as long as activation is held back.
  for (int i = 0; i < 10 && !op->isDone; ++i) {
    engine.Frame(1.0f / 60);
    progress.push_back(op->progress);
  }
  EXPECT_FALSE(op->isDone) << "held back until activation is allowed";
  EXPECT_FLOAT_EQ(progress.back(), 0.9f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(SceneManager::ActiveName(), "Menu");
  op->allowSceneActivation = true;
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(SceneManager::ActiveBuildIndex(), 0);
  // Boot was built again and made a second Keeper, so the reference taken earlier is checked here;
  // a search by name could find the new one.
  EXPECT_TRUE(keeper);
}

// A load of a scene the build list does not have changes nothing and says so in the log, as an error
// naming what was asked for.
TEST_F(EngineTest, LoadsOfUnknownScenesAreLoggedErrorsAndLoadNothing) {
  std::vector<std::pair<log::Level, std::string>> lines;
  // The text arrives as a view, so it is copied to be kept after the call.
  log::SetSink([&](log::Level l, std::string_view text) { lines.emplace_back(l, std::string(text)); });
  engine.RegisterScene("Only", [](Scene& s) { s.CreateObject("Root"); });
  engine.LoadSceneNow(0);
  struct Case {
    const char* what;
    std::function<void()> load;
    const char* logged;
  };
  const Case cases[] = {
      {"by name", [&] { engine.LoadScene("Nowhere"); }, "no scene named 'Nowhere' in the build list"},
      {"by index", [&] { engine.LoadScene(7); }, "no scene at build index 7"},
      {"asynchronously", [&] { EXPECT_FALSE(engine.LoadSceneAsync("Elsewhere")->isDone); },
       "no scene named 'Elsewhere' in the build list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    const long loads = engine.sceneLoads();
    c.load();
    // A load by name or index would happen at the end of a frame, so one is run before checking
    // that the load count and the active scene are unchanged.
    engine.Frame(1.0f / 60);
    EXPECT_EQ(engine.sceneLoads(), loads);
    EXPECT_EQ(SceneManager::ActiveName(), "Only");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, log::Level::Error);
    EXPECT_EQ(lines[0].second, c.logged);
  }
  log::SetSink(nullptr);
}

TEST_F(EngineTest, TriggersAreDispatchedAfterTheStepToBothSides) {
  // Takes the place of a physics world and reports one touch from inside a step. The flag is
  // cleared at once, so further steps do not report it again.
  struct TouchPhysics : Scene::Physics {
    Engine* e;
    SceneObject *a = nullptr, *b = nullptr;
    bool fire = false;
    void Simulate(float) override {
      if (fire) e->QueueTriggerEnter(a, b);
      fire = false;
    }
  } phys;
  phys.e = &engine;
  Load([&](Scene& s) {
    auto* a = s.CreateObject("finish");
    a->tag = "Finish";
    a->AddComponent<Probe>()->id = "F";
    auto* b = s.CreateObject("car");
    b->tag = "Player";
    b->AddComponent<Probe>()->id = "Car";
    phys.a = a;
    phys.b = b;
    s.SetPhysics(&phys);
  });
  // Gets Awake and Start out of the way before the touch. The next frame is again 0.02 s, long
  // enough for the fixed step that calls Simulate.
  engine.Frame(0.02f);
  trace.clear();
  phys.fire = true;
  engine.Frame(0.02f);
  EXPECT_EQ(Only("Trigger"), (std::vector<std::string>{"F.Trigger:Player", "Car.Trigger:Finish"}));
  // The physics object is local to this test and is gone before the fixture's engine, so the scene
  // must let go of its pointer first.
  engine.activeScene()->SetPhysics(nullptr);
}

TEST_F(EngineTest, AddingAndRemovingDuringAWalkIsDeferred) {
  // Creates one object and destroys another from inside the engine's own pass over Update, on its
  // first call only, so that repeated updates do not spawn more.
  struct Spawner : Component {
    ZV_COMPONENT(Spawner)
   public:
    int updates = 0;
    void Update() override {
      ++updates;
      if (updates == 1) {
        auto* o = gameObject().scene()->CreateObject("spawned");
        o->AddComponent<Probe>()->id = "S";
        Engine::Current().Destroy(Engine::Current().Find("victim"));
      }
    }
  };
  Load([](Scene& s) {
    s.CreateObject("spawner")->AddComponent<Spawner>();
    // Created after the spawner, so its Update is still to come when the spawner destroys it in
    // the first frame.
    s.CreateObject("victim")->AddComponent<Probe>()->id = "V";
  });
  engine.Frame(1.0f / 60);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(Only("S.Start").size(), 1u);
  EXPECT_EQ(Only("V.Update").size(), 1u) << "the victim ran in the frame it was destroyed and not after";
}

TEST_F(EngineTest, SharedRandomIsReproducibleForASeed) {
  std::vector<int> a, b;
  // Seeding again with the same number must restart the sequence, not continue it.
  engine.SeedRandom(7);
  for (int i = 0; i < 50; ++i) a.push_back(engine.RandomRange(0, 5));
  engine.SeedRandom(7);
  for (int i = 0; i < 50; ++i) b.push_back(engine.RandomRange(0, 5));
  EXPECT_EQ(a, b);
  // The upper bound is exclusive, so the values are 0 to 4. An empty range such as (3, 3) gives
  // its lower bound.
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](int v) { return v >= 0 && v < 5; }));
  EXPECT_EQ(engine.RandomRange(3, 3), 3);
}

TEST_F(EngineTest, ARoutineMayDeactivateItsOwnObjectOrStopItself) {
  Ref<Counter> c;
  Load([&](Scene& s) { c = s.CreateObject("c")->AddComponent<Counter>(); });
  int after = 0;
  // With waitFirst false the object is deactivated inside StartCoroutine; with true, while the
  // engine is resuming the routine. The increment after the second wait must never be reached, or
  // the totals of 1, 2 and 3 checked below would be exceeded.
  auto hideSelf = [](Counter* self, int* steps, bool waitFirst) -> Routine {
    if (waitFirst) co_await NextFrame{};
    self->gameObject().SetActive(false);
    ++*steps;  // the routine finishes its step; it is stopped at its next wait
    co_await NextFrame{};
    ++*steps;
  };
  auto stopSelf = [](Counter* self, int* steps) -> Routine {
    co_await NextFrame{};
    self->StopAllCoroutines();
    ++*steps;
    co_await NextFrame{};
    ++*steps;
  };
  c->StartCoroutine(hideSelf(c.get(), &after, false));  // during its first run
  EXPECT_EQ(after, 1);
  c->gameObject().SetActive(true);
  c->StartCoroutine(hideSelf(c.get(), &after, true));  // when resumed by the engine
  // Three frames leave time for a routine that was not stopped to pass its second wait and be
  // noticed.
  engine.RunFrames(3);
  EXPECT_EQ(after, 2);
  c->gameObject().SetActive(true);
  c->StartCoroutine(stopSelf(c.get(), &after));
  engine.RunFrames(3);
  EXPECT_EQ(after, 3);
}
