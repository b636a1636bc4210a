/*
 * Advances the game one frame at a time and reports why a run ended. Sources can end a step early;
 * otherwise the first stop check that holds decides the outcome. The signal handler only records a
 * number, which the step polls after the world's frame.
 */
#include "app/frame_driver.hpp"

#include <csignal>
#include <cstdio>

#include "app/common.hpp"

namespace app {

namespace {
volatile std::sig_atomic_t g_signal = 0;
extern "C" void on_stop_signal(int sig) {
  if (g_signal == 0) g_signal = sig;
}
}  // namespace

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int stop_signal() { return g_signal; }

void reraise_stop_signal() {
  const int sig = g_signal;
  if (sig == 0) return;
  // Death by a signal skips the stdio flush of a normal exit.
  std::fflush(nullptr);
  // With the handler still installed, raise would only call it again and return.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

FrameDriver::Outcome FrameDriver::step(double real_dt) {
  if (frames_ > 0) world_.begin_frame(real_dt);
  ++frames_;
  for (InputSource* s : sources_) {
    const InputSource::Verdict v = s->before_frame(world_);
    if (v == InputSource::Verdict::Fail) {
      failed_ = s;
      return Outcome::Failed;
    }
    if (v == InputSource::Verdict::Stop) return Outcome::Stopped;
  }
  world_.run_frame();
  for (InputSource* s : sources_) {
    const InputSource::Verdict v = s->after_frame(world_);
    if (v == InputSource::Verdict::Fail) {
      failed_ = s;
      return Outcome::Failed;
    }
    if (v == InputSource::Verdict::Stop) return Outcome::Stopped;
  }
  if (world_.quit_requested()) return Outcome::Quit;
  if (trace_ && trace_->failed()) return Outcome::TraceFailed;
  if (stop_signal() != 0) return Outcome::Interrupted;
  // The tolerance absorbs rounding in summed frame times: with a limit of 1, a clock at
  // 0.9999999999 stops now, not a frame later.
  if (limits_.seconds && world_.clock().real_time() + 1e-9 >= *limits_.seconds) return Outcome::TimeUp;
  if (limits_.stop_when_done) {
    // Without sources this stays true, so the first frame ends the run as Done.
    bool all = true;
    for (const InputSource* s : sources_) all = all && s->done();
    if (all) return Outcome::Done;
  }
  return Outcome::Running;
}

FrameDriver::Outcome FrameDriver::run(double dt) {
  for (;;) {
    const Outcome o = step(dt);
    if (o != Outcome::Running) return o;
  }
}

}  // namespace app
