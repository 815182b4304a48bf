#include "platform/ui/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input.h"

using namespace zv;

namespace {

std::vector<std::string>* g_log = nullptr;

// A widget that records the pointer events it receives.
class Pad : public Widget, public PointerTarget {
  ZV_COMPONENT(Pad)
 public:
  void OnPointerDown(const PointerEvent& e) override { Note("down", e); }
  void OnPointerUp(const PointerEvent& e) override { Note("up", e); }
  void OnPointerClick(const PointerEvent& e) override { Note("click", e); }

 private:
  void Note(const char* what, const PointerEvent& e) {
    if (g_log) g_log->push_back(gameObject().name + "." + what + "#" + std::to_string(e.pointerId));
  }
};

struct EventSystemTest : ::testing::Test {
  std::vector<std::string> log;
  Engine engine;
  UiEventSystem events{engine};
  Scene* scene = nullptr;
  std::function<void(Scene&)> build = [](Scene&) {};

  void SetUp() override {
    Input::Reset();
    g_log = &log;
    engine.RegisterScene("Ui", [this](Scene& s) {
      scene = &s;
      build(s);
    });
    engine.RegisterScene("Other", [](Scene& s) { s.CreateObject("Elsewhere"); });
    engine.LoadSceneNow(0);
    events.Install();
  }
  void TearDown() override {
    g_log = nullptr;
    Input::Reset();
  }
  void Frame() {
    engine.Frame(1.0f / 60.0f);
    Input::EndFrame();
  }
  void Tap(Vec2 p, int finger = 0) {
    Input::BeginTouch(finger, p);
    Frame();
    Input::EndTouch(finger, p);
    Frame();
  }
  SceneObject* PadAt(SceneObject* parent, const std::string& name, UiRect r) {
    SceneObject* o = parent ? parent->CreateChild(name) : scene->CreateObject(name);
    o->AddComponent<Pad>()->rect = r;
    return o;
  }
  Button* ButtonAt(SceneObject* parent, const std::string& name, UiRect r, int* clicks) {
    SceneObject* o = parent ? parent->CreateChild(name) : scene->CreateObject(name);
    Button* b = o->AddComponent<Button>();
    b->rect = r;
    b->AddListener([clicks] { ++*clicks; });
    return b;
  }
};

const UiRect kCentre = UiRect::At(0.5f, 0.5f, 200, 100);  // 540..740 x 310..410 at 1280x720
const Vec2 kMid{640, 360};

TEST_F(EventSystemTest, TheTopmostTargetTakesThePress) {
  SceneObject* a = PadAt(nullptr, "A", kCentre);
  SceneObject* b = PadAt(nullptr, "B", kCentre);    // a later sibling paints over A
  SceneObject* c = PadAt(b, "C", UiRect::At(0.5f, 0.5f, 50, 50));  // a child paints over its parent
  Tap(kMid);
  EXPECT_EQ(log, (std::vector<std::string>{"C.down#0", "C.up#0", "C.click#0"}));

  log.clear();
  Tap({550, 320});  // inside B but outside C
  EXPECT_EQ(log, (std::vector<std::string>{"B.down#0", "B.up#0", "B.click#0"}));

  // Inactive objects and disabled components are not there for the pointer.
  log.clear();
  b->SetActive(false);
  Tap(kMid);
  EXPECT_EQ(log, (std::vector<std::string>{"A.down#0", "A.up#0", "A.click#0"}));
  log.clear();
  a->GetComponent<Pad>()->SetEnabled(false);
  Tap(kMid);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(events.ReceiverAt(kMid), nullptr);
  (void)c;
}

TEST_F(EventSystemTest, RaycastTargetsBlockAndNonTargetsLetThrough) {
  int clicks = 0;
  ButtonAt(nullptr, "Play", kCentre, &clicks);
  SceneObject* label = scene->CreateObject("Caption");  // over the button, not a raycast target
  label->AddComponent<TextLabel>()->rect = kCentre;
  Tap(kMid);
  EXPECT_EQ(clicks, 1);

  // A panel in front swallows the press although it handles nothing.
  SceneObject* panel = scene->CreateObject("Modal");
  panel->AddComponent<Image>();
  Tap(kMid);
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(events.WidgetAt(kMid).has_value());
  EXPECT_EQ(events.WidgetAt(kMid)->object, panel);
  panel->GetComponent<Image>()->raycastTarget = false;
  Tap(kMid);
  EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, APressOnAChildWithoutHandlerReachesTheNearestHandlingAncestor) {
  int clicks = 0;
  Button* b = ButtonAt(nullptr, "Buy", kCentre, &clicks);
  SceneObject* icon = b->gameObject().CreateChild("Icon");
  icon->AddComponent<Image>()->rect = UiRect::At(0.5f, 0.5f, 40, 40);
  SceneObject* group = icon->CreateChild("Group");  // a group under the icon, then another image
  group->CreateChild("Lock")->AddComponent<Image>()->rect = UiRect::At(0.5f, 0.5f, 10, 10);
  Tap(kMid);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(events.ReceiverAt(kMid), b);
}

TEST_F(EventSystemTest, ANonInteractableButtonSwallowsWithoutClicking) {
  int below = 0, top = 0;
  ButtonAt(nullptr, "Below", kCentre, &below);
  Button* b = ButtonAt(nullptr, "Top", kCentre, &top);
  b->interactable = false;
  Tap(kMid);
  EXPECT_EQ(below, 0);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(events.ReceiverAt(kMid), b);
  b->interactable = true;
  Tap(kMid);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(below, 0);
}

TEST_F(EventSystemTest, AClickNeedsTheReleaseOverThePressedTarget) {
  PadAt(nullptr, "L", UiRect::At(0.25f, 0.5f, 200, 100));
  PadAt(nullptr, "R", UiRect::At(0.75f, 0.5f, 200, 100));
  const Vec2 left{320, 360}, right{960, 360}, nowhere{640, 50};

  Input::BeginTouch(4, left);
  Frame();
  EXPECT_EQ(events.PressedBy(4), events.ReceiverAt(left));
  Input::MoveTouch(4, right);
  Frame();
  Input::EndTouch(4, right);
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"L.down#4", "L.up#4"}));  // R hears nothing
  EXPECT_FALSE(events.IsDown(4));

  // Off and back on before the release still clicks.
  log.clear();
  Input::BeginTouch(4, left);
  Frame();
  Input::MoveTouch(4, nowhere);
  Frame();
  Input::MoveTouch(4, left);
  Frame();
  Input::EndTouch(4);
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"L.down#4", "L.up#4", "L.click#4"}));

  // A press that started on nothing clicks nothing where it ends.
  log.clear();
  Input::BeginTouch(1, nowhere);
  Frame();
  Input::EndTouch(1, right);
  Frame();
  EXPECT_TRUE(log.empty());
}

TEST_F(EventSystemTest, FingersAndTheMouseArePointersOfTheirOwn) {
  PadAt(nullptr, "L", UiRect::At(0.25f, 0.5f, 200, 100));
  PadAt(nullptr, "R", UiRect::At(0.75f, 0.5f, 200, 100));
  Input::BeginTouch(0, {320, 360});
  Input::BeginTouch(1, {960, 360});
  Frame();
  Input::EndTouch(1);
  Frame();
  Input::CancelTouch(0);  // canceled: released, no click
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"L.down#0", "R.down#1", "R.up#1", "R.click#1", "L.up#0"}));

  log.clear();
  auto& s = Input::State();
  Input::MouseDown({960, 360});
  Frame();
  Frame();  // held: nothing new
  Input::MouseUp({960, 360});
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"R.down#0", "R.up#0", "R.click#0"}));

  // A finger that disappears from the list without an Ended phase is released without a click.
  log.clear();
  Input::BeginTouch(2, {320, 360});
  Frame();
  s.touches.clear();
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"L.down#2", "L.up#2"}));
}

TEST_F(EventSystemTest, TargetsThatGoAwayWhilePressedGetNothingMore) {
  SceneObject* a = PadAt(nullptr, "A", kCentre);
  Input::BeginTouch(0, kMid);
  Frame();
  a->SetActive(false);
  Input::EndTouch(0);
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"A.down#0"}));

  log.clear();
  a->SetActive(true);
  Input::BeginTouch(0, kMid);
  Frame();
  engine.Destroy(a);
  Frame();  // destroyed at the end of this frame
  Input::EndTouch(0);
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"A.down#0"}));
}

TEST_F(EventSystemTest, ScreenSizeComesFromTheInputModel) {
  PadAt(nullptr, "Corner", UiRect{{1, 1}, {1, 1}, {-100, -100}, {0, 0}});
  Input::State().screenSize = {1920, 1080};
  Tap({1900, 1060});
  EXPECT_EQ(log, (std::vector<std::string>{"Corner.down#0", "Corner.up#0", "Corner.click#0"}));
  log.clear();
  Tap({1200, 700});  // where the corner would be at 1280x720
  EXPECT_TRUE(log.empty());
}

TEST_F(EventSystemTest, ClickListenersThatLoadAScene) {
  // Listeners are copied before they run: loading a scene at once (which destroys the button) or adding
  // listeners during the click neither crashes nor changes this click.
  std::vector<std::string> ran;
  Button* b = nullptr;
  build = [&](Scene& s) {
    scene = &s;
    b = s.CreateObject("Go")->AddComponent<Button>();
    b->rect = kCentre;
    b->AddListener([&] {
      ran.push_back("first");
      b->AddListener([&] { ran.push_back("late"); });
      engine.LoadSceneNow(1);
    });
    b->AddListener([&] { ran.push_back("second"); });
  };
  engine.LoadSceneNow(0);
  Tap(kMid);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(engine.activeScene()->name(), "Other");
  Tap(kMid);  // nothing there now
  EXPECT_EQ(ran.size(), 2u);

  ran.clear();
  engine.LoadSceneNow(0);
  EXPECT_TRUE(UiEventSystem::ClickPath(engine, "Go"));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(engine.activeScene()->name(), "Other");

  // The usual, deferred load: the scene changes at the end of the frame.
  ran.clear();
  build = [&](Scene& s) {
    s.CreateObject("Go")->AddComponent<Button>()->AddListener([&] {
      ran.push_back("deferred");
      engine.LoadScene(1);
    });
  };
  engine.LoadSceneNow(0);
  Tap(kMid);
  EXPECT_EQ(ran, (std::vector<std::string>{"deferred"}));
  EXPECT_EQ(engine.activeScene()->name(), "Other");
}

TEST_F(EventSystemTest, ClickPathNamesWhyNothingWasPressed) {
  int clicks = 0;
  SceneObject* canvas = scene->CreateObject("Canvas");
  SceneObject* panel = canvas->CreateChild("Panel");
  ButtonAt(panel, "Play", kCentre, &clicks);
  ButtonAt(panel, "Locked", kCentre, &clicks)->interactable = false;
  ButtonAt(panel, "Off", kCentre, &clicks)->SetEnabled(false);
  panel->CreateChild("Title")->AddComponent<TextLabel>();
  SceneObject* hidden = canvas->CreateChild("Hidden");
  ButtonAt(hidden, "Back", kCentre, &clicks);
  hidden->SetActive(false);
  SceneObject* modal = scene->CreateObject("Modal");  // covers everything: ClickPath does not care
  modal->AddComponent<Image>();

  struct Case {
    const char* path;
    bool clicked;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"Canvas/Panel/Play", true, "clicked"},
      {"Canvas/Panel/Nope", false, "not found: Canvas/Panel/Nope"},
      {"Nope/Panel/Play", false, "not found: Nope/Panel/Play"},
      {"Canvas/Hidden/Back", false, "inactive: Canvas/Hidden/Back"},
      {"Canvas/Panel/Locked", false, "not interactable: Canvas/Panel/Locked"},
      {"Canvas/Panel/Off", false, "button disabled: Canvas/Panel/Off"},
      {"Canvas/Panel/Title", false, "no button: Canvas/Panel/Title"},
  };
  for (const auto& c : cases) {
    const int before = clicks;
    const auto r = UiEventSystem::ClickPath(engine, c.path);
    EXPECT_EQ(r.clicked, c.clicked) << c.path;
    EXPECT_EQ(static_cast<bool>(r), c.clicked) << c.path;
    EXPECT_EQ(r.reason, c.reason) << c.path;
    EXPECT_EQ(clicks - before, c.clicked ? 1 : 0) << c.path;
  }
  engine.Destroy(canvas);
  EXPECT_EQ(UiEventSystem::ClickPath(engine, "Canvas/Panel/Play").reason, "not found: Canvas/Panel/Play");
}

TEST(EventSystemLifetime, AnInstalledStepOutlivedByTheEngineDoesNothing) {
  Input::Reset();
  Engine engine;
  engine.RegisterScene("S", [](Scene& s) { s.CreateObject("B")->AddComponent<Button>(); });
  engine.LoadSceneNow(0);
  {
    UiEventSystem events(engine);
    events.Install();
  }
  Input::BeginTouch(0, {1, 1});
  engine.Frame(0.016f);  // must not touch the dead event system
  Input::Reset();
}

}  // namespace

// Presses and releases that arrive between two frames are taken in order: a quick tap clicks, two quick
// taps click twice, and a tap on one pad never presses another.
TEST_F(EventSystemTest, QuickTapsWithinOneFrameClickInOrder) {
  int clicks = 0;
  ButtonAt(nullptr, "B", kCentre, &clicks);
  PadAt(nullptr, "P", UiRect::At(0.2f, 0.5f, 100, 100));
  Input::MouseDown(kMid);
  Input::MouseUp(kMid);
  Input::MouseDown(kMid);
  Input::MouseUp(kMid);
  Input::BeginTouch(1, {256, 360});
  Input::EndTouch(1, {256, 360});
  Frame();
  EXPECT_EQ(clicks, 2) << "two mouse clicks in one frame";
  EXPECT_EQ(log, (std::vector<std::string>{"P.down#1", "P.up#1", "P.click#1"}));
  EXPECT_FALSE(events.IsDown(0));
  EXPECT_FALSE(events.IsDown(1));
  Frame();  // the finger's delayed Ended phase in the touch list clicks nothing again
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(log.size(), 3u);

  // Pressed and dragged off before release within one frame: no click.
  Input::MouseDown(kMid);
  Input::MouseMove({10, 10});
  Input::MouseUp({10, 10});
  Frame();
  EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, TwoFingersHoldTwoTargetsAtOnce) {
  PadAt(nullptr, "L", UiRect::At(0.25f, 0.5f, 200, 100));
  PadAt(nullptr, "R", UiRect::At(0.75f, 0.5f, 200, 100));
  Input::BeginTouch(1, {320, 360});
  Input::MouseDown({960, 360});
  Frame();
  EXPECT_NE(events.PressedBy(1), nullptr);
  EXPECT_NE(events.PressedBy(0), nullptr);
  EXPECT_NE(events.PressedBy(0), events.PressedBy(1));
  Input::MoveTouch(1, {330, 365});
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"L.down#1", "R.down#0"})) << "moves deliver no press or release";
  Input::MouseUp({960, 360});
  Frame();
  EXPECT_TRUE(events.IsDown(1)) << "the finger still holds its pad";
  EXPECT_FALSE(events.IsDown(0));
}

// The pressed-in look follows the pointer on the engine's unscaled clock: in while a finger holds the
// button (a paused game too), springing back within kReleaseSeconds of the release; a click by path
// (a script's) shows as a press let go at once; a button that is not interactable never presses in.
TEST_F(EventSystemTest, AButtonPressesInWhileHeldAndSpringsBackOnTheEnginesClock) {
  int clicks = 0;
  Button* b = ButtonAt(nullptr, "B", kCentre, &clicks);
  EXPECT_EQ(b->PressDepth(engine.unscaledTime()), 0.0f) << "never pressed";
  engine.SetTimeScale(0.0f);
  Input::BeginTouch(1, kMid);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(b->PressDepth(engine.unscaledTime()), 1.0f) << "held for half a second, paused";
  Input::EndTouch(1, kMid);
  Frame();
  EXPECT_EQ(clicks, 1);
  Frame();
  const float justLetGo = b->PressDepth(engine.unscaledTime());
  EXPECT_GT(justLetGo, 0.0f);
  EXPECT_LT(justLetGo, 1.0f);
  const int frames = static_cast<int>(Button::kReleaseSeconds * 60.0f) + 1;
  for (int i = 0; i < frames; ++i) Frame();
  EXPECT_EQ(b->PressDepth(engine.unscaledTime()), 0.0f) << "back out";
  engine.SetTimeScale(1.0f);

  ASSERT_TRUE(UiEventSystem::ClickPath(engine, "B"));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(b->PressDepth(engine.unscaledTime()), 1.0f) << "a scripted click shows";
  Frame();
  EXPECT_GT(b->PressDepth(engine.unscaledTime()), 0.0f);

  b->interactable = false;
  Input::BeginTouch(1, kMid);
  Frame();
  EXPECT_EQ(b->PressDepth(engine.unscaledTime()), 0.0f) << "not interactable";
  Input::EndTouch(1, kMid);
  Frame();
}
