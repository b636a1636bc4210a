// The free-drive scene's scripts on the real scene: the chosen vehicle on the chosen
// course, checkpoints that count once, the finish's celebration, its score and what
// it writes under "Unlock", the on-screen pedals and a gate passed for real.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/base/log.hpp"
#include "engine/content/library.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/level/FreeDrive.hpp"
#include "tests/support/ad_manager.hpp"
#include "tests/support/trace_capture.hpp"

namespace {

struct Drive {
  eng::World w;
  test_support::TraceCapture cap;
  std::unique_ptr<eng::ContentLibrary> lib;

  Drive(int course, int car, int levels, int unlock) {
    eng::set_log_to_stderr(false);
    std::vector<std::string> faults;
    lib = eng::ContentLibrary::open(EXPECTING_CONTENT_DIR, faults);
    w.set_scene_source(lib.get());
    w.set_trace(&cap.writer);
    test_support::quiet_ads(w);
    eng::prefs::set_int("SelectedLevels", course);
    eng::prefs::set_int("SelectedCar", car);
    eng::prefs::set_int("Levels", levels);
    eng::prefs::set_int("Unlock", unlock);
    lib->build_keep_alive(w);
    std::string error;
    EXPECT_TRUE(w.load_scene_now("FreeDrive", &error)) << error;
    w.run_frame();
  }
  ~Drive() { eng::set_log_to_stderr(true); }
  void seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) {
      w.begin_frame(1.0 / 60);
      w.run_frame();
    }
  }
  eng::Collider& collider(const std::string& path) { return *w.find_path(path)->get_component<eng::Collider>(); }
  void touch(const std::string& rig, const std::string& zone) {
    w.deliver_trigger(collider(rig), collider(zone), true);
  }
};

}  // namespace

TEST(FreeDrive, TheChosenVehicleStartsOnTheChosenCourse) {
  Drive d(2, 3, 0, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.w.find_path("/Cars/Car" + std::to_string(i))->active_self(), i == 3);
  EXPECT_TRUE(d.w.find_path("/Courses/LongLoop")->active_self());
  EXPECT_FALSE(d.w.find_path("/Courses/Square")->active_self());
  glm::vec3 car = d.w.find_path("/Cars/Car3")->transform().position();
  glm::vec3 start = d.w.find_path("/Courses/LongLoop/Start")->transform().position();
  EXPECT_NEAR(car.x, start.x, 1e-3);
  EXPECT_NEAR(car.z, start.z, 1e-3);
}

TEST(FreeDrive, ACheckpointCountsOnceAndTheArrowMovesOn) {
  Drive d(0, 0, 0, 1);
  d.touch("/Cars/Car0", "/Courses/Square/CheckPoint0");
  d.seconds(0.1);
  EXPECT_EQ(d.w.find_path("/Courses/Square/CheckPoint0"), nullptr);
  EXPECT_EQ(d.cap.events("destroy").size(), 1u);
  auto audio = d.cap.events("audio");
  ASSERT_EQ(audio.size(), 1u);  // the coin sound, once
  EXPECT_EQ(audio[0]["obj"], "/Audio/Coins");
  EXPECT_EQ(d.w.find_with_tag("Dir")->parent()->name(), "CheckPoint1");
}

TEST(FreeDrive, TheFinishCelebratesFreezesAndScores) {
  struct Case {
    int levels, unlock, want_unlock;
  } cases[] = {{0, 3, 3}, {4, 3, 4}, {2, 6, 6}};  // a free-drive finish never lowers the progress
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    Drive d(1, 4, c.levels, c.unlock);
    d.touch("/Cars/Car4", "/Courses/Zigzag/Finish");
    EXPECT_TRUE(d.w.find_path("/Cars/Car4")->get_component<eng::RigidBody>()->is_kinematic());
    EXPECT_EQ(eng::prefs::get_int("Unlock"), c.want_unlock);
    d.seconds(3.9);
    EXPECT_FALSE(d.w.find_path("/Canvas/CompletePanel")->active_self());
    d.seconds(0.2);
    EXPECT_TRUE(d.w.find_path("/Canvas/CompletePanel")->active_self());
    EXPECT_EQ(d.w.clock().time_scale(), 0);
    EXPECT_EQ(eng::prefs::get_int("Secore"), 200);
    EXPECT_EQ(eng::global_volume(d.w), 0);
  }
}

TEST(FreeDrive, AGateIsOpenWhileSomethingIsInside) {
  Drive d(0, 0, 0, 1);
  auto& anim = *d.w.find_path("/Courses/Square/Gate0/Zone")->get_component<eng::Animator>();
  d.w.deliver_trigger(d.collider("/Cars/Car0"), d.collider("/Courses/Square/Gate0/Zone"), true);
  EXPECT_TRUE(anim.get_bool("IsOpen"));
  d.w.deliver_trigger(d.collider("/Cars/Car0"), d.collider("/Courses/Square/Gate0/Zone"), false);
  EXPECT_FALSE(anim.get_bool("IsOpen"));
}

// The on-screen pedals drive the car through the real physics: held GAS takes the
// car up the first straight of the square course and through its gate, which is open
// while the car is inside and shut again behind it; BRAKE stops it; a hidden canvas
// lets go of the car.
TEST(FreeDrive, ThePedalsDriveTheCarThroughAGateThatOpensAndShuts) {
  Drive d(0, 0, 0, 1);
  eng::GameObject& car = *d.w.find_path("/Cars/Car0");
  auto& ctl = *car.get_component<eng::CarController>();
  auto& gate = *d.w.find_path("/Courses/Square/Gate0/Zone")->get_component<eng::Animator>();
  auto* gas = d.w.find_path("/Canvas/RccCanvas/Accelerate")->get_component<eng::Button>();
  auto* brake = d.w.find_path("/Canvas/RccCanvas/Brake")->get_component<eng::Button>();
  const float z0 = car.transform().position().z;
  ASSERT_TRUE(gas->press());
  bool opened = false, shut_after = false;
  for (int i = 0; i < 60 * 20 && !shut_after; ++i) {
    d.seconds(1.0 / 60);
    opened = opened || gate.get_bool("IsOpen");
    shut_after = opened && !gate.get_bool("IsOpen");
  }
  EXPECT_TRUE(opened) << "the car went " << car.transform().position().z - z0 << " m";
  EXPECT_TRUE(shut_after);
  EXPECT_GT(car.transform().position().z, 0);           // past the gate at z = 0
  EXPECT_NEAR(car.transform().position().x, -80, 1.5);  // straight on: GAS does not steer
  gas->release();
  ASSERT_TRUE(brake->press());
  d.seconds(4);
  EXPECT_NEAR(ctl.forward_speed(), 0, 0.2);
  brake->release();
  d.seconds(0.1);
  EXPECT_EQ(ctl.screen_input().brake, 0);
  // Held while the canvas goes away: the car is let go, not driven on.
  gas->press();
  d.seconds(0.1);
  EXPECT_EQ(ctl.screen_input().throttle, 1);
  d.w.find_path("/Canvas/RccCanvas")->set_active(false);
  EXPECT_EQ(ctl.screen_input().throttle, 0);
}

// The left/right buttons steer only in the buttons mode of the settings.
TEST(FreeDrive, TheSteeringButtonsSteerInTheButtonsModeOnly) {
  for (int mode : {eng::vehicle::kTouchButtons, eng::vehicle::kSteeringWheel, eng::vehicle::kTilt}) {
    SCOPED_TRACE(mode);
    Drive d(0, 0, 0, 1);
    eng::vehicle::set_mobile_steering(mode, *d.w.find_path("/Canvas"));
    d.w.find_path("/Canvas/RccCanvas/SteerRight")->get_component<eng::Button>()->press();
    d.seconds(0.1);
    const auto& in = d.w.find_path("/Cars/Car0")->get_component<eng::CarController>()->screen_input();
    EXPECT_EQ(in.steer, mode == eng::vehicle::kTouchButtons ? 1 : 0);
  }
  eng::vehicle::reset_settings();
}

// A pedal held while its canvas went away never got its release: shown again, the
// canvas does not drive off with it until the pedal has been seen up.
TEST(FreeDrive, APedalHeldAcrossAHiddenCanvasDoesNotDriveOff) {
  Drive d(0, 0, 0, 1);
  eng::GameObject& canvas = *d.w.find_path("/Canvas/RccCanvas");
  auto* gas = d.w.find_path("/Canvas/RccCanvas/Accelerate")->get_component<eng::Button>();
  const auto& in = d.w.find_path("/Cars/Car0")->get_component<eng::CarController>()->screen_input();
  gas->press();
  canvas.set_active(false);
  EXPECT_FALSE(gas->release());  // the lift lands on a hidden button
  canvas.set_active(true);
  d.seconds(0.5);
  EXPECT_EQ(in.throttle, 0);
  gas->press();  // a fresh press drives
  d.seconds(0.1);
  EXPECT_EQ(in.throttle, 1);
}
