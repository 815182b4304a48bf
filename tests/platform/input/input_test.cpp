/*
 * Feeds keys, axes, touches, mouse, tilt and gamepad state into the shared Input and checks what
 * game code reads back. Input is static, so the fixture resets it around each test. EndFrame marks
 * the frame boundary: it ends key-down, moves touch phases on and empties the pointer event queue,
 * so most tests alternate between feeding input, reading it and calling EndFrame. Touches can be
 * read in two ways, as a list with phases and as queued events, and the two may differ within a
 * frame.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zv;

namespace {

// Resetting on both sides keeps held keys and set axes from leaking in from, or out to, other
// tests of the same program.
struct InputTest : ::testing::Test {
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
};

struct AxisCase {
  std::vector<std::string> keys;
  float horizontal, vertical;
};

TEST_F(InputTest, AxesComeFromArrowsAndLetterKeys) {
  const std::vector<AxisCase> cases = {
      {{}, 0, 0},
      {{"Right"}, 1, 0},
      {{"D"}, 1, 0},
      {{"Left"}, -1, 0},
      {{"A"}, -1, 0},
      {{"Up"}, 0, 1},
      {{"W"}, 0, 1},
      {{"Down"}, 0, -1},
      {{"S"}, 0, -1},
      {{"Left", "Right"}, 0, 0},  // both ways cancel
      {{"A", "Right"}, 0, 0},
      {{"Right", "D"}, 1, 0},  // two keys for one way do not add up
      {{"Up", "Left"}, -1, 1},
      {{"d", "w"}, 0, 0},  // names are exact
  };
  for (const auto& c : cases) {
    // The cases share one test, so keys held by the previous case have to be released here.
    Input::Reset();
    std::string label;
    for (auto& k : c.keys) {
      Input::SetKey(k, true);
      label += k + " ";
    }
    EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal) << label;
    EXPECT_EQ(Input::GetAxis("Vertical"), c.vertical) << label;
  }
  Input::SetKey("Right", true);
  Input::SetKey("Right", false);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
  // An axis nobody knows reads as zero, not as an error.
  EXPECT_EQ(Input::GetAxis("Unknown"), 0);
}

TEST_F(InputTest, ADirectlySetAxisWinsOverKeysUntilCleared) {
  Input::SetKey("Right", true);
  Input::SetAxis("Horizontal", -0.25f);
  EXPECT_EQ(Input::GetAxis("Horizontal"), -0.25f);
  Input::SetAxis("Horizontal", 0.0f);  // a set zero is still set: a centred stick beats a held key
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  // Right is still held from the start of the test, so the axis goes back to 1 and not to 0.
  Input::ClearAxis("Horizontal");
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  Input::State().axes["Vertical"] = 0.5f;  // writing the map directly counts as set
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.5f);
}

TEST_F(InputTest, KeyDownHoldsForOneFrame) {
  Input::SetKey("Escape", true);
  EXPECT_TRUE(Input::GetKeyDown("Escape"));
  Input::EndFrame();
  EXPECT_TRUE(Input::GetKey("Escape"));
  EXPECT_FALSE(Input::GetKeyDown("Escape"));
  // The release needs no particular frame of its own, but the key has to be up before the next
  // SetKey can count as a new press.
  Input::SetKey("Escape", false);
  Input::EndFrame();
  Input::SetKey("Escape", true);
  EXPECT_TRUE(Input::GetKeyDown("Escape"));
}

TEST_F(InputTest, TouchPhasesMoveOnOncePerFrame) {
  Input::BeginTouch(3, {100, 200});
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  Input::MoveTouch(3, {110, 200});  // still its first frame: Began, no delta
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(110, 200));
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(0, 0));

  Input::EndFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::MoveTouch(3, {120, 190});
  Input::MoveTouch(3, {125, 190});
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // Measured from where the finger was when the frame began: (110, 200) to (125, 190) is (15,
  // -10).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(15, -10));  // both moves of the frame

  Input::EndFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(0, 0));

  // A lifted finger stays in the list as Ended for the rest of this frame, so that code polling
  // once per frame can see it, and EndFrame then removes it.
  Input::EndTouch(3, {130, 190});
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(130, 190));
  Input::EndFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::FindTouch(3), nullptr);
}

TEST_F(InputTest, ATapWithinOneFrameIsSeenAsBeganThenEnded) {
  Input::BeginTouch(0, {10, 10});
  // The lift is held back by a frame. Showing Ended at once would hide the press from code that
  // looks once per frame.
  Input::EndTouch(0);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Input::EndFrame();
  ASSERT_NE(Input::FindTouch(0), nullptr);
  EXPECT_EQ(Input::FindTouch(0)->phase, TouchPhase::Ended);
  Input::EndFrame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, CanceledTouchesGoAndFingersAreIndependent) {
  Input::BeginTouch(0, {1, 1});
  Input::BeginTouch(1, {2, 2});
  Input::EndFrame();
  // Unlike a lift, a cancel shows at once here, and the touch is gone after the next EndFrame.
  Input::CancelTouch(0);
  Input::MoveTouch(1, {4, 2});
  Input::MoveTouch(7, {0, 0});  // unknown finger: ignored
  Input::EndTouch(7);
  EXPECT_EQ(Input::FindTouch(0)->phase, TouchPhase::Canceled);
  EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Moved);
  Input::EndFrame();
  // FindTouch goes by finger id while GetTouch goes by place in the list, so finger 1 is still
  // found by its id after finger 0 has left.
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Stationary);
  // The same finger going down again replaces its old touch.
  Input::BeginTouch(1, {9, 9});
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Began);
}

// What the queue holds, compactly: "press#0@(10,20)".
std::vector<std::string> Queue() {
  // Reads the queue without emptying it. Coordinates are cut to whole numbers, and a type that is
  // not press, move or release is written as "cancel".
  std::vector<std::string> out;
  for (const InputEvent& e : Input::State().events) {
    const char* t = e.type == PointerEventType::Press     ? "press"
                    : e.type == PointerEventType::Move    ? "move"
                    : e.type == PointerEventType::Release ? "release"
                                                          : "cancel";
    out.push_back(std::string(t) + "#" + std::to_string(e.pointerId) + "@(" + std::to_string(int(e.position.x)) +
                  "," + std::to_string(int(e.position.y)) + ")");
  }
  return out;
}

TEST_F(InputTest, PointerEventsQueueInOrderForTheMouseAndEachFinger) {
  Input::MouseMove({5, 5});  // the free mouse moves: no event
  Input::MouseDown({10, 20});
  Input::BeginTouch(1, {100, 100});
  Input::MouseMove({12, 20});
  // Queues two events: a move to (104, 100), then the release there. The mouse, let go at (12, 21)
  // after a move to (12, 20), queues its release alone.
  Input::EndTouch(1, {104, 100});  // lifted in its press frame, somewhere else
  Input::MouseUp({12, 21});
  Input::MouseUp({12, 21});  // not down any more: nothing
  EXPECT_EQ(Queue(), (std::vector<std::string>{"press#0@(10,20)", "press#1@(100,100)", "move#0@(12,20)",
                                               "move#1@(104,100)", "release#1@(104,100)", "release#0@(12,21)"}));
  // The touch list still shows the finger's press this frame and its lift the next.
  EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Began);
  Input::EndFrame();
  EXPECT_TRUE(Queue().empty()) << "what no event system took is dropped with the frame";
  EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Ended);
  EXPECT_TRUE(Queue().empty()) << "the delayed Ended phase queues nothing twice";
}

TEST_F(InputTest, CancelingQueuesACancelOnceAndAPointerIsFoundByItsId) {
  Input::MouseDown({50, 60});
  Input::BeginTouch(2, {70, 80});
  EXPECT_EQ(Input::PointerPosition(Input::kMousePointer), Vec2(50, 60));
  EXPECT_EQ(Input::PointerPosition(2), Vec2(70, 80));
  EXPECT_FALSE(Input::PointerPosition(3));
  // Drops the two presses from the queue, so that what is compared below is the cancels alone.
  Input::EndFrame();
  Input::CancelMouse();
  // A second cancel finds nothing down and queues nothing. The events carry the last known
  // positions, as a cancel is given none.
  Input::CancelMouse();
  Input::CancelTouch(2);
  Input::CancelTouch(2);
  EXPECT_EQ(Queue(), (std::vector<std::string>{"cancel#0@(50,60)", "cancel#2@(70,80)"}));
  EXPECT_FALSE(Input::PointerPosition(Input::kMousePointer)) << "the mouse is up";
  EXPECT_FALSE(Input::PointerPosition(2)) << "the canceled finger is gone";
}

TEST_F(InputTest, TiltFollowsTheSensorOrElseTheMousesPlaceAcrossTheWindow) {
  Input::State().screenSize = {1200, 600};
  EXPECT_FLOAT_EQ(Input::Tilt(), 0.0f) << "no sensor, no mouse seen yet: level";
  struct Case {
    // For a window 1200 wide, the middle third from 400 to 800 is level, and each outer third runs
    // evenly to full tilt at the edge: x = 200 gives (200 - 400) / 400 = -0.5.
    float x, tilt;
  } cases[] = {{0, -1}, {200, -0.5f}, {400, 0}, {600, 0}, {800, 0}, {1000, 0.5f}, {1200, 1}};
  for (const Case& c : cases) {
    Input::MouseMove({c.x, 300});
    EXPECT_NEAR(Input::Tilt(), c.tilt, 1e-5f) << "mouse at x " << c.x;
  }
  Input::State().tiltSensor = true;
  Input::State().tilt = -0.25f;
  EXPECT_FLOAT_EQ(Input::Tilt(), -0.25f) << "a sensor wins over the mouse";
  // A sensor reading outside -1 to 1 is limited to that range.
  Input::State().tilt = 3;
  EXPECT_FLOAT_EQ(Input::Tilt(), 1.0f);
}

TEST_F(InputTest, MillimetresFollowTheDisplaysDpi) {
  EXPECT_NEAR(Input::Millimetres(25.4f), 160.0f, 1e-4f) << "160 dpi unless told";
  Input::State().dpi = 400;
  // 9 mm is 9 / 25.4 inch, which at 400 dots per inch makes 141.73 pixels.
  EXPECT_NEAR(Input::Millimetres(9), 141.73f, 0.01f);
}

TEST_F(InputTest, AGamepadSteersAndPedalsAlongsideTheKeys) {
  GamepadState pad;
  pad.connected = true;
  pad.stickX = 0.1f;  // inside the dead zone
  Input::ApplyGamepad(pad);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  pad.stickX = -1;
  pad.rightTrigger = 0.75f;
  Input::ApplyGamepad(pad);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.75f);
  // The sum is worked out when the pad is applied, so it is applied again after the key changes:
  // +1 from the key and -1 from the stick give 0.
  Input::SetKey("Right", true);  // keys and stick add up
  Input::ApplyGamepad(pad);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  pad.stickX = 0;
  pad.rightTrigger = 0;
  pad.leftTrigger = 1;
  // The key from before is still held, so the sum would be 2 without the limit.
  pad.dpadRight = true;
  Input::ApplyGamepad(pad);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f) << "key and d-pad, limited";
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f) << "the left trigger brakes";
  // An idle pad hands the axes back to the keys.
  Input::ApplyGamepad(GamepadState{true});
  // The pad is not applied again from here on; the axes must follow the keys by themselves.
  Input::SetKey("Right", false);
  Input::SetKey("Up", true);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
}

TEST_F(InputTest, GamepadButtonsBoostAndStartPressesEscapeOnce) {
  GamepadState pad;
  pad.connected = true;
  pad.boost = true;
  pad.start = true;
  Input::ApplyGamepad(pad);
  EXPECT_TRUE(Input::GetKey("GamepadBoost"));
  EXPECT_TRUE(Input::GetKeyDown("Escape"));
  // Ends the key-down frame, so a Start button that was taken for a new press on each call would
  // show up as a second key-down.
  Input::EndFrame();
  Input::ApplyGamepad(pad);  // held: no second press
  EXPECT_FALSE(Input::GetKeyDown("Escape"));
  // Letting go of Start releases the Escape it pressed. That happens on the change only, which is
  // what lets an idle Start leave the keyboard's Escape held below.
  pad.start = false;
  Input::ApplyGamepad(pad);
  EXPECT_FALSE(Input::GetKey("Escape"));
  Input::SetKey("Escape", true);  // the keyboard's Escape is left alone by an idle Start
  Input::ApplyGamepad(pad);
  EXPECT_TRUE(Input::GetKey("Escape"));
  // A pad that goes away while boost is held must not leave the key stuck down.
  Input::ApplyGamepad(GamepadState{});  // unplugged
  EXPECT_FALSE(Input::GetKey("GamepadBoost"));
}

}  // namespace
