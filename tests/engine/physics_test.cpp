/*
 * Exercises the physics world through its public calls alone: each test builds a small scene,
 * drives it with moves, teleports and fixed time steps, and compares poses, ray hits and events
 * with values worked out by hand. The helpers at the top build boxes, balls and walkers, and an
 * event log gathers what the world reports. The world's event list holds just the latest batch, so
 * the log must be fed after each step or the events are lost. Later tests cover sleeping, bitwise
 * repeatability and memory use, each running a scene long enough to settle before it checks.
 */
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/physics_world.hpp"

namespace {

using namespace eng::phys;

// One simulated frame; step counts below read as time, so 60 steps are one second and 240 are
// four.
constexpr float kDt = 1.0f / 60.0f;

// The quaternion constructor takes w first, so this is the identity rotation.
Pose at(glm::vec3 p) { return Pose{p, glm::quat{1, 0, 0, 0}}; }

// With no body set, the collider stands alone in the world at `pos`. `size` is the full edge
// length, not half of it: the floor below is 1 high, centred at y = -0.5, and so has its top at 0.
ColliderDesc box_collider(glm::vec3 pos, glm::vec3 size, std::uint64_t user, bool trigger = false, int layer = 0) {
  ColliderDesc d;
  d.shape = Shape::box(size);
  d.pose = at(pos);
  d.user = user;
  d.trigger = trigger;
  d.layer = layer;
  return d;
}

// A 40 m floor whose top is y = 0.
ColliderId add_floor(PhysicsWorld& w) { return w.add_collider(box_collider({0, -0.5f, 0}, {40, 1, 40}, 1)); }

// A walker's pose is at its feet, not its middle. The capsule centre is lifted by half the height,
// 1.8 / 2 = 0.9, so expected positions can be written as ground points.
WalkerId add_walker_at(PhysicsWorld& w, glm::vec3 feet, std::uint64_t user = 100, int layer = 0) {
  WalkerDesc d;
  d.radius = 0.3f;
  d.height = 1.8f;
  d.centre = {0, 0.9f, 0};  // the capsule stands on `feet`
  d.pose = at(feet);
  d.user = user;
  d.layer = layer;
  return w.add_walker(d);
}

// Both ids are kept because pose and velocity calls take the body, while events and filters name
// the collider.
struct Ball {
  BodyId body;
  ColliderId collider;
};
// The body must be added first, since the collider's description carries its id. The collider
// keeps its default pose, which centres the sphere on the body, so a ball resting on the floor has
// its body at y = 0.5.
Ball add_ball(PhysicsWorld& w, glm::vec3 pos, std::uint64_t user, int layer = 0, bool kinematic = false) {
  BodyDesc b;
  b.pose = at(pos);
  b.kinematic = kinematic;
  const BodyId id = w.add_body(b);
  ColliderDesc c;
  c.shape = Shape::sphere(0.5f);
  c.body = id;
  c.user = user;
  c.layer = layer;
  return {id, w.add_collider(c)};
}

// Events gathered over many steps, in the order the world listed them.
struct Log {
  std::vector<Event> all;
  // Appends the current batch. Calling it twice without a step or contact update in between would
  // count the same events twice.
  void take(const PhysicsWorld& w) { all.insert(all.end(), w.events().begin(), w.events().end()); }
  // The order of the ids matters: a trigger event has the zone first, a collision event the lower
  // id. Each comparison adds 0 or 1 to the sum.
  int count(Event::Kind k, ColliderId a, ColliderId b) const {
    int n = 0;
    for (const Event& e : all) n += e.kind == k && e.trigger_or_a == a && e.other == b;
    return n;
  }
  int count(Event::Kind k) const {
    int n = 0;
    for (const Event& e : all) n += e.kind == k;
    return n;
  }
};

// Without a log the events of these steps are dropped, which suits tests that look at poses only.
void step_n(PhysicsWorld& w, int n, Log* log = nullptr) {
  for (int i = 0; i < n; ++i) {
    w.step(kDt);
    if (log) log->take(w);
  }
}

// The centre drops 2.5 m, about 0.7 s under earth gravity, so the four seconds leave ample time to
// settle. A contact that lasts for the rest of the run must still give a single event.
TEST(PhysicsWorld, DynamicSphereFallsOntoStaticBoxAndRestsWithOneCollisionEnter) {
  PhysicsWorld w;
  const ColliderId floor = add_floor(w);
  const auto [ball, ball_collider] = add_ball(w, {0, 3, 0}, 2);
  Log log;
  step_n(w, 240, &log);
  EXPECT_NEAR(w.get_body_pose(ball)->position.y, 0.5f, 0.02f);
  EXPECT_LT(glm::length(*w.get_linear_velocity(ball)), 0.05f);
  // Covers the whole log, so a repeated enter or an exit caused by bouncing fails too. It is an
  // assert because the lines below index the first event.
  ASSERT_EQ(log.all.size(), 1u);
  EXPECT_EQ(log.count(Event::CollisionEnter, floor, ball_collider), 1);  // a is the lower id
  EXPECT_EQ(log.all[0].user_a, 1u);
  EXPECT_EQ(log.all[0].user_b, 2u);
}

// Triggers are overlap tests, sampled at the end of each step and along each move_walker in
// sub-moves of radius/2; a teleport samples nothing on the way.
TEST(PhysicsWorld, WalkerThroughTriggerEntersAndExitsOnce) {
  struct Case {
    std::string name;
    float trigger_thickness;
    glm::vec3 move;
    int moves;
    bool teleport;
    int expected;  // enters, and as many exits
  };
  // The zone is centred at x = 5 and both long paths cross it. Walking covers 200 * 0.05 = 10 m.
  // The single 20 m move crosses a zone 0.05 thick, but the capsule is 0.6 wide and so overlaps it
  // over 0.65 m of travel, more than the 0.15 m between samples.
  const std::vector<Case> cases = {
      {"walking", 1.0f, {0.05f, 0, 0}, 200, false, 1},
      {"one huge move over a thin trigger", 0.05f, {20, 0, 0}, 1, false, 1},
      {"teleport over it", 1.0f, {20, 0, 0}, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    add_floor(w);
    const ColliderId zone = w.add_collider(box_collider({5, 1, 0}, {c.trigger_thickness, 2, 2}, 7, true));
    const WalkerId walker = add_walker_at(w, {0, 0, 0});
    const ColliderId me = w.walker_collider(walker);
    Log log;
    for (int i = 0; i < c.moves; ++i) {
      if (c.teleport)
        w.set_walker_pose(walker, at(w.get_walker_pose(walker)->position + c.move));
      else
        w.move_walker(walker, c.move);
      w.step(kDt);
      log.take(w);
    }
    // Two extra steps at rest give a late exit the chance to appear, and would also show a
    // spurious second enter.
    step_n(w, 2, &log);
    EXPECT_EQ(log.count(Event::TriggerEnter, zone, me), c.expected);
    EXPECT_EQ(log.count(Event::TriggerExit, zone, me), c.expected);
    // Counts trigger events of any pair. The zone's underside lies exactly on the floor's top at y
    // = 0, so a zone that reported static colliders would fail here.
    EXPECT_EQ(log.count(Event::TriggerEnter) + log.count(Event::TriggerExit), 2 * c.expected);
    if (c.expected == 1) {
      for (const Event& e : log.all) {
        if (e.kind == Event::TriggerEnter) {
          EXPECT_EQ(e.user_a, 7u);
        }
      }
      // the floor under its feet never stopped it, and a level move keeps Y exactly
      const Pose end = *w.get_walker_pose(walker);
      EXPECT_NEAR(end.position.x, c.move.x * static_cast<float>(c.moves), 1e-3f);
      EXPECT_EQ(end.position.y, 0.0f);
    }
  }
}

TEST(PhysicsWorld, WalkerIsBlockedByThinWallAndSlidesAlongIt) {
  PhysicsWorld w;
  const ColliderId wall = w.add_collider(box_collider({2, 1.5f, 0}, {0.02f, 3, 40}, 5));  // face at x = 1.99
  const WalkerId walker = add_walker_at(w, {0, 0, 0});
  const ColliderId me = w.walker_collider(walker);
  Log log;
  // Each move asks for 0.3 m towards a wall only 0.02 thick, so checking end positions alone would
  // let the walker through. The sideways part adds up to 60 * 0.1 = 6 m.
  for (int i = 0; i < 60; ++i) {
    w.move_walker(walker, {0.3f, 0, 0.1f});
    w.step(kDt);
    log.take(w);
  }
  Pose p = *w.get_walker_pose(walker);
  // With a radius of 0.3 the centre may come no nearer than x = 1.69. The next check keeps the gap
  // left in front of the wall under 5 cm.
  EXPECT_LT(p.position.x, 1.99f - 0.3f);
  EXPECT_GT(p.position.x, 1.99f - 0.3f - 0.05f);
  EXPECT_NEAR(p.position.z, 6.0f, 1e-3f);  // the along-wall part is kept in full
  EXPECT_EQ(p.position.y, 0.0f);
  // Collision events put the lower id first, so the pair is sorted before counting. Pressing on
  // the wall for 60 frames is one contact, hence one enter.
  EXPECT_EQ(log.count(Event::CollisionEnter, me < wall ? me : wall, me < wall ? wall : me), 1);

  // leaving contact and coming back is a new enter
  w.move_walker(walker, {-1, 0, 0});
  // Each move gets its own step, so the world sees the walker apart from the wall before it
  // touches again.
  step_n(w, 1, &log);
  w.move_walker(walker, {1, 0, 0});
  step_n(w, 1, &log);
  EXPECT_EQ(log.count(Event::CollisionEnter), 2);

  // one huge move straight at the wall and one at a slant do not tunnel
  for (glm::vec3 move : {glm::vec3{100, 0, 0}, glm::vec3{100, 0, 10}}) {
    // Going back to the origin gives both moves the same start. No step follows, so the pose read
    // below shows that the move itself does the blocking.
    w.set_walker_pose(walker, at({0, 0, 0}));
    w.move_walker(walker, move);
    p = *w.get_walker_pose(walker);
    EXPECT_LT(p.position.x, 1.99f - 0.3f);
    EXPECT_GT(p.position.x, 1.5f);
  }
}

// Floor tiles meet at seams and may sit a little off each other's height; neither stops a level walk.
TEST(PhysicsWorld, WalkerCrossesTileSeamsAndSmallLips) {
  // Twelve tiles, each 1 m wide, cover x from -1 to 11, and every second one is raised by the lip.
  // The walk starts at 0.2 and should end at 0.2 + 100 * 0.1 = 10.2, still on the last tile; a
  // walker caught on any edge would fall short.
  for (float lip : {0.0f, 0.001f, 0.01f}) {
    SCOPED_TRACE(lip);
    PhysicsWorld w;
    for (int i = 0; i < 12; ++i)
      w.add_collider(
          box_collider({static_cast<float>(i) - 0.5f, -0.5f + static_cast<float>(i % 2) * lip, 0}, {1, 1, 4}, 0));
    const WalkerId walker = add_walker_at(w, {0.2f, 0, 0});
    for (int i = 0; i < 100; ++i) w.move_walker(walker, {0.1f, 0, 0});
    EXPECT_NEAR(w.get_walker_pose(walker)->position.x, 10.2f, 1e-3f);
  }
}

TEST(PhysicsWorld, LayerMatrixAndIgnoredPairsStopContactsAndEvents) {
  struct Ids {
    ColliderId floor, ball, zone, walker;
  };
  struct Case {
    std::string name;
    // The ids are passed in because the table is built before any of the worlds exist.
    std::function<void(PhysicsWorld&, const Ids&)> filter;
    bool expect_events;
  };
  const std::vector<Case> cases = {
      {"no filter", [](PhysicsWorld&, const Ids&) {}, true},
      {"layer matrix", [](PhysicsWorld& w, const Ids&) { w.set_layers_collide(0, 3, false); }, false},
      {"ignored pairs",
       [](PhysicsWorld& w, const Ids& ids) {
         w.ignore_collision(ids.ball, ids.floor, true);
         w.ignore_collision(ids.zone, ids.walker, true);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    Ids ids;
    ids.floor = add_floor(w);
    // The ball is on layer 3 and falls at z = 5, clear of the walker's path along z = 0. The zone
    // is on layer 3 as well, while floor and walker are on 0, so switching off the one pair 0 and
    // 3 silences both the landing and the trigger.
    const auto [ball, ball_collider] = add_ball(w, {10, 2, 5}, 2, 3);
    ids.ball = ball_collider;
    ids.zone = w.add_collider(box_collider({5, 1, 0}, {1, 2, 2}, 7, true, 3));
    const WalkerId walker = add_walker_at(w, {0, 0, 0});
    ids.walker = w.walker_collider(walker);
    // Applied before the first step, so no contact exists yet; the next test covers a filter that
    // arrives during one.
    c.filter(w, ids);
    Log log;
    // The walker covers 12 m and passes right through the zone at x = 4.5 to 5.5, while the ball
    // has two seconds to land or to fall far below the floor.
    for (int i = 0; i < 120; ++i) {
      w.move_walker(walker, {0.1f, 0, 0});
      w.step(kDt);
      log.take(w);
    }
    const float ball_y = w.get_body_pose(ball)->position.y;
    if (c.expect_events) {
      EXPECT_EQ(log.count(Event::CollisionEnter, ids.floor, ids.ball), 1);
      EXPECT_EQ(log.count(Event::TriggerEnter, ids.zone, ids.walker), 1);
      EXPECT_NEAR(ball_y, 0.5f, 0.02f);
    } else {
      EXPECT_EQ(log.count(Event::CollisionEnter, ids.floor, ids.ball), 0);
      EXPECT_EQ(log.count(Event::TriggerEnter) + log.count(Event::TriggerExit), 0);
      EXPECT_LT(ball_y, -1.0f);  // fell through the floor
    }
  }
}

// A filter set while two colliders already touch must drop the contact Bullet has cached.
TEST(PhysicsWorld, FilterSetDuringContactTakesEffect) {
  for (bool by_layer : {false, true}) {
    SCOPED_TRACE(by_layer ? "layer" : "ignore");
    PhysicsWorld w;
    const ColliderId floor = add_floor(w);
    const auto [ball, ball_collider] = add_ball(w, {0, 1, 0}, 2, 3);
    step_n(w, 60);
    // Proves the ball is really resting on the floor before the filter is set; otherwise the test
    // could pass without any contact to drop.
    ASSERT_NEAR(w.get_body_pose(ball)->position.y, 0.5f, 0.02f);
    // The layers are given as 3, 0 here and as 0, 3 in the test above; the order of the pair must
    // not matter.
    if (by_layer)
      w.set_layers_collide(3, 0, false);
    else
      w.ignore_collision(floor, ball_collider, true);
    step_n(w, 60);
    EXPECT_LT(w.get_body_pose(ball)->position.y, -1.0f);
  }
}

TEST(PhysicsWorld, KinematicBodyHoldsUntilSwitchedToDynamic) {
  PhysicsWorld w;
  add_floor(w);
  const BodyId body = add_ball(w, {0, 5, 0}, 2, 0, true).body;
  step_n(w, 60);
  // Compared exactly: a kinematic body must not drift at all under gravity.
  EXPECT_EQ(w.get_body_pose(body)->position, glm::vec3(0, 5, 0));

  ASSERT_TRUE(w.set_body_pose(body, at({1, 6, 0})));
  step_n(w, 10);
  EXPECT_EQ(w.get_body_pose(body)->position, glm::vec3(1, 6, 0));
  // A kinematic body goes where its pose is set, so a velocity is refused rather than kept for
  // later.
  EXPECT_FALSE(w.set_linear_velocity(body, {0, 10, 0}));

  ASSERT_TRUE(w.set_kinematic(body, false));
  EXPECT_EQ(w.get_body_pose(body)->position, glm::vec3(1, 6, 0));
  // The earlier jump from (0, 5, 0) to (1, 6, 0) must not turn into speed when the body becomes
  // dynamic.
  EXPECT_EQ(*w.get_linear_velocity(body), glm::vec3(0));
  step_n(w, 30);
  // Half a second of free fall from y = 6 is a little over 1.2 m under earth gravity, which takes
  // it below 5.
  EXPECT_LT(w.get_body_pose(body)->position.y, 5.0f);

  // Switched back in mid-fall, the body has to stop where it is and lose the speed it had
  // gathered.
  ASSERT_TRUE(w.set_kinematic(body, true));
  const glm::vec3 held = w.get_body_pose(body)->position;
  step_n(w, 30);
  EXPECT_EQ(w.get_body_pose(body)->position, held);

  BodyDesc massless;
  massless.kinematic = true;
  massless.mass = 0;
  const BodyId k = w.add_body(massless);
  // Zero mass is accepted only while a body is kinematic. Both ways to a dynamic body without mass
  // are refused: switching an existing one, and adding one outright.
  EXPECT_FALSE(w.set_kinematic(k, false));
  massless.kinematic = false;
  EXPECT_FALSE(w.add_body(massless));
}

// Disabling emits the exits once; removing emits nothing.
TEST(PhysicsWorld, DisablingGivesExitsAndRemovingGivesNone) {
  struct Ids {
    ColliderId zone, walker, ball;
    WalkerId walker_id;
  };
  struct Case {
    std::string name;
    std::function<void(PhysicsWorld&, const Ids&)> act;
    int exits;
  };
  // The zone holds the walker and the ball. Disabling the zone ends both overlaps, hence 2;
  // disabling one visitor ends only its own; removing either side reports nothing.
  const std::vector<Case> cases = {
      {"disable trigger", [](PhysicsWorld& w, const Ids& i) { w.set_collider_enabled(i.zone, false); }, 2},
      {"disable walker", [](PhysicsWorld& w, const Ids& i) { w.set_walker_enabled(i.walker_id, false); }, 1},
      {"disable body collider", [](PhysicsWorld& w, const Ids& i) { w.set_collider_enabled(i.ball, false); }, 1},
      {"remove trigger", [](PhysicsWorld& w, const Ids& i) { w.remove_collider(i.zone); }, 0},
      {"remove walker", [](PhysicsWorld& w, const Ids& i) { w.remove_walker(i.walker_id); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    Ids ids;
    ids.zone = w.add_collider(box_collider({0, 1, 0}, {4, 2, 4}, 7, true));
    ids.walker_id = add_walker_at(w, {0, 0, 0});
    ids.walker = w.walker_collider(ids.walker_id);
    // Kinematic, so that the ball keeps its place inside the zone although this scene has no
    // floor.
    BodyDesc kin;
    kin.kinematic = true;
    kin.pose = at({1, 1, 1});
    ColliderDesc sphere;
    sphere.shape = Shape::sphere(0.5f);
    sphere.body = w.add_body(kin);
    ids.ball = w.add_collider(sphere);
    // Refreshes overlaps and events without advancing time, so both enters are there before the
    // first step.
    w.update_contacts();
    ASSERT_EQ(w.events().size(), 2u);
    EXPECT_EQ(w.events()[0].kind, Event::TriggerEnter);

    c.act(w, ids);
    w.step(kDt);
    Log log;
    log.take(w);
    EXPECT_EQ(log.count(Event::TriggerExit), c.exits);
    // The full batch must consist of the expected exits, so no enter or collision event can hide
    // in it. The step after it must be silent, which shows that exits are not repeated.
    EXPECT_EQ(log.all.size(), static_cast<std::size_t>(c.exits));
    w.step(kDt);
    EXPECT_TRUE(w.events().empty());
  }

  // and enabling again enters again
  PhysicsWorld w;
  const ColliderId zone = w.add_collider(box_collider({0, 1, 0}, {4, 2, 4}, 7, true));
  const WalkerId walker = add_walker_at(w, {0, 0, 0});
  // Disabled before any overlap was ever reported, so there is no enter and no exit owed either.
  w.set_collider_enabled(zone, false);
  w.step(kDt);
  EXPECT_TRUE(w.events().empty());
  w.set_collider_enabled(zone, true);
  w.step(kDt);
  ASSERT_EQ(w.events().size(), 1u);
  EXPECT_EQ(w.events()[0].other, w.walker_collider(walker));
}

// Events name the collider of a multi-collider body that actually overlaps, and exits come first.
TEST(PhysicsWorld, EventsNameTheBodyColliderAndListExitsFirst) {
  PhysicsWorld w;
  // The zone spans x = 0.5 to 1.5. The right part, at 0.75 to 1.25, is inside it and the left
  // part, at -1.25 to -0.75, is not.
  const ColliderId zone = w.add_collider(box_collider({1, 0, 0}, {1, 1, 1}, 7, true));
  BodyDesc kin;
  kin.kinematic = true;
  const BodyId body = w.add_body(kin);
  ColliderDesc part;
  part.shape = Shape::box({0.5f, 0.5f, 0.5f});
  part.body = body;
  // A part's pose is relative to its body. That is why moving the body to x = 2 below brings the
  // left part to 1 and the right one to 3.
  part.pose = at({-1, 0, 0});
  part.user = 10;
  const ColliderId left = w.add_collider(part);
  part.pose = at({1, 0, 0});
  part.user = 11;
  const ColliderId right = w.add_collider(part);

  w.update_contacts();
  ASSERT_EQ(w.events().size(), 1u);
  EXPECT_EQ(w.events()[0].other, right);
  EXPECT_EQ(w.events()[0].user_b, 11u);

  w.set_body_pose(body, at({2, 0, 0}));  // left part now in the zone, right part out
  w.update_contacts();
  ASSERT_EQ(w.events().size(), 2u);
  EXPECT_EQ(w.events()[0].kind, Event::TriggerExit);
  EXPECT_EQ(w.events()[0].other, right);
  EXPECT_EQ(w.events()[1].kind, Event::TriggerEnter);
  EXPECT_EQ(w.events()[1].other, left);
  EXPECT_EQ(w.events()[1].trigger_or_a, zone);
}

TEST(PhysicsWorld, RaycastHitsNearestSolidInMask) {
  PhysicsWorld w;
  const ColliderId floor = add_floor(w);
  w.add_collider(box_collider({0, 2, 0}, {2, 0.2f, 2}, 7, true));  // trigger: never hit
  const ColliderId shelf = w.add_collider(box_collider({0, 1, 0}, {2, 0.2f, 2}, 8, false, 4));
  const auto [car, car_collider] = add_ball(w, {0, 5, 0}, 9, 0, true);

  // The ball's top is at y = 5.5, so the distance is 10 - 5.5 = 4.5. It is measured in metres and
  // not in multiples of the direction, which has length 2 here.
  auto hit = w.raycast({0, 10, 0}, {0, -2, 0}, 20);  // dir need not be unit
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, car_collider);
  EXPECT_EQ(hit->user, 9u);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);

  // The last argument leaves one body out of the search. The ray then passes the trigger, whose
  // top is at 2.1, and meets the shelf at 1 + 0.1 = 1.1.
  hit = w.raycast({0, 10, 0}, {0, -1, 0}, 20, kAllLayers, car);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, shelf);
  EXPECT_NEAR(hit->point.y, 1.1f, 1e-3f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);

  // Clearing bit 4 of the mask hides the shelf, which is on layer 4, and leaves the floor as the
  // nearest hit.
  hit = w.raycast({0, 10, 0}, {0, -1, 0}, 20, kAllLayers & ~(1u << 4), car);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, floor);
  // Five metres down from y = 10 ends at 5, while the shelf is 8.9 m away.
  EXPECT_FALSE(w.raycast({0, 10, 0}, {0, -1, 0}, 5, kAllLayers, car));  // too short
  EXPECT_FALSE(w.raycast({0, 10, 0}, {0, 0, 0}, 20));                   // no direction
}

// Rays meet boxes where they are: on a town-sized ground, on a turned box's side, and
// not at all from inside (the ray goes on to what lies beyond).
TEST(PhysicsWorld, RaysHitBoxesExactly) {
  PhysicsWorld w;
  const ColliderId ground = w.add_collider(box_collider({3, -0.5f, -7}, {600, 1, 600}, 1));
  ColliderDesc turned = box_collider({20, 1, 0}, {2, 2, 4}, 2);
  turned.pose.rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  const ColliderId side = w.add_collider(turned);
  w.add_collider(box_collider({-20, 1, 0}, {2, 2, 2}, 3));  // a shell the last rays start in

  // The ground's top is at y = 0, so each distance equals the starting height. The second point
  // lies near the edge of the 600 m box, where a loss of precision with size would show against
  // the 1e-5 tolerance.
  for (const glm::vec3 from : {glm::vec3(0.37f, 0.9f, 0.11f), glm::vec3(-250, 0.4f, 280), glm::vec3(101, 3, -3)}) {
    auto hit = w.raycast(from, {0, -1, 0}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, ground);
    EXPECT_NEAR(hit->distance, from.y, 1e-5f);
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-6f);
  }

  // Along the turned box's local x axis, toward the face at +1 from its centre.
  const glm::vec3 axis = turned.pose.rotation * glm::vec3(1, 0, 0);
  // Starts 5 m from the centre along the turned axis; the box is 2 wide, so its face is met after
  // 5 - 1 = 4 m.
  auto hit = w.raycast(glm::vec3(20, 1, 0) + axis * 5.0f, -axis, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, side);
  EXPECT_NEAR(hit->distance, 4.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(hit->normal, axis), 1.0f, 1e-5f);

  hit = w.raycast({-20, 1.5f, 0}, {0, -1, 0}, 5);  // starts inside the shell
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ground);
  EXPECT_NEAR(hit->distance, 1.5f, 1e-5f);
  EXPECT_FALSE(w.raycast({-20, 1, 0}, {1, 0, 0}, 0.5f));  // inside, and out of reach of the rest
}

TEST(PhysicsWorld, StaleIdsAndBadInputAreRefused) {
  PhysicsWorld w;
  const auto [b, c] = add_ball(w, {0, 1, 0}, 2);
  // Removing a body also takes its colliders, so from here on both ids are stale, and calls with
  // them must report failure.
  ASSERT_TRUE(w.remove_body(b));
  EXPECT_FALSE(w.get_body_pose(b));
  EXPECT_FALSE(w.set_body_pose(b, at({0, 0, 0})));
  EXPECT_FALSE(w.set_collider_enabled(c, false));  // went with its body
  EXPECT_FALSE(w.remove_collider(ColliderId{}));
  // A move returns how far the walker went; for an unknown id that is zero.
  EXPECT_EQ(w.move_walker(WalkerId{42}, {1, 0, 0}), glm::vec3(0));

  EXPECT_FALSE(w.add_collider(box_collider({0, 0, 0}, {1, -1, 1}, 0)));
  // Valid layers are 0 to 31, one for each bit of the ray mask.
  EXPECT_FALSE(w.add_collider(box_collider({0, 0, 0}, {1, 1, 1}, 0, false, 32)));
  ColliderDesc orphan = box_collider({0, 0, 0}, {1, 1, 1}, 0);
  orphan.body = b;
  EXPECT_FALSE(w.add_collider(orphan));
  EXPECT_FALSE(w.set_layers_collide(-1, 0, false));
  const WalkerId walker = add_walker_at(w, {0, 0, 0});
  EXPECT_FALSE(w.remove_collider(w.walker_collider(walker)));  // walkers go with remove_walker
  // Refusing a NaN pose at the door keeps it from spreading through later steps.
  EXPECT_FALSE(w.set_walker_pose(walker, at({std::numeric_limits<float>::quiet_NaN(), 0, 0})));
  w.step(kDt);
  EXPECT_TRUE(w.events().empty());
}

// A body at rest falls asleep; it wakes when what holds it goes, when it is moved or pushed,
// and when a walker runs into it. Asleep in a trigger it stays inside, with no events.
TEST(PhysicsWorld, RestingBodiesSleepAndWakeWhenTheirWorldChanges) {
  struct Case {
    std::string name;
    std::function<void(PhysicsWorld&, ColliderId floor, BodyId box, WalkerId walker)> act;
    bool falls;  // the box leaves its place after waking
  };
  // The rows fall into three groups: what held the box changes, the box itself is changed, or a
  // walker touches it. Each act runs on a box already asleep.
  const std::vector<Case> cases = {
      {"floor disabled", [](PhysicsWorld& w, ColliderId f, BodyId, WalkerId) { w.set_collider_enabled(f, false); },
       true},
      {"floor removed", [](PhysicsWorld& w, ColliderId f, BodyId, WalkerId) { w.remove_collider(f); }, true},
      {"floor moved away",
       [](PhysicsWorld& w, ColliderId f, BodyId, WalkerId) {
         w.set_collider_pose(f, at({0, -5.5f, 0}));
       },
       true},
      {"floor layer filtered",
       [](PhysicsWorld& w, ColliderId f, BodyId, WalkerId) {
         // The layer change alone keeps the floor solid; it is the filter between 3 and the box's
         // layer 0 that takes the support away.
         w.set_collider_layer(f, 3);
         w.set_layers_collide(3, 0, false);
       },
       true},
      {"gravity turned",
       [](PhysicsWorld& w, ColliderId, BodyId, WalkerId) {
         w.set_gravity({0, 9.81f, 0});
       },
       true},
      {"pushed",
       [](PhysicsWorld& w, ColliderId, BodyId b, WalkerId) {
         w.set_linear_velocity(b, {2, 0, 0});
       },
       true},
      {"teleported",
       [](PhysicsWorld& w, ColliderId, BodyId b, WalkerId) {
         w.set_body_pose(b, at({0, 3, 0}));
       },
       true},
      {"walker runs into it",
       [](PhysicsWorld& w, ColliderId, BodyId, WalkerId k) {
         // The walker starts at x = -2 and meets the box's face at -0.5 with its radius of 0.3,
         // after about 1.2 m or 24 moves. The remaining moves press against the box, which must
         // wake but stay where it is.
         for (int i = 0; i < 40; ++i) w.move_walker(k, {0.05f, 0, 0});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    const ColliderId floor = add_floor(w);
    // Reaches from x = -1.5 to 1.5 around the box, while the walker's edge is at -1.7. The box is
    // therefore the only visitor during the rest phase.
    const ColliderId zone = w.add_collider(box_collider({0, 1, 0}, {3, 2, 3}, 7, true));
    BodyDesc b;
    b.pose = at({0, 0.5f, 0});
    const BodyId box = w.add_body(b);
    ColliderDesc part;
    part.shape = Shape::box({1, 1, 1});
    part.body = box;
    part.user = 2;
    const ColliderId box_collider_id = w.add_collider(part);
    const WalkerId walker = add_walker_at(w, {-2, 0, 0});
    Log log;
    step_n(w, 180, &log);  // settles, then 2 s at rest
    EXPECT_EQ(log.count(Event::TriggerEnter, zone, box_collider_id), 1);
    EXPECT_FALSE(*w.is_awake(box));
    const glm::vec3 rest = w.get_body_pose(box)->position;
    log.all.clear();
    step_n(w, 120, &log);  // asleep in the zone: still inside, nothing new, not moved
    EXPECT_TRUE(log.all.empty());
    // A sleeping body must not be listed as moved, and its pose must stay exactly equal below.
    EXPECT_TRUE(w.moved_bodies().empty());
    EXPECT_EQ(w.get_body_pose(box)->position, rest);

    c.act(w, floor, box, walker);
    w.step(kDt);
    // Checked after a single step, so waking may not be delayed, and it holds for the row that
    // does not move the box as well.
    EXPECT_TRUE(*w.is_awake(box));
    step_n(w, 30);
    // Any shift above 5 cm counts, whatever its direction: turned gravity lifts the box and the
    // push slides it sideways.
    EXPECT_EQ(glm::length(w.get_body_pose(box)->position - rest) > 0.05f, c.falls);
  }
}

// A zone that moves onto a sleeping body, or away from it, is seen to, the body left asleep.
TEST(PhysicsWorld, TriggerMovedOverASleepingBodyEntersAndLeaves) {
  PhysicsWorld w;
  add_floor(w);
  const ColliderId zone = w.add_collider(box_collider({10, 1, 0}, {3, 2, 3}, 7, true));
  const auto [box, box_collider_id] = add_ball(w, {0, 0.5f, 0}, 2);
  // Long enough to fall asleep. The log is created afterwards, so the ball's contact with the
  // floor is not in it.
  step_n(w, 200);
  ASSERT_FALSE(*w.is_awake(box));
  Log log;
  w.set_collider_pose(zone, at({0, 1, 0}));
  w.step(kDt);
  log.take(w);
  EXPECT_EQ(log.count(Event::TriggerEnter, zone, box_collider_id), 1);
  w.set_collider_enabled(zone, false);
  w.step(kDt);
  log.take(w);
  EXPECT_EQ(log.count(Event::TriggerExit, zone, box_collider_id), 1);
  w.set_collider_enabled(zone, true);
  w.step(kDt);
  log.take(w);
  EXPECT_EQ(log.count(Event::TriggerEnter, zone, box_collider_id), 2);
  w.set_collider_pose(zone, at({-10, 1, 0}));
  step_n(w, 2, &log);
  EXPECT_EQ(log.count(Event::TriggerExit, zone, box_collider_id), 2);
  // Two enters and two exits, and nothing else: one pair from moving in and disabling, one from
  // enabling and moving away.
  EXPECT_EQ(log.all.size(), 4u);
  EXPECT_FALSE(*w.is_awake(box));  // a trigger pushes nothing: no reason to wake
}

// Builds the same scene in any world and drives it with the same inputs.
void build_busy_scene(PhysicsWorld& w, std::vector<BodyId>& bodies, WalkerId& walker) {
  add_floor(w);
  w.add_collider(box_collider({3, 1, 0}, {1, 2, 1}, 50, true));
  w.add_collider(box_collider({-3, 1, 0}, {0.2f, 2, 6}, 51));
  // Eight bodies, boxes for even and spheres for odd numbers, piled 1.1 apart with small offsets
  // and turns so that they knock into each other. Number 4, for instance, starts at (0.1, 5.0,
  // 0.2).
  for (int i = 0; i < 8; ++i) {
    BodyDesc b;
    b.pose = at({0.1f * static_cast<float>(i % 3), 0.6f + 1.1f * static_cast<float>(i), 0.05f * static_cast<float>(i)});
    b.pose.rotation = glm::angleAxis(0.3f * static_cast<float>(i), glm::vec3(0, 1, 0));
    const BodyId id = w.add_body(b);
    ColliderDesc c;
    c.shape = i % 2 ? Shape::sphere(0.45f) : Shape::box({0.9f, 0.9f, 0.9f});
    c.body = id;
    c.user = 200u + static_cast<unsigned>(i);
    w.add_collider(c);
    bodies.push_back(id);
  }
  // The kinematic body has to be added last, because the drive function finds it as the last entry
  // of the list.
  BodyDesc k;
  k.kinematic = true;
  k.pose = at({-6, 0.5f, 0});
  bodies.push_back(w.add_body(k));
  ColliderDesc c;
  c.shape = Shape::box({1, 1, 1});
  c.body = bodies.back();
  w.add_collider(c);
  walker = add_walker_at(w, {2, 0, -2});
}

// The inputs depend on the frame number alone, with no time summed up, so two worlds given the
// same frame receive the same floats. Over 300 frames the kinematic box sweeps from x = -6 to
// about 9, through the wall, the pile and the trigger.
void drive_busy_scene(PhysicsWorld& w, const std::vector<BodyId>& bodies, WalkerId walker, int frame) {
  const float t = static_cast<float>(frame) * kDt;
  w.set_body_pose(bodies.back(), at({-6.0f + 3.0f * t, 0.5f, 0}));
  w.move_walker(walker, {0.08f * std::cos(t), 0, 0.08f * std::sin(t)});
  // Every seventh frame is twice as long, so that repeatability is also tested with uneven steps.
  w.step(frame % 7 == 0 ? 2 * kDt : kDt);
}

TEST(PhysicsWorld, IdenticalWorldsGiveBitwiseIdenticalResults) {
  PhysicsWorld a, b;
  std::vector<BodyId> bodies_a, bodies_b;
  WalkerId walker_a, walker_b;
  build_busy_scene(a, bodies_a, walker_a);
  build_busy_scene(b, bodies_b, walker_b);
  Log log_a, log_b;
  for (int frame = 0; frame < 300; ++frame) {
    // The worlds take turns within each frame, so state shared between them would make the results
    // drift apart.
    drive_busy_scene(a, bodies_a, walker_a, frame);
    drive_busy_scene(b, bodies_b, walker_b, frame);
    log_a.take(a);
    log_b.take(b);
  }
  for (std::size_t i = 0; i < bodies_a.size(); ++i) {
    const Pose pa = *a.get_body_pose(bodies_a[i]);
    const Pose pb = *b.get_body_pose(bodies_b[i]);
    // Compares bits, which tells 0.0 from -0.0 and is stricter than ==. Position and rotation are
    // compared separately, so padding in the pose cannot matter.
    EXPECT_EQ(std::memcmp(&pa.position, &pb.position, sizeof pa.position), 0) << "body " << i;
    EXPECT_EQ(std::memcmp(&pa.rotation, &pb.rotation, sizeof pa.rotation), 0) << "body " << i;
  }
  const Pose wa = *a.get_walker_pose(walker_a);
  const Pose wb = *b.get_walker_pose(walker_b);
  EXPECT_EQ(std::memcmp(&wa.position, &wb.position, sizeof wa.position), 0);
  // An assert, because the loop below uses one index for both logs.
  ASSERT_EQ(log_a.all.size(), log_b.all.size());
  EXPECT_GT(log_a.all.size(), 8u);  // the scene does produce events
  for (std::size_t i = 0; i < log_a.all.size(); ++i) {
    EXPECT_EQ(log_a.all[i].kind, log_b.all[i].kind);
    EXPECT_EQ(log_a.all[i].trigger_or_a, log_b.all[i].trigger_or_a);
    EXPECT_EQ(log_a.all[i].other, log_b.all[i].other);
  }
}

// Bullet allocates through btAlignedAlloc; once contacts have settled, stepping, moving the
// walker and casting rays must not allocate.
long g_bullet_allocs = 0;
// Counts the blocks Bullet asks for; memory taken by standard containers does not pass through
// here. It uses malloc, so its partner below must use free.
void* counting_alloc(std::size_t n) {
  ++g_bullet_allocs;
  return std::malloc(n);
}
void counting_free(void* p) { std::free(p); }

TEST(PhysicsWorld, SteadyStateStepsDoNotAllocate) {
  PhysicsWorld w;
  add_floor(w);
  const ColliderId zone = w.add_collider(box_collider({3, 1, 0}, {1, 2, 1}, 50, true));
  // The wall's near face is at z = 0.9 and the walker's edge starts at 0.8. The sideways 0.05 of
  // each move soon closes that gap and keeps the contact alive.
  w.add_collider(box_collider({0, 1, 1}, {20, 2, 0.2f}, 51));  // a wall along the walker's path
  for (int i = 0; i < 3; ++i) {  // resting boxes, one stacked on another, and a kinematic one
    BodyDesc b;
    b.kinematic = i == 2;
    b.pose = at({-5, 0.5f + static_cast<float>(i), -5});
    ColliderDesc c;
    c.shape = Shape::box({1, 1, 1});
    c.body = w.add_body(b);
    w.add_collider(c);
  }
  const WalkerId walker = add_walker_at(w, {0, 0, 0.5f});
  // The direction flips every 30 frames, so the walker goes 30 * 0.2 = 6 m out and 6 m back,
  // crossing the trigger at x = 2.5 to 3.5 on each leg.
  auto frame = [&](int i) {
    const float dir = (i / 30) % 2 ? -1.0f : 1.0f;
    w.move_walker(walker, {0.2f * dir, 0, 0.05f});  // through the trigger and back, pressed to the wall
    w.raycast({0, 10, 0}, {0, -1, 0}, 20);
    w.step(kDt);
  };
  Log log;
  // Warm-up of four full rounds, which lets Bullet's buffers grow to the size this path needs. It
  // ends where it began, so the measured frames below repeat the same path.
  for (int i = 0; i < 240; ++i) {
    frame(i);
    log.take(w);
  }
  // Makes sure the walker really crosses the trigger; a path that missed it would make the count
  // below meaningless.
  ASSERT_GE(log.count(Event::TriggerEnter, zone, w.walker_collider(walker)), 3);
  btAlignedAllocSetCustom(counting_alloc, counting_free);
  g_bullet_allocs = 0;
  for (int i = 0; i < 120; ++i) frame(i);
  // Null puts Bullet's default allocator back, so that tests run later in this process do not go
  // through the counter.
  btAlignedAllocSetCustom(nullptr, nullptr);
  EXPECT_EQ(g_bullet_allocs, 0);
}

}  // namespace
