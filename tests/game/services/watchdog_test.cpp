// The main thread's watchdog: a frame that takes longer than the stall time is seen
// while it lasts (with the main thread's stack) and logged and traced once it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/base/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/sdk/services.hpp"
#include "tests/support/trace_capture.hpp"

// Not in an anonymous namespace: its name must reach the stack walker.
class WatchdogSleeper : public eng::Behaviour {
  ENG_SCRIPT_CLASS(WatchdogSleeper)
 public:
  double sleep_seconds = 0;
  void on_update() override;
};

__attribute__((noinline)) void WatchdogSleeper::on_update() {
  if (sleep_seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep_seconds));
  sleep_seconds = 0;
}

ENG_SCRIPT(WatchdogSleeper) {}

TEST(Watchdog, AStalledFrameIsLoggedAndTracedWithWhatItWasDoing) {
  eng::World w;
  test_support::TraceCapture cap;
  w.set_trace(&cap.writer);
  eng::set_log_to_stderr(false);
  auto& svc = w.module<eng::sdk::Services>();
  svc.config.watchdog.stall_seconds = 0.2;
  svc.start_watchdog();
  auto& o = w.create_object("Sleeper");
  auto b = eng::ScriptRegistry::instance().find("WatchdogSleeper")->create();
  auto& sleeper = static_cast<WatchdogSleeper&>(*b);
  o.attach(std::move(b));
  for (int i = 0; i < 5; ++i) {
    w.begin_frame(1.0 / 60);
    w.run_frame();
  }
  EXPECT_TRUE(cap.events("stall").empty());  // quick frames: nothing
  sleeper.sleep_seconds = 0.6;
  w.begin_frame(1.0 / 60);
  w.run_frame();  // the stall, seen by the watchdog while it lasts
  auto stalls = cap.events("stall");
  ASSERT_EQ(stalls.size(), 1u);
  EXPECT_EQ(stalls[0]["frame"], 6);  // frames 1 to 5 ran before it
  EXPECT_FALSE(stalls[0]["stack"].get<std::string>().empty()) << stalls[0]["stack"];
  // What the frame was doing: the script's update, inside the world's frame.
  EXPECT_NE(stalls[0]["stack"].get<std::string>().find("WatchdogSleeper::on_update"), std::string::npos)
      << stalls[0]["stack"];
  auto logs = cap.events("log");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["level"], "error");
  EXPECT_EQ(logs[0]["msg"].get<std::string>().rfind("The main thread did not finish frame 6 for more than 0.2 s", 0),
            0u);
  w.begin_frame(1.0 / 60);
  w.run_frame();
  EXPECT_EQ(cap.events("stall").size(), 1u);  // once per stall
  eng::set_log_to_stderr(true);
}
