// The scene decorations: rates per second or per frame, what a stopped game clock
// stops, the horn's layering, the showroom camera's idle turn and the sliding panel.
#include "game/level/Decorations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/touch.hpp"
#include "engine/ui/widgets.hpp"
#include "tests/support/ad_manager.hpp"
#include "tests/support/trace_capture.hpp"

using test_support::attach_script;

namespace {
void frames(eng::World& w, int n) {
  for (int i = 0; i < n; ++i) {
    w.begin_frame(1.0 / 60);
    w.run_frame();
  }
}
}  // namespace

TEST(Decorations, TheStoppedClockStopsAllButTheWheel) {
  eng::World w;
  auto& target = w.create_object("Target");
  auto& orbiter = w.create_object("Orbiter");
  orbiter.transform().set_position({10, 0, 0});
  attach_script<Rotate>(orbiter).target = &target;
  auto& spinner = w.create_object("Spinner");
  attach_script<Rotates>(spinner);
  auto& wheel = w.create_object("Wheel");
  attach_script<tyrerotate>(wheel);
  frames(w, 1);
  glm::vec3 o0 = orbiter.transform().position();
  float s0 = spinner.transform().euler_angles().y;
  w.set_time_scale(0);
  frames(w, 30);
  EXPECT_NEAR(glm::distance(orbiter.transform().position(), o0), 0, 1e-4);
  EXPECT_NEAR(spinner.transform().euler_angles().y, s0, 1e-3);
  glm::vec3 forward = wheel.transform().forward();  // 5 degrees a frame about x, whatever the clock
  EXPECT_NEAR(std::acos(std::clamp(forward.z, -1.0f, 1.0f)) * 180 / 3.14159265f, 31 * 5, 0.5);  // 31 frames
  w.set_time_scale(1);
  frames(w, 60);  // one second: 140 degrees round the target, 100 degrees of spin
  glm::vec3 o1 = orbiter.transform().position();
  float turned = std::acos(glm::dot(glm::normalize(o0), glm::normalize(o1))) * 180 / 3.14159265f;
  EXPECT_NEAR(turned, 140, 1.5);
  EXPECT_NEAR(glm::distance(o1, glm::vec3(0)), 10, 1e-3);
}

TEST(Decorations, HornPressesLayer) {
  eng::World w;
  test_support::TraceCapture cap;
  w.set_trace(&cap.writer);
  auto& o = w.create_object("Horn");
  auto& src = o.add_component<eng::AudioSource>();
  auto& horn = attach_script<playhorn>(o);
  horn.impact = "Horn";
  horn.audio = &src;
  horn.playhorn1();
  horn.playhorn1();
  auto audio = cap.events("audio");
  ASSERT_EQ(audio.size(), 2u);
  for (auto& e : audio) {
    EXPECT_EQ(e["op"], "oneshot");
    EXPECT_EQ(e["clip"], "Horn");
  }
}

TEST(Decorations, APanelSlidesInAFixedFractionAFrame) {
  eng::World w;
  auto& panel = w.create_object("Panel");
  auto& rect = panel.add_component<eng::RectTransform>();
  rect.set_size_and_pos({400, 300}, {0, 50});
  auto& slide = attach_script<UI_SlideIn>(panel);
  slide.smooth = 0.5f;  // SmoothStep with 0.5 closes half the distance
  slide.OpenWindow();
  EXPECT_NEAR(rect.anchored_position().y, 50 - 720, 1e-3);
  frames(w, 1);
  EXPECT_NEAR(rect.anchored_position().y, 50 - 360, 1e-2);
  frames(w, 30);
  EXPECT_NEAR(rect.anchored_position().y, 50, 1e-2);
  slide.CloseWindow();
  frames(w, 40);
  EXPECT_NEAR(rect.anchored_position().y, 1.25 * 720, 1e-1);
}

// The showroom camera: one moving finger pulls the turning step toward the swipe
// (clamped to 2 pixels a frame) and narrows the view; a finger held still keeps both;
// no finger (or two) eases back to the idle turn and the full view.
TEST(Decorations, TheShowroomCameraFollowsOneMovingFinger) {
  struct Case {
    const char* what;
    int fingers;
    float dx;
    float want_x;  // the turning step after one frame from x = 1, fov 60
    bool narrows;
  } cases[] = {
      {"a swipe to the right", 1, 40, 1 + (2 * 5 - 1) * 0.05f, true},  // clamped to 2
      {"a small swipe left", 1, -1, 1 + (-5 - 1) * 0.05f, true},
      {"a finger held still", 1, 0, 1, false},
      {"no finger", 0, 0, 1 + (0.1f - 1) * 0.05f, false},
      {"two fingers", 2, 30, 1 + (0.1f - 1) * 0.05f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::World w;
    auto& car = w.create_object("Car");
    car.transform().set_position({0, 0, 0});
    auto& camo = w.create_object("Camera");
    camo.transform().set_position({0, 2, -8});
    auto& cam = camo.add_component<eng::Camera>();
    auto& move = attach_script<CameraMove2>(camo);
    move.vehicleRoot = &car;
    frames(w, 1);  // started
    move.x = 1;
    cam.fov = 60;
    const glm::vec3 before = camo.transform().position();
    auto& t = w.module<eng::Touches>();
    t.count = c.fingers;
    t.delta = {c.dx, 0};
    frames(w, 1);
    EXPECT_NEAR(move.x, c.want_x, 1e-4);
    EXPECT_EQ(cam.fov < 60 - 1e-4f, c.narrows);
    // Round the car by x degrees, at the same distance.
    const glm::vec3 after = camo.transform().position();
    EXPECT_NEAR(glm::length(after), glm::length(before), 1e-3);
    const float turned = std::acos(std::clamp(glm::dot(glm::normalize(before), glm::normalize(after)), -1.0f, 1.0f));
    EXPECT_NEAR(turned * 180 / 3.14159265f, std::abs(move.x), 0.05);
  }
}

// A stopped clock stops the texture scroll too.
TEST(Decorations, TheStoppedClockStopsTheTextureScroll) {
  eng::World w;
  auto& o = w.create_object("Ticker");
  o.add_component<eng::RectTransform>();
  auto& img = o.add_component<eng::RawImage>();
  auto& scroll = attach_script<Animationtexture>(o);
  frames(w, 60);
  const float moved = img.uv_rect.x;
  EXPECT_NEAR(moved, -0.5f * 59 / 60, 0.02);  // frame 0 has no frame time
  w.set_time_scale(0);
  frames(w, 60);
  EXPECT_EQ(img.uv_rect.x, moved);
  EXPECT_EQ(scroll.uvOffset.x, moved);
}
