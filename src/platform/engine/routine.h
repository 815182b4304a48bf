// Resumable routines on C++20 coroutines.
//
//   zv::Routine Blink(Label* l) {
//     co_await zv::WaitSeconds{0.3f};   // scaled game time: stands still while the time scale is 0
//     co_await zv::NextFrame{};          // the next frame, whatever the time scale
//   }
//   component->StartCoroutine(Blink(label));
//
// A started routine runs at once up to its first wait, then is resumed by the engine after the frame's
// Update pass. A wait of seconds always lasts at least until the next frame. Routines die with the
// component that started them and stop when its object is deactivated.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace zv {

namespace detail {
double ScaledNow();
long FrameNow();
void ReportRoutineException();
}  // namespace detail

struct Routine {
  struct promise_type {
    enum class Wait { None, Frame, Seconds };
    Wait wait = Wait::None;
    double wakeAt = 0.0;
    long suspendedFrame = 0;

    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { detail::ReportRoutineException(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : h(handle) {}
  Routine(Routine&& o) noexcept : h(std::exchange(o.h, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h) h.destroy();
      h = std::exchange(o.h, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h) h.destroy();
  }
  Handle Release() { return std::exchange(h, {}); }

  Handle h;
};

struct WaitSeconds {
  float seconds = 0.0f;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Seconds;
    p.wakeAt = detail::ScaledNow() + static_cast<double>(seconds);
    p.suspendedFrame = detail::FrameNow();
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Frame;
    p.suspendedFrame = detail::FrameNow();
  }
  void await_resume() const noexcept {}
};

}  // namespace zv
