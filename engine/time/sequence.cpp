/*
 * Each co_await records in the promise what the sequence waits for and the frame it began in. A
 * scheduler asks due() against the current clock and, when it holds, passes the handle to
 * resume_handle() for one more step. Nothing here wakes a sequence by itself.
 */
#include "engine/time/sequence.hpp"

#include "engine/base/fault.hpp"
#include "engine/time/async_load.hpp"
#include "engine/time/clock.hpp"

namespace eng {

namespace {
// Summed frame steps can fall just short of the target, which would cost a wait one extra frame.
constexpr double kEpsilon = 1e-9;
ClockSource g_clock_source = nullptr;
const Clock& clock_now() { return current_clock(); }
}  // namespace

void set_clock_source(ClockSource source) { g_clock_source = source; }

const Clock& current_clock() {
  const Clock* c = g_clock_source ? g_clock_source() : nullptr;
  if (!c) fault("no world is running");
  return *c;
}

std::suspend_always Sequence::promise_type::await_transform(NextFrame) {
  wait = Wait::Frame;
  begun_frame = clock_now().frame();
  load.reset();
  return {};
}

std::suspend_always Sequence::promise_type::await_transform(WaitSeconds w) {
  wait = Wait::GameTime;
  begun_frame = clock_now().frame();
  until = clock_now().time() + w.seconds;
  load.reset();
  return {};
}

std::suspend_always Sequence::promise_type::await_transform(WaitRealtime w) {
  wait = Wait::RealTime;
  begun_frame = clock_now().frame();
  until = clock_now().real_time() + w.seconds;
  load.reset();
  return {};
}

std::suspend_always Sequence::promise_type::await_transform(WaitLoad w) {
  wait = Wait::Load;
  begun_frame = clock_now().frame();
  load = std::move(w.load);
  return {};
}

bool Sequence::due() const {
  if (!h_ || h_.done()) return false;
  const promise_type& p = h_.promise();
  const Clock& c = clock_now();
  // Even wait_seconds(0) begun in frame 7 is not due before frame 8.
  if (c.frame() <= p.begun_frame) return false;
  switch (p.wait) {
    case Wait::Frame:
      return true;
    case Wait::GameTime:
      return c.time() + kEpsilon >= p.until;
    case Wait::RealTime:
      return c.real_time() + kEpsilon >= p.until;
    case Wait::Load:
      return !p.load || p.load->is_done();
  }
  return false;
}

void Sequence::resume_handle(Handle h) {
  if (!h || h.done()) return;
  h.resume();
  // An escaped exception leaves the coroutine suspended at its end, so its promise is still
  // readable here until the owner destroys it.
  if (h.done() && h.promise().error) {
    auto e = h.promise().error;
    h.promise().error = nullptr;
    std::rethrow_exception(e);
  }
}

}  // namespace eng
