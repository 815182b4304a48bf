// The frame passes: hooks run in the order their components were enabled whatever their types, a hook
// that changes the lists in the middle of a run of one type has the effect it has anywhere else, and each
// component's own overrides are the ones that run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

using namespace zv;

namespace {

std::vector<std::string>* g_hook_log = nullptr;
void Log(const std::string& s) {
  if (g_hook_log) g_hook_log->push_back(s);
}

// Uses all three per-frame hooks; `onUpdate` runs once, at its first Update.
class Walker : public Component {
  ZV_COMPONENT(Walker)
 public:
  std::string id;
  std::function<void(Walker&)> onUpdate;
  void Update() override {
    Log(id + ".U");
    if (auto f = std::move(onUpdate)) {
      onUpdate = nullptr;
      f(*this);
    }
  }
  void FixedUpdate() override { Log(id + ".F"); }
  void LateUpdate() override { Log(id + ".L"); }
};

// Uses Update only.
class Sitter : public Component {
  ZV_COMPONENT(Sitter)
 public:
  std::string id;
  void Update() override { Log(id + ".U"); }
};

class Base : public Component {
  ZV_COMPONENT(Base)
 public:
  void Update() override { Log("Base.U"); }
};
// Derived without a ZV_COMPONENT of its own: Base's runner must not call Base's Update for it.
class Derived : public Base {
 public:
  void Update() override { Log("Derived.U"); }
};

struct HookPassTest : ::testing::Test {
  std::vector<std::string> log;
  Engine engine;
  void SetUp() override { g_hook_log = &log; }
  void TearDown() override { g_hook_log = nullptr; }
  void Load(std::function<void(Scene&)> b) { engine.LoadSceneNow(engine.RegisterScene("S", std::move(b))); }
  // One frame; what it logged that ends with `suffix` (".U", ".F", ".L").
  std::vector<std::string> Frame(const std::string& suffix, float dt = 0.02f) {
    log.clear();
    engine.Frame(dt);
    std::vector<std::string> out;
    for (auto& s : log)
      if (s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(s);
    return out;
  }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(HookPassTest, HooksRunInEnableOrderAcrossTypes) {
  Ref<Walker> b;
  Load([&](Scene& s) {
    auto* o = s.CreateObject("o");
    auto walker = [&](const char* id) {
      Walker* w = o->AddComponent<Walker>();
      w->id = id;
      return w;
    };
    auto sitter = [&](const char* id) { o->AddComponent<Sitter>()->id = id; };
    walker("a");
    b = walker("b");
    sitter("c");
    walker("d");
    sitter("e");
    sitter("f");
  });
  engine.Frame(0.0f);  // Start
  log.clear();
  engine.Frame(0.02f);
  EXPECT_EQ(log, (Names{"a.F", "b.F", "d.F", "a.U", "b.U", "c.U", "d.U", "e.U", "f.U", "a.L", "b.L", "d.L"}));
  b->SetEnabled(false);
  b->SetEnabled(true);
  EXPECT_EQ(Frame(".U"), (Names{"a.U", "c.U", "d.U", "e.U", "f.U", "b.U"})) << "enabled again: listed last";
  EXPECT_EQ(Frame(".L"), (Names{"a.L", "d.L", "b.L"}));
}

TEST_F(HookPassTest, EachObjectRunsItsOwnOverride) {
  Load([](Scene& s) {
    s.CreateObject("1")->AddComponent<Base>();
    s.CreateObject("2")->AddComponent<Derived>();
    s.CreateObject("3")->AddComponent<Base>();
  });
  EXPECT_EQ(Frame(".U"), (Names{"Base.U", "Derived.U", "Base.U"}));
}

namespace {
// What the first of four walkers w0..w3 (one object each) does in its first Update, and which walkers'
// Updates run in that frame and in the next.
struct MidRunCase {
  const char* name;
  std::function<void(Walker& self, std::vector<Walker*>& all)> act;
  Names first, second;
};
void PrintTo(const MidRunCase& c, std::ostream* os) { *os << c.name; }

const MidRunCase kMidRunCases[] = {
    {"DisableTheNext", [](Walker&, auto& w) { w[1]->SetEnabled(false); }, {"w0.U", "w2.U", "w3.U"},
     {"w0.U", "w2.U", "w3.U"}},
    {"DestroyTheNextComponent", [](Walker&, auto& w) { Destroy(w[1]); }, {"w0.U", "w2.U", "w3.U"},
     {"w0.U", "w2.U", "w3.U"}},
    // Objects go at the end of the frame: their components run up to then.
    {"DestroyTheNextObject", [](Walker&, auto& w) { Destroy(w[1]->owner()); }, {"w0.U", "w1.U", "w2.U", "w3.U"},
     {"w0.U", "w2.U", "w3.U"}},
    {"DeactivateALaterObject", [](Walker&, auto& w) { w[2]->gameObject().SetActive(false); },
     {"w0.U", "w1.U", "w3.U"}, {"w0.U", "w1.U", "w3.U"}},
    {"AddOneOfTheSameType",
     [](Walker& self, auto&) { self.gameObject().scene()->CreateObject("n")->AddComponent<Walker>()->id = "n"; },
     {"w0.U", "w1.U", "w2.U", "w3.U"}, {"w0.U", "w1.U", "w2.U", "w3.U", "n.U"}},
    {"ReenableItself",
     [](Walker& self, auto&) {
       self.SetEnabled(false);
       self.SetEnabled(true);
     },
     {"w0.U", "w1.U", "w2.U", "w3.U"}, {"w1.U", "w2.U", "w3.U", "w0.U"}},
};

struct MidRunTest : HookPassTest, ::testing::WithParamInterface<MidRunCase> {};
}  // namespace

TEST_P(MidRunTest, AChangeInTheMiddleOfARunTakesEffectAsAnywhere) {
  std::vector<Walker*> all;
  Load([&](Scene& s) {
    for (int i = 0; i < 4; ++i) {
      Walker* w = s.CreateObject("o" + std::to_string(i))->AddComponent<Walker>();
      w->id = "w" + std::to_string(i);
      all.push_back(w);
    }
  });
  engine.Frame(0.0f);  // Start
  all[0]->onUpdate = [&](Walker& self) { GetParam().act(self, all); };
  EXPECT_EQ(Frame(".U"), GetParam().first);
  EXPECT_EQ(Frame(".U"), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Changes, MidRunTest, ::testing::ValuesIn(kMidRunCases),
                         [](const ::testing::TestParamInfo<MidRunCase>& i) { return std::string(i.param.name); });

TEST_F(HookPassTest, AComponentLeavesTheListsOfHooksItDoesNotUseForGood) {
  Ref<Sitter> sitter;
  Load([&](Scene& s) {
    sitter = s.CreateObject("s")->AddComponent<Sitter>();
    s.CreateObject("w")->AddComponent<Walker>();
  });
  auto listed = [&](int hook) {
    int n = 0;
    for (const auto& e : engine.activeScene()->hookList(hook)) n += e.component == sitter.get();
    return n;
  };
  engine.Frame(0.02f);
  EXPECT_EQ(listed(Scene::kHookUpdate), 1);
  EXPECT_EQ(listed(Scene::kHookFixed), 0);
  EXPECT_EQ(listed(Scene::kHookLate), 0);
  sitter->SetEnabled(false);
  EXPECT_EQ(listed(Scene::kHookUpdate), 0);
  sitter->SetEnabled(true);
  engine.Frame(0.02f);
  EXPECT_EQ(listed(Scene::kHookUpdate), 1);
  EXPECT_EQ(listed(Scene::kHookFixed), 0) << "not listed again once it showed it does not use the hook";
  EXPECT_EQ(listed(Scene::kHookLate), 0);
}

TEST_F(HookPassTest, DeltaTimeIsTheFixedStepInsideFixedUpdateAndFollowsTheScaleThere) {
  struct Clock : Component {
    ZV_COMPONENT(Clock)
   public:
    std::vector<float> fixed, frame;
    void FixedUpdate() override {
      fixed.push_back(Time::deltaTime());
      if (fixed.size() == 1) {
        Time::SetTimeScale(0.5f);
        fixed.push_back(Time::deltaTime());
      }
    }
    void Update() override { frame.push_back(Time::deltaTime()); }
  };
  Ref<Clock> c;
  Load([&](Scene& s) { c = s.CreateObject("c")->AddComponent<Clock>(); });
  engine.Frame(0.05f);  // two fixed steps at scale 1 (0.01 s left over)
  EXPECT_EQ(c->fixed, (std::vector<float>{0.02f, 0.02f * 0.5f, 0.02f * 0.5f}));
  EXPECT_EQ(c->frame, (std::vector<float>{0.05f})) << "the frame's duration was scaled as it began";
  engine.Frame(0.05f);
  EXPECT_EQ(c->frame.back(), 0.05f * 0.5f);
  EXPECT_EQ(engine.deltaTime(), 0.05f * 0.5f) << "between frames: the last frame's";
}
