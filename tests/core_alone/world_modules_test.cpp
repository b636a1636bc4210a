// The world's modules and the phases of its frame, in a program linked with the
// core layer alone: a world runs its frames, delayed calls and scripts with no
// physics, preference or content library present.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

using namespace eng;

namespace {

std::vector<std::string>& record() {
  static std::vector<std::string> r;
  return r;
}

// Takes part in every phase.
struct Every : WorldModule {
  explicit Every(World& w) : world(w) {}
  World& world;
  void on_frame_begin() override { record().push_back("begin " + std::to_string(world.clock().frame())); }
  void on_physics_step(double dt) override { record().push_back("physics " + std::to_string(dt)); }
  void on_delayed_calls() override { record().push_back("delayed"); }
  void on_frame_end() override { record().push_back("end"); }
  void on_save_point() override { record().push_back("save"); }
};

// Only at the end of a frame; made after Every, so called after it.
struct EndOnly : WorldModule {
  void on_frame_end() override { record().push_back("end only"); }
};

// Declares no hook: the world never calls it.
struct Passive : WorldModule {
  int value = 7;
};

// Makes a Late module from its delayed-call hook, once.
struct Late : WorldModule {
  void on_delayed_calls() override { record().push_back("late delayed"); }
};
struct Maker : WorldModule {
  explicit Maker(World& w) : world(w) {}
  World& world;
  void on_delayed_calls() override {
    if (!world.find_module<Late>()) world.module<Late>();
  }
};

class Stepper : public Behaviour {
  ENG_SCRIPT_CLASS(Stepper)
 public:
  void on_update() override { record().push_back("update"); }
  void on_late_update() override { record().push_back("late update"); }
  void Ping() { record().push_back("ping"); }
};
ENG_SCRIPT(Stepper) { s.op("Ping", &Stepper::Ping); }

class WorldModules : public ::testing::Test {
 protected:
  void SetUp() override { record().clear(); }
  World w;
};

TEST_F(WorldModules, PhasesRunInFrameOrderAndOnlyForTheHooksAModuleDeclares) {
  static_assert(WorldModule::phases_of<Passive>() == 0);
  static_assert(WorldModule::phases_of<EndOnly>() == WorldModule::bit(FramePhase::FrameEnd));
  static_assert(WorldModule::phases_of<Every>() == 0b11111);

  w.module<Every>();
  w.module<EndOnly>();
  w.module<Passive>();
  GameObject& o = w.create_object("O");
  auto made = ScriptRegistry::instance().find("Stepper")->create();
  Stepper& s = static_cast<Stepper&>(*made);
  o.attach(std::move(made));
  w.invoke(s, "Ping", 0);

  w.run_frame();  // frame 0: no begin
  EXPECT_EQ(record(), (std::vector<std::string>{"physics 0.000000", "update", "ping", "delayed", "late update", "end",
                                                "end only"}));
  record().clear();
  w.begin_frame(0.25);
  w.run_frame();
  EXPECT_EQ(record(), (std::vector<std::string>{"begin 1", "physics 0.250000", "update", "delayed", "late update",
                                                "end", "end only"}));

  // Pausing and quitting are save points; resuming is not.
  record().clear();
  w.app_pause(true);
  w.app_pause(false);
  w.quit();
  w.quit();  // once only
  EXPECT_EQ(record(), (std::vector<std::string>{"save", "save"}));
}

TEST_F(WorldModules, OneModulePerClassFoundWithoutBeingMade) {
  EXPECT_EQ(w.find_module<Passive>(), nullptr);
  Passive& p = w.module<Passive>();
  p.value = 9;
  EXPECT_EQ(&w.module<Passive>(), &p);
  EXPECT_EQ(w.find_module<Passive>(), &p);
  EXPECT_EQ(w.find_module<EndOnly>(), nullptr);
  // Another world has its own.
  World other;
  EXPECT_EQ(other.find_module<Passive>(), nullptr);
  EXPECT_EQ(other.module<Passive>().value, 7);
}

TEST_F(WorldModules, AModuleMadeInAPhaseJoinsItThatFrame) {
  w.module<Maker>();
  w.run_frame();
  EXPECT_EQ(record(), (std::vector<std::string>{"late delayed"}));
  w.run_frame();
  EXPECT_EQ(record(), (std::vector<std::string>{"late delayed", "late delayed"}));
}

}  // namespace
