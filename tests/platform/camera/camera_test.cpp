/*
 * Drives virtual cameras, the camera brain and the timeline player through whole engine frames and
 * checks the poses and cue calls that result. A test changes objects or components, runs frames of
 * a fixed length, then reads the state, so expected values follow from frame counts. The camera
 * tests go from a single virtual camera's pose to the brain, which copies the winning pose to its
 * own object. The timeline tests build on the same scene fixture and log their cues as they run.
 */
#include "platform/camera/camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"

using namespace zv;

namespace {

struct CameraTest : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  void SetUp() override {
    engine.RegisterScene("S", [this](Scene& s) { scene = &s; });
    engine.LoadSceneNow(0);
  }
  void ExpectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
  }
};

TEST_F(CameraTest, LookAtTurnsThePoseTowardsTheTarget) {
  SceneObject* car = scene->CreateObject("Car");
  car->localPosition = {10, 0, 0};
  SceneObject* cam = scene->CreateObject("Cam");
  auto* v = cam->AddComponent<VirtualCamera>();
  // With both lookAt and follow unset, the virtual camera must not write to the pose at all.
  engine.Frame(0.02f);
  EXPECT_EQ(cam->rotation(), QuatIdentity());  // no target: left alone
  v->lookAt = car;
  engine.Frame(0.02f);
  ExpectNear(cam->forward(), {1, 0, 0}, "faces +x");
  EXPECT_NEAR(HeadingDeg(cam->rotation()), 90.0f, 1e-3f);
  // From the origin the car is now 45 degrees up and straight ahead along +z.
  car->localPosition = {0, 5, 5};  // up and ahead: the pose pitches up too
  engine.Frame(0.02f);
  ExpectNear(cam->forward(), glm::normalize(Vec3(0, 5, 5)), "faces the moved car");
  engine.Destroy(car);
  engine.Frame(0.02f);
  engine.Frame(0.02f);  // a destroyed target is no target
  ExpectNear(cam->forward(), glm::normalize(Vec3(0, 5, 5)), "keeps its last pose");
}

TEST_F(CameraTest, FollowKeepsTheOffsetInTheTargetsFrame) {
  SceneObject* car = scene->CreateObject("Car");
  car->localPosition = {3, 0, 4};
  car->localRotation = EulerDeg(0, 90);  // facing +x
  auto* v = scene->CreateObject("Chase")->AddComponent<VirtualCamera>();
  v->follow = car;
  v->lookAt = car;
  v->followOffset = {0, 2, -6};
  engine.Frame(0.02f);
  // The heading turns the offset's -6 along z into -6 along x: 3 - 6 = -3, while y becomes 2 and z
  // stays 4.
  ExpectNear(v->gameObject().position(), {-3, 2, 4}, "behind the car along its heading");
  // The aim must be taken after the move. From the old place at the origin the car would lie at
  // about 37 degrees; from (-3, 2, 4) it lies at 90.
  EXPECT_NEAR(HeadingDeg(v->gameObject().rotation()), 90.0f, 1e-3f);
}

TEST_F(CameraTest, TheBrainTakesTheHighestPriorityLiveVirtualCamera) {
  SceneObject* target = scene->CreateObject("Target");
  target->localPosition = {0, 0, 50};
  auto make = [&](const std::string& name, int priority, Vec3 at) {
    SceneObject* o = scene->CreateObject(name);
    o->localPosition = at;
    auto* v = o->AddComponent<VirtualCamera>();
    v->priority = priority;
    v->lookAt = target;
    return v;
  };
  VirtualCamera* low = make("Low", 5, {1, 0, 0});
  VirtualCamera* high = make("High", 20, {2, 0, 0});
  VirtualCamera* tie = make("Tie", 20, {3, 0, 0});  // same priority, created later: loses the tie
  SceneObject* rig = scene->CreateObject("Main Camera");
  rig->AddComponent<Camera>();
  auto* brain = rig->AddComponent<CameraBrain>();

  // The steps add up: each change works on what the earlier ones left. When the tied camera is
  // switched back on, for instance, the high one is still inactive and the low one has priority 1.
  struct Step {
    std::function<void()> change;
    VirtualCamera* expected;
    const char* what;
  };
  const std::vector<Step> steps = {
      {[] {}, high, "highest priority, first of a tie"},
      {[&] { high->gameObject().SetActive(false); }, tie, "inactive objects do not count"},
      {[&] { tie->SetEnabled(false); }, low, "disabled cameras do not count"},
      {[&] { low->priority = 1; }, low, "alone, any priority"},
      {[&] { tie->SetEnabled(true); }, tie, "back on"},
      {[&] { high->gameObject().SetActive(true); high->priority = 30; }, high, "raised"},
  };
  for (const auto& s : steps) {
    s.change();
    engine.Frame(0.02f);
    EXPECT_EQ(brain->ActiveVirtualCamera(), s.expected) << s.what;
    // The brain's object must match in the same frame as the change, for position and rotation
    // alike.
    ExpectNear(rig->position(), s.expected->gameObject().position(), s.what);
    EXPECT_EQ(rig->rotation(), s.expected->gameObject().rotation()) << s.what;
  }

  // The view has no frame of lag behind a virtual camera that updates after the brain.
  SceneObject* car = scene->CreateObject("Car");
  // This one is created after the brain. A brain that copied the pose too early would show (0, 1,
  // -4) after the car has moved, one frame behind.
  auto* chase = make("Chase", 100, {0, 0, 0});
  chase->follow = car;
  chase->followOffset = {0, 1, -4};
  engine.Frame(0.02f);
  car->localPosition = {7, 0, 0};
  engine.Frame(0.02f);
  ExpectNear(rig->position(), {7, 1, -4}, "same frame as the car moved");

  // No live virtual camera: the rig keeps its pose.
  for (VirtualCamera* v : {low, high, tie, chase}) v->SetEnabled(false);
  engine.Frame(0.02f);
  EXPECT_EQ(brain->ActiveVirtualCamera(), nullptr);
  ExpectNear(rig->position(), {7, 1, -4}, "kept");
}

struct TimelineTest : CameraTest {
  std::vector<std::string> calls;
  TimelinePlayer* Make(std::vector<std::pair<float, std::string>> at, bool playOnAwake = true) {
    SceneObject* o = scene->CreateObject("Intro");
    // The object stays inactive while the player is filled, so it wakes with its cues and
    // playOnAwake already set.
    o->SetActive(false);
    auto* t = o->AddComponent<TimelinePlayer>();
    t->playOnAwake = playOnAwake;
    for (auto& [time, name] : at) {
      // The callback outlives this call and its argument, so it captures a copy of the name.
      std::string n = name;
      t->cues.push_back({time, n, [this, n] { calls.push_back(n + "@" + std::to_string(Engine::Current().frameCount())); }});
    }
    o->SetActive(true);
    return t;
  }
};

TEST_F(TimelineTest, CuesRunOnceEachInTimeOrder) {
  // Authored out of order; two share a time; 0.1 s frames.
  TimelinePlayer* t = Make({{0.35f, "c"}, {0.0f, "start"}, {0.1f, "a"}, {0.35f, "d"}, {0.2f, "b"}});
  engine.RunFrames(10, 0.1f);
  // Time moves on before the cues are checked: frame 1 ends at 0.1 s and runs both "start" and
  // "a". The cues at 0.35 s wait for frame 4, at 0.4 s, and run in the order they were written.
  EXPECT_EQ(calls, (std::vector<std::string>{"start@1", "a@1", "b@2", "c@4", "d@4"}));
  EXPECT_FALSE(t->isPlaying());
  EXPECT_EQ(t->cuesRun(), 5u);

  // Re-enabling a finished timeline does not replay it; Play does.
  calls.clear();
  t->gameObject().SetActive(false);
  t->gameObject().SetActive(true);
  engine.RunFrames(5, 0.1f);
  EXPECT_TRUE(calls.empty());
  t->Play();
  engine.RunFrames(5, 0.1f);
  EXPECT_EQ(calls.size(), 5u);
}

TEST_F(TimelineTest, PausesWithTheTimeScaleAndWhileInactive) {
  TimelinePlayer* t = Make({{1.0f, "go"}});
  engine.RunFrames(5, 0.1f);  // 0.5 s in
  engine.SetTimeScale(0);
  engine.RunFrames(100, 0.1f);
  EXPECT_TRUE(calls.empty());
  EXPECT_NEAR(t->time(), 0.5f, 1e-4f);
  EXPECT_TRUE(t->isPlaying());
  engine.SetTimeScale(1);
  t->gameObject().SetActive(false);
  engine.RunFrames(20, 0.1f);
  EXPECT_TRUE(calls.empty());
  t->gameObject().SetActive(true);  // resumes where it was, without restarting
  engine.RunFrames(4, 0.1f);
  EXPECT_TRUE(calls.empty());
  engine.RunFrames(1, 0.1f);
  // Frames are counted even while time stands still or the object is inactive: 5 + 100 + 20 + 4 +
  // 1 = 130. Only ten of them advanced the timeline.
  EXPECT_EQ(calls, (std::vector<std::string>{"go@130"}));
  // Half speed takes twice the frames.
  calls.clear();
  engine.SetTimeScale(0.5f);
  t->Play();
  // At half speed a frame adds 0.05 s, so 19 frames reach 0.95 s and the twentieth reaches the cue
  // at 1 s.
  engine.RunFrames(19, 0.1f);
  EXPECT_TRUE(calls.empty());
  engine.RunFrames(1, 0.1f);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TimelineTest, CuesMayRestartStopOrExtendThePlayer) {
  // The player wakes empty and without playing, since its cues are only assigned afterwards.
  TimelinePlayer* t = Make({}, false);
  int restarts = 0;
  t->cues = {{0.0f, "restart", [&] {
                if (restarts++ < 2) t->Play();  // restarting from a cue at 0 must not loop in one frame
              }},
             {0.1f, "grow", [&] {
                calls.push_back("grow");
                // The cue appends to the list it is being run from, so the player has to cope with
                // cues changing during a call.
                t->cues.push_back({0.3f, "added", [&] { calls.push_back("added"); }});
              }},
             {0.2f, "stop", [&] {
                calls.push_back("stop");
                t->Stop();
              }},
             {0.25f, "never", [&] { calls.push_back("never"); }}};
  t->Play();
  engine.RunFrames(1, 0.05f);
  EXPECT_EQ(restarts, 1);
  engine.RunFrames(1, 0.05f);
  EXPECT_EQ(restarts, 2);
  engine.RunFrames(10, 0.05f);
  EXPECT_EQ(restarts, 3);
  // The third run no longer restarts and goes on: "grow" at 0.1 s, "stop" at 0.2 s. Stopping there
  // keeps both the 0.25 s cue and the added 0.3 s one from running.
  EXPECT_EQ(calls, (std::vector<std::string>{"grow", "stop"}));
  EXPECT_FALSE(t->isPlaying());
}

TEST_F(TimelineTest, RunsForItsDuration) {
  TimelinePlayer* t = Make({{0.1f, "x"}});
  t->duration = 1.0f;
  engine.RunFrames(9, 0.1f);
  EXPECT_TRUE(t->isPlaying());
  // Nine frames reach 0.9 s. Two more pass the end at 1.0 s with a frame to spare, so rounding in
  // the summed time cannot decide the result.
  engine.RunFrames(2, 0.1f);
  EXPECT_FALSE(t->isPlaying());
}

}  // namespace
