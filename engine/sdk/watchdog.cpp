/*
 * A second thread polls the age of the main thread's last heartbeat and, when it is too old,
 * signals that thread, whose handler captures its own stack. The watcher stores the text under mu_
 * and then sets stalled_; the next beat() copies the details, clears the flag and logs. While the
 * flag is set the watcher stays quiet, so one long stall gives one report. The handler can reach
 * only globals, so the frames, depth and target thread are shared by the whole process.
 */
#include "engine/sdk/watchdog.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <fmt/format.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"

namespace eng::sdk {

namespace {

// The main thread's stack, taken by a signal handler on that thread.
constexpr int kMaxFrames = 48;
void* g_frames[kMaxFrames];
// -1 means no capture has arrived yet. The release store comes after the frames are written, so a
// reader that acquires another value also sees them.
std::atomic<int> g_depth{-1};
pthread_t g_main;

void capture_stack(int) { g_depth.store(backtrace(g_frames, kMaxFrames), std::memory_order_release); }

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// "a < b < c": the innermost function first, demangled, without the watchdog's own.
std::string describe(void* const* frames, int n) {
  char** names = backtrace_symbols(frames, n);
  std::string out;
  int shown = 0;
  for (int i = 0; names && i < n && shown < 8; ++i) {
    std::string line = names[i];
    // The mangled name lies between the bracket and the plus: "app(_Z3runv+0x1f)" gives "_Z3runv",
    // shown as "run()".
    size_t open = line.find('('), plus = line.find('+', open);
    std::string fn =
        open != std::string::npos && plus != std::string::npos ? line.substr(open + 1, plus - open - 1) : "";
    if (fn.empty()) continue;
    int status = 0;
    char* d = abi::__cxa_demangle(fn.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : fn;
    std::free(d);
    if (name.find("capture_stack") != std::string::npos || name.find("__restore_rt") != std::string::npos) continue;
    if (name.size() > 120) name = name.substr(0, 117) + "...";
    out += (shown++ ? " < " : "") + name;
  }
  std::free(names);
  return out.empty() ? "(no symbols)" : out;
}

}  // namespace

// Must be constructed on the thread to be watched, since pthread_self() picks the signal's target.
// The watcher starts last, because SIGUSR2 with no handler installed would end the process.
Watchdog::Watchdog(double stall_seconds) : stall_seconds_(stall_seconds), last_beat_ns_(now_ns()) {
  g_main = pthread_self();
  void* warm[1];
  backtrace(warm, 1);  // loads what backtrace needs now, not inside the signal handler
  struct sigaction sa {};
  sa.sa_handler = capture_stack;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR2, &sa, nullptr);
  thread_ = std::thread([this] { watch(); });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void Watchdog::beat(long frame) {
  // Stored before stalled_ is cleared, so the watcher cannot judge the same stall again by the old
  // time.
  last_beat_ns_.store(now_ns(), std::memory_order_release);
  frame_.store(frame, std::memory_order_relaxed);
  if (!stalled_.load(std::memory_order_acquire)) return;
  std::string stack;
  long stalled_frame;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stack = stack_;
    stalled_frame = stalled_frame_;
    stalled_.store(false, std::memory_order_release);
  }
  // The stored number is the last finished frame: after beat(41) the stalled frame is 42.
  std::string msg = fmt::format("The main thread did not finish frame {} for more than {} s; it was in: {}",
                                stalled_frame + 1, stall_seconds_, stack);
  log_fault(msg);
  if (World* w = World::current(); w && w->trace())
    w->trace()->begin("stall").integer("frame", stalled_frame + 1).str("stack", stack).end();
}

void Watchdog::watch() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    cv_.wait_for(lock, std::chrono::milliseconds(50));
    if (stop_ || stalled_.load(std::memory_order_acquire)) continue;
    double idle = static_cast<double>(now_ns() - last_beat_ns_.load(std::memory_order_acquire)) * 1e-9;
    if (idle < stall_seconds_) continue;
    g_depth.store(-1, std::memory_order_relaxed);
    pthread_kill(g_main, SIGUSR2);
    // Waits about 100 ms at most (20 times 5 ms) for the handler, releasing mu_ during each wait.
    for (int i = 0; i < 20 && g_depth.load(std::memory_order_acquire) < 0; ++i)
      cv_.wait_for(lock, std::chrono::milliseconds(5));
    int depth = g_depth.load(std::memory_order_acquire);
    stack_ = depth > 0 ? describe(g_frames, depth) : "(the stack could not be taken)";
    stalled_frame_ = frame_.load(std::memory_order_relaxed);
    std::fprintf(stderr, "watchdog: the main thread has not finished frame %ld for %.1f s; it is in: %s\n",
                 stalled_frame_ + 1, idle, stack_.c_str());
    stalled_.store(true, std::memory_order_release);
  }
}

}  // namespace eng::sdk
