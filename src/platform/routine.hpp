#pragma once
// Step-by-step routines: a component method written as a coroutine that waits in game time.
//   Routine ShowText() { for (...) { ...; co_await WaitSeconds{delay}; } }
#include <coroutine>
#include <exception>
#include <utility>

namespace bg {

/// Awaitable: resume after this many seconds of game time (halted while the time scale is 0).
struct WaitSeconds {
  /// Game seconds to wait.
  float seconds;
};

/// A running coroutine of a component, owned by the engine once started (Component::startRoutine).
class Routine {
public:
  /// What the compiler needs of a coroutine type; the engine reads pendingWait and error.
  struct promise_type {
    /// The wait the coroutine asked for at its last co_await, in game seconds.
    float pendingWait = 0;
    /// An exception that ended the coroutine; the engine logs it as "Class.routine failed: ...".
    std::exception_ptr error;
    /// The Routine a coroutine call returns.
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    /// A routine starts suspended: the engine runs its first step.
    std::suspend_always initial_suspend() noexcept { return {}; }
    /// A finished routine stays suspended until the engine destroys it.
    std::suspend_always final_suspend() noexcept { return {}; }
    /// A routine ends by running off its end or co_return.
    void return_void() {}
    /// Keeps the exception for the engine to log.
    void unhandled_exception() { error = std::current_exception(); }
    /// co_await WaitSeconds{s}: suspends and tells the engine how long.
    auto await_transform(WaitSeconds w) {
      pendingWait = w.seconds;
      return std::suspend_always{};
    }
  };
  /// The coroutine handle the engine resumes.
  using Handle = std::coroutine_handle<promise_type>;

  /// Empty: no coroutine.
  Routine() = default;
  /// Takes ownership of a coroutine.
  explicit Routine(Handle h) : h_(h) {}
  /// Moves the coroutine; the source ends up empty.
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  /// Destroys any coroutine held and takes the other's.
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  /// Destroys a coroutine still held (one never started).
  ~Routine() { destroy(); }

  /// The held coroutine (empty when none).
  Handle handle() const { return h_; }
  /// Hands the coroutine over (to the engine); this Routine is left empty.
  Handle release() { return std::exchange(h_, {}); }

private:
  void destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

}  // namespace bg
