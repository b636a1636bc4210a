// Physics as the scripts meet it: trigger events from real movement reach the
// scripts of both objects, a zone teleported (itself or through its parent) is found
// where it now is, and a deactivated zone or destroyed rig stops counting as touched.
#include "engine/physics/physics_scene.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"

using namespace eng;

namespace {

std::vector<std::string>& seen() {
  static std::vector<std::string> v;
  return v;
}

class TriggerProbe : public Behaviour {
  ENG_SCRIPT_CLASS(TriggerProbe)
 public:
  void on_trigger_enter(Collider& other) override {
    seen().push_back(game_object().name() + " enter " + other.game_object().name());
  }
  void on_trigger_exit(Collider& other) override {
    seen().push_back(game_object().name() + " exit " + other.game_object().name());
  }
};
ENG_SCRIPT(TriggerProbe) {}

struct PhysicsSceneTest : ::testing::Test {
  World w;
  GameObject* zone = nullptr;
  GameObject* rig = nullptr;
  CharacterBody* body = nullptr;
  Collider* zc = nullptr;

  void SetUp() override {
    seen().clear();
    zone = &w.create_object("Zone");
    zone->transform().set_world_pose_quiet({3, 0, 0}, {1, 0, 0, 0});
    zc = &zone->add_component<Collider>();
    zc->trigger = true;
    zc->shape = phys::Shape::box({1, 2, 1});
    zc->on_active_changed(false);  // re-add with the settings above
    zc->on_active_changed(true);
    zone->attach(ScriptRegistry::instance().find("TriggerProbe")->create());
    rig = &w.create_object("Rig");
    body = &rig->add_component<CharacterBody>();
    rig->attach(ScriptRegistry::instance().find("TriggerProbe")->create());
    frame();
  }
  void frame() {
    w.begin_frame(1.0 / 60);
    w.run_frame();
  }
  void walk(float dx, int frames) {
    for (int i = 0; i < frames; ++i) {
      body->move({dx, 0, 0});
      frame();
    }
  }
};

}  // namespace

TEST_F(PhysicsSceneTest, WalkingThroughAZoneReachesBothSidesOnce) {
  walk(0.1f, 60);  // from x=0 to x=6, through the zone at 2.5..3.5
  EXPECT_EQ(seen(), (std::vector<std::string>{"Zone enter Rig", "Rig enter Zone", "Zone exit Rig", "Rig exit Zone"}));
}

TEST_F(PhysicsSceneTest, ZoneMovedByAScriptIsFoundWhereItIs) {
  zone->transform().set_position({-3, 0, 0});
  walk(-0.1f, 30);
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_TRUE(w.physics().touching(*body, *zc));
  zone->set_active(false);  // leaves the world: no longer touched, and no exit event
  EXPECT_FALSE(w.physics().touching(*body, *zc));
  EXPECT_EQ(seen().size(), 2u);
}

// Moving a parent moves the zones under it, also a zone that got its parent after it joined
// the world; a rig that leaves the world is no longer touching anything.
TEST_F(PhysicsSceneTest, ZoneMovedThroughItsParentIsFoundWhereItIs) {
  GameObject& street = w.create_object("Street");
  zone->set_parent(&street);
  street.transform().set_position({-6, 0, 0});  // the zone is now at x = -3
  walk(-0.1f, 30);
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_TRUE(w.physics().touching(*body, *zc));
  rig->set_active(false);  // the rig leaves the world: it touches nothing now
  EXPECT_FALSE(w.physics().touching(*body, *zc));
}
