/*
 * Keeps at most one game controller open and feeds it to the input model by two routes. Handle
 * takes events as they are polled: it opens and closes controllers and writes accelerometer tilt
 * straight into the input state. Apply then reads the sticks and buttons as one snapshot each
 * frame. The device's own accelerometer is opened separately and tilts even with no controller.
 */
#ifdef ZV_HAVE_DESKTOP
#include "desktop/gamepad.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/log/log.h"

namespace zv::desktop {

namespace {

// Tilt from an accelerometer reading along the steering axis (m/s^2): 25 degrees is full lock.
float TiltFrom(float along, float a, float b) {
  // Only the ratio of the readings counts, and the root is never negative, so the angle stays
  // within 90 degrees either way. A roll of 12.5 degrees gives 0.5; 30 degrees gives 1.2, clamped
  // to 1.
  const float angle = std::atan2(along, std::sqrt(a * a + b * b));
  return std::clamp(angle / (25.0f * 3.14159265f / 180.0f), -1.0f, 1.0f);
}

float Axis(SDL_GameController* c, SDL_GameControllerAxis a) {
  // Sticks span -32768 to 32767, so full left lands just below -1; triggers start at 0 and give 0
  // to 1.
  return static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
}

}  // namespace

Gamepads::~Gamepads() {
  CloseController();
  // Both devices are closed before the subsystems they belong to are shut down.
  if (deviceAccel_) SDL_SensorClose(deviceAccel_);
  if (subsystems_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

bool Gamepads::Open() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    log::Warn("desktop: no game controllers: ", SDL_GetError());
    return false;
  }
  subsystems_ = true;
  // A controller that fails to open leaves pad_ null, so the loop goes on to the next one.
  for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
    if (SDL_IsGameController(i)) OpenController(i);
  // A phone's or tablet's own accelerometer, where SDL has one.
  for (int i = 0; i < SDL_NumSensors() && !deviceAccel_; ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) deviceAccel_ = SDL_SensorOpen(i);
  if (deviceAccel_) log::Info("desktop: tilting steers by the device's accelerometer");
  return true;
}

void Gamepads::OpenController(int deviceIndex) {
  pad_ = SDL_GameControllerOpen(deviceIndex);
  if (!pad_) {
    log::Warn("desktop: cannot open game controller ", deviceIndex, ": ", SDL_GetError());
    return;
  }
  // Removal and sensor events name a controller by instance id, not by the device index used to
  // open it, so the id is kept for matching.
  padId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
  // The sensor sends no events until it is enabled, so having one is not enough: enabling it must
  // succeed too.
  padAccel_ = SDL_GameControllerHasSensor(pad_, SDL_SENSOR_ACCEL) &&
              SDL_GameControllerSetSensorEnabled(pad_, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
  const char* name = SDL_GameControllerName(pad_);
  log::Info("desktop: game controller \"", name ? name : "?", "\"", padAccel_ ? " with an accelerometer" : "");
}

void Gamepads::CloseController() {
  if (!pad_) return;
  SDL_GameControllerClose(pad_);
  pad_ = nullptr;
  padId_ = -1;
  // With a device accelerometer open the tilt is left alone, since that sensor goes on supplying
  // it.
  if (padAccel_ && !deviceAccel_) {  // its tilt goes with it: the mouse tilts again
    Input::State().tilt = 0;
    Input::State().tiltSensor = false;
  }
  // Cleared only now, because the test above still needs to know whether this controller was
  // tilting.
  padAccel_ = false;
  Input::ApplyGamepad(GamepadState{});  // let go of everything it held
}

bool Gamepads::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index, not an instance id. SDL also sends this event for
      // controllers present at startup, and the test keeps an open one from being replaced.
      if (!pad_) OpenController(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && e.cdevice.which == padId_) {
        log::Info("desktop: game controller unplugged");
        CloseController();
        // Another controller that is still plugged in takes over at once, without a new "added"
        // event.
        for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
          if (SDL_IsGameController(i)) OpenController(i);
      }
      return true;
    case SDL_CONTROLLERSENSORUPDATE:
      if (padAccel_ && e.csensor.which == padId_ && e.csensor.sensor == SDL_SENSOR_ACCEL) {
        // Held flat, rolling the controller moves gravity along its x axis.
        Input::State().tilt = TiltFrom(e.csensor.data[0], e.csensor.data[1], e.csensor.data[2]);
        Input::State().tiltSensor = true;
      }
      return true;
    case SDL_SENSORUPDATE:
      if (deviceAccel_ && e.sensor.which == SDL_SensorGetInstanceID(deviceAccel_)) {
        // A phone in landscape steers by rolling about its short axis: gravity moves along its y axis.
        Input::State().tilt = TiltFrom(e.sensor.data[1], e.sensor.data[0], e.sensor.data[2]);
        Input::State().tiltSensor = true;
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Fresh controller input ends the pause set by ReleaseEverything, and the next Apply reads
      // the whole state again.
      released_ = false;
      return true;  // read as a state in Apply
    default: return false;
  }
}

void Gamepads::Apply() {
  // Without the released_ test, a button still held down after the focus is lost would be pressed
  // again on the next frame.
  if (!pad_ || released_) return;
  GamepadState s;
  s.connected = true;
  s.stickX = Axis(pad_, SDL_CONTROLLER_AXIS_LEFTX);
  s.leftTrigger = Axis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  s.rightTrigger = Axis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  auto button = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad_, b) != 0; };
  s.dpadLeft = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  s.dpadRight = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  s.dpadUp = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  s.dpadDown = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  s.boost = button(SDL_CONTROLLER_BUTTON_A);
  s.handbrake = button(SDL_CONTROLLER_BUTTON_B);
  s.start = button(SDL_CONTROLLER_BUTTON_START);
  Input::ApplyGamepad(s);
}

void Gamepads::ReleaseEverything() {
  if (!pad_) return;
  // A default state lets go of all the controller's inputs at once; the flag below then keeps
  // Apply from restoring them.
  Input::ApplyGamepad(GamepadState{});
  released_ = true;  // until the controller reports something new
}

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
