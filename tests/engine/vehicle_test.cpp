// The vehicle package as the game meets it, on a flat test ground (fixtures/drive):
// the car drives, steers, stays under its top speed, ignores input while its
// controller is off and stands still while held; the chase camera follows without
// entering the car; the built-in driver reaches a zone along the roads, the same way
// every run; road routes, the steering setting and the path mover.
#include "engine/vehicle/vehicle.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/content/library.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/vehicle/driver.hpp"
#include "tests/support/trace_capture.hpp"

using namespace eng;
namespace fs = std::filesystem;

namespace {

const fs::path kDrive = fs::path(__FILE__).parent_path() / "fixtures" / "drive";

struct DriveWorld {
  std::unique_ptr<ContentLibrary> lib;
  World w;
  test_support::TraceCapture cap;
  GameObject* car_obj = nullptr;
  CarController* car = nullptr;

  DriveWorld() {
    std::vector<std::string> faults;
    lib = ContentLibrary::open(kDrive, faults);
    EXPECT_TRUE(faults.empty()) << faults[0];
    w.set_trace(&cap.writer);
    w.set_scene_source(lib.get());
    std::string err;
    EXPECT_TRUE(w.load_scene_now("Drive", &err)) << err;
    car_obj = w.find_path("/Player/Car");
    car = car_obj->get_component<CarController>();
    frame();
  }
  void frame() {
    w.begin_frame(1.0 / 60);
    w.run_frame();
  }
  void run(double seconds) {
    for (long n = std::lround(seconds * 60); n > 0; --n) frame();
  }
  glm::vec3 pos() const { return car_obj->transform().position(); }
  bool touching_zone() {
    auto* zc = w.find_path("/Zone")->get_component<Collider>();
    return w.physics().touching(*car_obj->get_component<Collider>(), *zc);
  }
};

}  // namespace

TEST(Car, DrivesSteersAndKeepsToItsTopSpeed) {
  DriveWorld d;
  ASSERT_TRUE(d.car->rigged());
  d.run(1);  // settles on its wheels
  EXPECT_EQ(d.car->wheels_on_ground(), 4);
  const glm::vec3 rest = d.pos();
  EXPECT_NEAR(rest.x, 0, 0.01);
  EXPECT_NEAR(rest.z, 0, 0.05);
  EXPECT_GT(rest.y, 0.05);  // floats on its suspension, the body clear of the road

  d.car->set_input({1, 0, 0});
  d.run(3);
  EXPECT_GT(d.pos().z, 4);  // forward is +z
  EXPECT_NEAR(d.pos().x, 0, 0.05);

  d.run(20);  // far longer than it takes to reach the top speed
  EXPECT_LE(d.car->forward_speed(), d.car->max_speed + 0.2f);
  EXPECT_GT(d.car->forward_speed(), d.car->max_speed * 0.9f);
  // Fast, the wheels turn less than at a standstill.
  EXPECT_LT(d.car->steer_limit_degrees(), d.car->max_steer * 0.5f);

  // Steering right turns toward +x; the car stays upright.
  const glm::vec3 before = d.pos();
  d.car->set_input({0.3f, 1, 0});
  d.run(2);
  EXPECT_GT(d.pos().x - before.x, 2);
  EXPECT_NEAR(d.car_obj->transform().up().y, 1, 1e-3);

  // Braking stops it.
  d.car->set_input({0, 0, 1});
  d.run(4);
  EXPECT_LT(std::abs(d.car->forward_speed()), 0.1f);

  // Reverse from a standstill goes backwards, slower than forwards.
  d.car->set_input({-1, 0, 0});
  d.run(8);
  EXPECT_LT(d.car->forward_speed(), -1);
  EXPECT_GE(d.car->forward_speed(), -d.car->max_speed / 3 - 0.2f);
}

TEST(Car, ControllerOffIgnoresInputAndHoldingStopsIt) {
  DriveWorld d;
  d.run(1);
  d.cap.mark();
  d.car->set_enabled(false);
  auto ev = d.cap.events("car");
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0]["obj"], "/Player/Car");
  EXPECT_EQ(ev[0]["controller"], false);

  const glm::vec3 a = d.pos();
  d.car->set_input({1, 1, 0});
  d.run(2);
  EXPECT_LT(glm::length(d.pos() - a), 0.05f);

  // On again: it drives. Held (kinematic): it stops at once and stays, whatever
  // the controller is given; released: it drives on from rest.
  d.car->set_enabled(true);
  d.run(2);
  EXPECT_GT(glm::length(d.pos() - a), 1);
  auto* rb = d.car_obj->get_component<RigidBody>();
  rb->set_kinematic(true);
  const glm::vec3 held = d.pos();
  d.run(2);
  EXPECT_EQ(d.pos(), held);
  EXPECT_TRUE(d.car->held());
  rb->set_kinematic(false);
  d.run(2);
  EXPECT_GT(glm::length(d.pos() - held), 1);
  EXPECT_EQ(d.car->wheels_on_ground(), 4);

  // Deactivated and back: the wheels come back with the body.
  d.car_obj->set_active(false);
  EXPECT_FALSE(d.car->rigged());
  d.run(0.5);
  d.car_obj->set_active(true);
  EXPECT_TRUE(d.car->rigged());
  d.car->set_input({1, 0, 0});
  const glm::vec3 back = d.pos();
  d.run(2);
  EXPECT_GT(glm::length(d.pos() - back), 1);
}

TEST(ChaseCamera, FollowsBehindWithoutEnteringTheCarAndIsTraced) {
  DriveWorld d;
  GameObject& cam_obj = *d.w.find_path("/Player/ChaseCamera");
  auto* cam = cam_obj.get_component<ChaseCamera>();
  ASSERT_EQ(cam->target(), d.car_obj);
  d.run(0.5);
  // Snapped behind the car (facing +z) at its distance and height.
  glm::vec3 c = cam_obj.transform().position();
  EXPECT_NEAR(c.z - d.pos().z, -cam->distance, 0.2);
  EXPECT_NEAR(c.y - d.pos().y, cam->height, 0.2);

  // A hard turn at speed: the smoothed camera never comes inside the car's reach.
  d.car->set_input({1, 0, 0});
  d.run(4);
  d.car->set_input({1, 1, 0});
  float closest = 1e9f;
  for (int i = 0; i < 240; ++i) {
    d.frame();
    const glm::vec3 p = cam_obj.transform().position(), q = d.pos();
    closest = std::min(closest, glm::length(glm::vec2(p.x - q.x, p.z - q.z)));
    // It looks at the car.
    const glm::vec3 to_car = glm::normalize(q - p);
    EXPECT_GT(glm::dot(cam_obj.transform().forward(), to_car), 0.8f);
  }
  EXPECT_GE(closest, cam->distance * 0.6f - 1e-3f);

  d.cap.mark();
  cam->set_target(nullptr);
  const glm::vec3 parked = cam_obj.transform().position();
  d.run(1);
  EXPECT_EQ(cam_obj.transform().position(), parked);  // no target: stays
  cam->set_target(d.car_obj);
  auto ev = d.cap.events("car");
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0]["camera_target"], "");
  EXPECT_EQ(ev[1]["camera_target"], "/Player/Car");
  EXPECT_EQ(ev[1]["obj"], "/Player/ChaseCamera");
}

TEST(RouteDriver, ReachesTheZoneAlongTheRoadsTheSameWayEveryRun) {
  auto drive = [](std::vector<glm::vec3>& trail) {
    DriveWorld d;
    vehicle::RouteDriver driver;
    driver.plan(*d.car, d.w.find_path("/Zone")->transform().position(), vehicle::road_graph(d.w));
    // Through the nodes of the road, not the side road; the node behind the car is skipped.
    const auto& r = driver.route();
    EXPECT_EQ(r.size(), 5u);
    long frames = 0;
    for (; frames < 120 * 60 && !d.touching_zone(); ++frames) {
      driver.steer(*d.car, 1.0f / 60);
      d.frame();
      if (frames % 30 == 0) trail.push_back(d.pos());
      // On the road: never far west of it (the side road) or beyond the corner.
      EXPECT_GT(d.pos().x, -6);
      EXPECT_LT(d.pos().z, 84);
    }
    driver.stop(*d.car);
    return frames;
  };
  std::vector<glm::vec3> a, b;
  const long fa = drive(a);
  EXPECT_LT(fa, 40 * 60) << "the 110 m of road take well under 40 s";
  const long fb = drive(b);
  EXPECT_EQ(fa, fb);
  EXPECT_EQ(a, b);  // bit for bit
}

TEST(RouteDriver, TurnsRoundToAGoalBehindTheCar) {
  DriveWorld d;
  vehicle::RouteDriver driver;
  d.w.find_path("/Zone")->transform().set_position({0, 1, -30});
  d.frame();
  driver.plan(*d.car, {0, 1, -30}, nullptr);
  long frames = 0;
  for (; frames < 60 * 60 && !d.touching_zone(); ++frames) {
    driver.steer(*d.car, 1.0f / 60);
    d.frame();
  }
  EXPECT_LT(frames, 30 * 60);
}

TEST(RoadGraph, ShortestRoutesNearestNodesAndBadEdges) {
  RoadGraph g;
  g.nodes = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {50, 0, 50}};
  for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}) EXPECT_TRUE(g.add_edge(a, b));
  EXPECT_FALSE(g.add_edge(0, 9));
  EXPECT_FALSE(g.add_edge(-1, 0));
  EXPECT_EQ(g.route(0, 2), (std::vector<int>{0, 2}));     // the diagonal is shorter
  EXPECT_EQ(g.route(1, 3), (std::vector<int>{1, 0, 3}));  // equal lengths: through the lower index
  EXPECT_EQ(g.route(2, 2), (std::vector<int>{2}));
  EXPECT_TRUE(g.route(0, 4).empty());  // not connected
  EXPECT_TRUE(g.route(0, 7).empty());
  EXPECT_EQ(g.nearest({9, 5, 1}), 1);  // on the ground plane: height does not count
  EXPECT_EQ(g.nearest({5, 0, 5}), 0);  // equally near to all four: the lowest index
  EXPECT_EQ(RoadGraph().nearest({0, 0, 0}), -1);
}

TEST(VehicleSettings, SteeringModeIsKeptAndTracedAndBadModesAreRefused) {
  World w;
  test_support::TraceCapture cap;
  w.set_trace(&cap.writer);
  GameObject& menu = w.create_object("Menu");
  vehicle::reset_settings();
  EXPECT_EQ(vehicle::mobile_steering(), vehicle::kTouchButtons);
  EXPECT_TRUE(vehicle::set_mobile_steering(vehicle::kSteeringWheel, menu));
  EXPECT_FALSE(vehicle::set_mobile_steering(4, menu));
  EXPECT_FALSE(vehicle::set_mobile_steering(-1, menu));
  EXPECT_EQ(vehicle::mobile_steering(), vehicle::kSteeringWheel);
  {
    World next;  // a later scene's world sees the same setting
    EXPECT_EQ(vehicle::mobile_steering(), vehicle::kSteeringWheel);
  }
  auto ev = cap.events("car");
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0]["steering"], 2);
  EXPECT_EQ(ev[0]["obj"], "/Menu");
  vehicle::reset_settings();
}

TEST(PathMover, WalksItsPointsPausesResumesAndStopsAtTheEnd) {
  World w;
  GameObject& nurse = w.create_object("Nurse");
  auto& m = nurse.add_component<PathMover>();
  m.points = {{0, 0, 3}, {4, 0, 3}};
  m.speed = 2;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      w.begin_frame(1.0 / 60);
      w.run_frame();
    }
  };
  m.set_enabled(false);
  frames(60);
  EXPECT_EQ(nurse.transform().position(), glm::vec3(0));  // off: stays
  m.set_enabled(true);
  frames(60);  // 2 m of the 3 to the first point
  EXPECT_NEAR(nurse.transform().position().z, 2, 1e-3);
  EXPECT_NEAR(nurse.transform().forward().z, 1, 1e-3);  // faces the way it goes

  m.pause();
  frames(120);
  EXPECT_NEAR(nurse.transform().position().z, 2, 1e-3);
  m.resume();
  frames(60);  // 1 m to the corner, then 1 m east
  EXPECT_NEAR(nurse.transform().position().x, 1, 1e-3);
  EXPECT_NEAR(nurse.transform().forward().x, 1, 1e-3);

  m.pause(0.5f);  // walks on by itself after half a second of game time
  frames(30);
  EXPECT_NEAR(nurse.transform().position().x, 1, 1e-3);
  frames(30);
  EXPECT_GT(nurse.transform().position().x, 1.5f);

  w.set_time_scale(0);  // the game paused: so is the walk
  const glm::vec3 still = nurse.transform().position();
  frames(60);
  EXPECT_EQ(nurse.transform().position(), still);
  w.set_time_scale(1);

  frames(600);
  EXPECT_TRUE(m.finished());
  EXPECT_EQ(m.next_point(), 2u);
  EXPECT_NEAR(nurse.transform().position().x, 4, 1e-5);
  EXPECT_NEAR(nurse.transform().position().z, 3, 1e-5);

  // Looping: round and round; points on one spot do not hang the frame.
  m.loop = true;
  m.restart();
  frames(600);
  EXPECT_FALSE(m.finished());
  m.points = {{1, 1, 1}, {1, 1, 1}};
  nurse.transform().set_position({1, 1, 1});
  frames(5);
  EXPECT_EQ(nurse.transform().position(), glm::vec3(1));
}

TEST(VehicleContent, FaultsNameTheLine) {
  const fs::path dir = fs::temp_directory_path() / ("vehicle_content_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["S"]})";
  std::ofstream(dir / "scenes" / "S.json")
      << "{\"scene\": \"S\", \"objects\": [\n"
         "  {\"name\": \"Car\", \"vehicle\": {\"max_steer\": 90}},\n"
         "  {\"name\": \"Cam\", \"chase_camera\": {\"target\": \"/Nope\"}},\n"
         "  {\"name\": \"Roads\", \"road_graph\": {\"nodes\": [[0, 0, 0], [1, 0]],\n"
         "     \"edges\": [[0, 3]]}},\n"
         "  {\"name\": \"Nurse\", \"path_mover\": {\"speed\": -1, \"pace\": 2}}\n"
         "]}\n";
  std::vector<std::string> faults = check_content(dir);
  const std::string f = (dir / "scenes" / "S.json").string();
  EXPECT_EQ(faults, (std::vector<std::string>{
                        f + ":2: \"max_steer\" of vehicle must be a number from 0 to 80, not 90",
                        f + ":2: vehicle on /Car needs a \"rigidbody\" on the same object",
                        f + ":3: no object at \"/Nope\"",
                        f + ":4: a point of road_graph.nodes must be [x, y, z] (three numbers)",
                        f + ":5: edge [0, 3] of road_graph names a node outside 0..0",
                        f + ":6: unknown member \"pace\" of path_mover; known: points, speed, enabled, loop, face",
                        f + ":6: \"speed\" of path_mover must be a number from 0 to 1000, not -1",
                    }));
  fs::remove_all(dir);
}
