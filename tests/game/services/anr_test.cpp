// The ANR watchdog start: the build's alias against the accepted list, on a desktop
// and on a simulated Android, a missing StoreData, and the older starter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/log.hpp"
#include "engine/content/resources.hpp"
#include "engine/core/world.hpp"
#include "engine/sdk/services.hpp"
#include "game/services/ANRHandler.hpp"
#include "tests/support/trace_capture.hpp"

namespace fs = std::filesystem;

namespace {

struct Build {
  fs::path dir;
  eng::World w;
  test_support::TraceCapture cap;

  // A content directory with the given StoreData alias (none: no StoreData at all).
  Build(const char* alias, const char* platform) {
    char tmpl[] = "/tmp/expecting-anr-XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(dir / "resources");
    std::ofstream(dir / "resources" / "ANRSettings.json")
        << R"({"type": "ANRSettings", "keystores": ["rel", "up", "", "beta", "qa", "rel"], "pluginClass": "com.x.Dog"})";
    if (alias)
      std::ofstream(dir / "resources" / "StoreData.json")
          << R"({"type": "StoreData", "keystoreAlias": ")" << alias << "\"}";
    w.set_trace(&cap.writer);
    w.app().platform = platform;
    w.module<eng::Resources>().set_dir(dir);
    w.module<eng::sdk::Services>().config.android.classes = {"com.x.Dog", "ANRSupervisor"};
    eng::set_log_to_stderr(false);
  }
  ~Build() {
    eng::set_log_to_stderr(true);
    fs::remove_all(dir);
  }
  // What the start did: log lines and Android calls, in order.
  std::vector<std::string> story() {
    std::vector<std::string> out;
    for (auto& e : cap.all()) {
      if (e["e"] == "log") out.push_back(e["msg"]);
      if (e["e"] == "android" && e["op"] == "call")
        out.push_back(e["class"].get<std::string>() + "." + e["method"].get<std::string>());
    }
    return out;
  }
};

}  // namespace

TEST(AnrWatchdog, StartsOnlyForAnAcceptedAliasAndOnlyOnAndroid) {
  using V = std::vector<std::string>;
  struct Case {
    const char* alias;
    const char* platform;
    V story;
  } cases[] = {
      {"beta", "android", {"com.x.Dog.create", "com.x.Dog.start", "STORE MATCHED = beta"}},
      {"beta", "desktop", {"STORE MATCHED = beta"}},
      // The list is walked to its end: an alias listed twice matches twice.
      {"rel", "desktop", {"STORE MATCHED = rel", "STORE MATCHED = rel"}},
      {"Beta", "android", {}},  // letter case counts
      {"", "android", {}},      // an empty alias matches nothing, not even an unset slot
      {"other", "android", {}},
      {nullptr, "android", {"'storeData' not found, ANR-Threads will not be analysed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alias ? c.alias : "(none)") + " on " + c.platform);
    Build b(c.alias, c.platform);
    ANRHandler h;
    h.AnalyseANRThreads();
    EXPECT_EQ(b.story(), c.story);
    EXPECT_EQ(h.pluginClass.has_value(), c.story.size() == 3);
  }
}

TEST(AnrWatchdog, TheOlderStarterStartsBothClassesOnAndroid) {
  Build b("rel", "android");
  b.w.module<eng::sdk::Services>().config.android.failing_calls = {"ANRSupervisor.stop"};
  auto& o = b.w.create_object("Anr");
  auto s = eng::ScriptRegistry::instance().find("ANR_Handler_Code")->create();
  auto& starter = static_cast<ANR_Handler_Code&>(*s);
  o.attach(std::move(s));
  b.w.begin_frame(1.0 / 60);
  b.w.run_frame();
  EXPECT_TRUE(starter.isANRSupervisorInitilized);
  EXPECT_EQ(b.story(), (std::vector<std::string>{"com.x.Dog.create", "com.x.Dog.start", "ANRSupervisor.create",
                                                 "ANRSupervisor.start"}));
  starter.ANRSupervisorObservation(7);  // any other state: nothing
  EXPECT_EQ(b.story().size(), 4u);
  // A call that raises stops that operation with a logged error; the game goes on.
  eng::OpArg one{eng::ArgKind::Int, 1};
  b.w.call_op(starter, *eng::ScriptRegistry::instance().find("ANR_Handler_Code")->find_op("ANRSupervisorObservation"),
              one);
  EXPECT_EQ(b.cap.events("error").size(), 1u);
}

TEST(AnrWatchdog, TheOlderStarterDoesNothingOnADesktop) {
  Build b("rel", "desktop");
  auto& o = b.w.create_object("Anr");
  auto s = eng::ScriptRegistry::instance().find("ANR_Handler_Code")->create();
  auto& starter = static_cast<ANR_Handler_Code&>(*s);
  o.attach(std::move(s));
  b.w.begin_frame(1.0 / 60);
  b.w.run_frame();
  EXPECT_FALSE(starter.isANRSupervisorInitilized);
  EXPECT_TRUE(b.story().empty());
}
