#pragma once
// Step-by-step routines: a component method written as a coroutine that waits in game time.
//   Routine ShowText() { for (...) { ...; co_await WaitSeconds{delay}; } }
#include <coroutine>
#include <exception>
#include <utility>

namespace bg {

/// Awaitable: resume after this many seconds of game time (halted while the time scale is 0).
struct WaitSeconds {
  float seconds;
};

class Routine {
public:
  struct promise_type {
    double resumeAt = 0;  // game time at which to resume; set by the engine when awaiting
    float pendingWait = 0;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    auto await_transform(WaitSeconds w) {
      pendingWait = w.seconds;
      return std::suspend_always{};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() { destroy(); }

  Handle handle() const { return h_; }
  Handle release() { return std::exchange(h_, {}); }

private:
  void destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

}  // namespace bg
