#pragma once
// A watchdog for the main thread: a thread of its own notices when the main thread
// has not finished a frame for `stall_seconds`, says so on standard error at once with
// the main thread's stack at that moment (what the frame was doing), and, once the
// frame has finished, the main thread logs the stall and traces it ("stall").
//
// The frame's heartbeat costs one clock read and two atomic stores.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace eng::sdk {

class Watchdog {
 public:
  explicit Watchdog(double stall_seconds);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // From the main thread once a frame: the frame is done. Reports a stall that ended.
  void beat(long frame);

 private:
  void watch();
  double stall_seconds_;
  std::atomic<std::int64_t> last_beat_ns_;
  std::atomic<long> frame_{0};
  std::atomic<bool> stalled_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::string stack_;  // guarded by mu_: the main thread's stack when the stall was seen
  long stalled_frame_ = 0;
  std::thread thread_;
};

}  // namespace eng::sdk
