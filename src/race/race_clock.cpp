#include "race/race_clock.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "race/game_manager.h"

namespace zv {
namespace {

// Warning colours of the clock.
constexpr Color kClockYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
constexpr Color kClockRed{1.0f, 0.0f, 0.0f, 1.0f};

// Largest integer not above v, kept inside int (a NaN reads as 0).
int FloorToInt(float v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(static_cast<double>(v));
  if (f >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (f <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(f);
}

// At least two digits, the sign in front of them: 5 -> "05", 123 -> "123", -1 -> "-01".
std::string TwoDigits(int v) {
  const long long mag = std::llabs(static_cast<long long>(v));
  std::string digits = std::to_string(mag);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return v < 0 ? "-" + digits : digits;
}

}  // namespace

namespace {
// The minutes and seconds a clock shows for `seconds`.
struct ClockFace {
  int minutes, secs;
};
ClockFace FaceOf(float seconds) {
  const float t = seconds + 1.0f;  // a clock with 9.5 s left reads 00:10
  return {FloorToInt(t / 60.0f), FloorToInt(std::fmod(t, 60.0f))};  // the remainder keeps the sign of t
}
std::string FaceText(ClockFace f) { return TwoDigits(f.minutes) + ":" + TwoDigits(f.secs); }
}  // namespace

std::string ClockText(float seconds) { return FaceText(FaceOf(seconds)); }

// ---------------------------------------------------------------- the race clock

void GameManager::DisplayTime(float timeToDisplay, TextLabel* _text) {
  if (_text == nullptr) return;
  const ClockFace face = FaceOf(timeToDisplay);
  if (clockShown_.Holds(_text, face.minutes, face.secs)) return;
  _text->text = "TIME: " + FaceText(face);
  clockShown_.Note(_text, face.minutes, face.secs);
}

void GameManager::Timer() {
  // The clock stops once the player has won: a win must not be followed by a loss over the win panel.
  // A sixth-place finish wins without isGameOver, hence the second flag.
  if (isGameOver || levelWon) return;

  if (timeRemaining > 0) {
    timeRemaining -= Time::deltaTime();
    DisplayTime(timeRemaining, timerText.get());
  } else if (!levelFail) {
    log::Info("Time has run out!");
    timeRemaining = 0;
    LevelFail();
  }

  // Warning colours; nothing sets the colour back, so a clock lifted above 10 keeps its last warning.
  if (TextLabel* label = timerText.get()) {
    if (timeRemaining < 10 && timeRemaining > 5)
      label->color = kClockYellow;
    else if (timeRemaining <= 5 && timeRemaining > 3)
      label->color = kClockRed;
  }
}

// ---------------------------------------------------------------- per-car timers

void Timer::Start() { instance = this; }

void Timer::Update() {
  if (!timerIsRunning) return;
  timeRemaining += Time::deltaTime();

  TimeDisplay* table = TimeDisplay::instance;
  const int rows = table ? static_cast<int>(table->Finishtime.size()) : 0;
  if (table == nullptr || carindex < 0 || carindex >= rows) {
    if (!reportedFault_) {
      reportedFault_ = true;
      if (table == nullptr)
        log::Error("car timer ", gameObject().Path(), ": the scene has no time table");
      else
        log::Error("car timer ", gameObject().Path(), ": row ", carindex, " is outside the time table (", rows,
                   " rows)");
    }
    return;
  }
  // The text changes once a second: it is formatted only then (or when something else wrote the cell).
  std::string& cell = table->Finishtime[static_cast<std::size_t>(carindex)];
  const ClockFace face = FaceOf(timeRemaining);
  if (haveShown_ && face.minutes == shownMinutes_ && face.secs == shownSecs_ && cell == shownText_) return;
  shownText_ = FaceText(face);
  shownMinutes_ = face.minutes;
  shownSecs_ = face.secs;
  haveShown_ = true;
  cell = shownText_;
}

void Timer::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void TimeDisplay::OnEnable() { instance = this; }

void TimeDisplay::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace zv
