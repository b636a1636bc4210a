#pragma once
// Timed sequences: C++20 coroutines that a script starts on itself.
//
//   eng::Sequence Splash::Wait() {
//     co_await eng::wait_seconds(2);
//     loading = true;
//   }
//   ... start_sequence("Wait", Wait());
//
// A sequence runs at once up to its first co_await, then resumes in the frame
// phase for sequences (after every update) when its wait is over. Every wait ends
// in a later frame than the one it began in. A sequence ends when it returns, when
// its object is destroyed, deactivated or unloaded with its scene, or when its
// script stops it. Each step runs inside the world's guard: a fault ends that
// sequence with a logged error.
#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace eng {

class AsyncLoad;

struct NextFrame {};
struct WaitSeconds {
  double seconds;
};
struct WaitRealtime {
  double seconds;
};
struct WaitLoad {
  std::shared_ptr<AsyncLoad> load;
};

inline NextFrame next_frame() { return {}; }
inline WaitSeconds wait_seconds(double s) { return {s}; }
inline WaitRealtime wait_realtime(double s) { return {s}; }
inline WaitLoad wait_load(std::shared_ptr<AsyncLoad> op) { return {std::move(op)}; }

class Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class Wait { Frame, GameTime, RealTime, Load };

  struct promise_type {
    Wait wait = Wait::Frame;
    long begun_frame = 0;
    double until = 0;
    std::shared_ptr<AsyncLoad> load;
    std::exception_ptr error;

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitSeconds w);
    std::suspend_always await_transform(WaitRealtime w);
    std::suspend_always await_transform(WaitLoad w);
  };

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  // True when the wait it is suspended on is over at this moment.
  bool due() const;
  Handle handle() const { return h_; }
  // Runs the next step; rethrows a fault raised inside it. Takes the handle, not the
  // Sequence, because the step may move the Sequence object that owns it.
  static void resume_handle(Handle h);
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }

 private:
  Handle h_;
};

}  // namespace eng
