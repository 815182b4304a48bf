// The race clock's companions: every car's own elapsed-time counter and the shared table of their texts.
// The count-down clock itself is GameManager::Timer() and GameManager::DisplayTime() (race_clock.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "race/finish_line.h"

namespace zv {

// "{0:00}:{1:00}" of (seconds + 1): whole minutes, then whole seconds of the remainder, each at least two
// digits (a negative part keeps its sign: -01). 100 minutes and more print with three digits.
std::string ClockText(float seconds);

// A car's elapsed time (on every car template). Counts up from its creation, countdown included, until
// the car crosses the finish line, and writes its text into TimeDisplay::instance->Finishtime[carindex].
class Timer : public Component {
  ZV_COMPONENT(Timer)
 public:
  static inline Timer* instance = nullptr;  // the timer that started last; nothing reads it

  float timeRemaining = 0;  // the car's elapsed time, seconds (counts up despite the name)
  int carindex = 0;         // the car's row in TimeDisplay::Finishtime
  bool timerIsRunning = true;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool reportedFault_ = false;  // a bad row or a missing table is logged once per car
  // The text last written into the table, and the clock face it shows.
  std::string shownText_;
  int shownMinutes_ = 0, shownSecs_ = 0;
  bool haveShown_ = false;
};

// The shared table of the cars' time texts (one in the race scene).
class TimeDisplay : public Component {
  ZV_COMPONENT(TimeDisplay)
 public:
  static inline TimeDisplay* instance = nullptr;  // registered when it becomes active

  std::vector<std::string> Finishtime;  // one text per car row; longer than every carindex in use
  std::vector<float> IntFinishtime;     // scene-set; unused
  std::vector<playerdetail> pd;         // scene-set; unused
  float currentTime = 0;                // unused

  void OnEnable() override;
  void OnDestroy() override;
};

}  // namespace zv
