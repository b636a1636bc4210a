// Figures: what content says of a person expanded into parts, and the poses the
// window gives them from the animation state and their own motion.
#include "engine/render/figure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.hpp"

using namespace eng;

namespace {

// The lowest and highest point of the figure's parts at rest.
std::pair<float, float> extent(const Figure& f) {
  float lo = 1e9f, hi = -1e9f;
  for (const FigurePart& p : f.parts()) {
    const float half = p.primitive == Primitive::Sphere ? p.size.x * 0.5f : p.size.y * 0.5f;
    lo = std::min(lo, p.pos.y - half);
    hi = std::max(hi, p.pos.y + half);
  }
  return {lo, hi};
}

// Where the hand (the part of the forearm lowest at rest) ends up in `pose`.
glm::vec3 hand(const Figure& f, Limb arm, const FigurePose& pose) {
  const FigurePart* h = nullptr;
  for (const FigurePart& p : f.parts())
    if (p.limb == arm && (!h || p.pos.y < h->pos.y)) h = &p;
  const auto m = f.limb_matrices(pose);
  return glm::vec3(m[static_cast<size_t>(arm)] * glm::vec4(h->pos, 1));
}

struct Built {
  World world;
  Figure& make(const FigureLook& look) {
    Figure& f = world.create_object("F").add_component<Figure>();
    f.build(look);
    return f;
  }
};

TEST(Figure, EveryBuildStandsOnItsFeetToItsHeightWithAHeadOfItsAge) {
  struct Case {
    Build build;
    float height;
    float head_share_min, head_share_max;
  } cases[] = {{Build::Woman, 0, 0.12f, 0.15f},
               {Build::Man, 1.9f, 0.12f, 0.15f},
               {Build::Girl, 0, 0.17f, 0.22f},
               {Build::Boy, 1.3f, 0.17f, 0.22f},
               {Build::Baby, 0, 0.25f, 0.32f}};
  for (const Case& c : cases) {
    Built b;
    FigureLook look;
    look.build = c.build;
    look.height = c.height;
    look.hair_style = HairStyle::Bald;
    const Figure& f = b.make(look);
    const float h = c.height > 0 ? c.height : default_height(c.build);
    SCOPED_TRACE(static_cast<int>(c.build));
    EXPECT_FLOAT_EQ(f.height(), h);
    auto [lo, hi] = extent(f);
    EXPECT_NEAR(lo, 0, 0.02f * h);
    EXPECT_NEAR(hi, h, 0.04f * h);
    float head = 0;
    for (const FigurePart& p : f.parts())
      if (p.limb == Limb::Head) head = std::max(head, p.size.x);
    EXPECT_GE(head / h, c.head_share_min);
    EXPECT_LE(head / h, c.head_share_max);
    // Two arms and two legs, each on its own side.
    EXPECT_LT(f.pivot(Limb::ArmLeft).x, 0);
    EXPECT_GT(f.pivot(Limb::ArmRight).x, 0);
    EXPECT_LT(f.pivot(Limb::LegLeft).x, 0);
    EXPECT_GT(f.pivot(Limb::LegRight).x, 0);
  }
}

TEST(Figure, WhatTellsPeopleApartBecomesParts) {
  auto count = [](const FigureLook& look) {
    Built b;
    return b.make(look).parts().size();
  };
  FigureLook plain;
  plain.hair_style = HairStyle::Short;
  const size_t base = count(plain);
  FigureLook pregnant = plain;
  pregnant.belly = 0.6f;
  FigureLook doctor = plain;
  doctor.coat = true;
  FigureLook suit = plain;
  suit.tie = true;
  FigureLook bald = plain;
  bald.hair_style = HairStyle::Bald;
  FigureLook buns = plain;
  buns.hair_style = HairStyle::Buns;
  EXPECT_EQ(count(pregnant), base + 1);
  EXPECT_EQ(count(doctor), base + 2);  // the coat's skirt and the top showing at its front
  EXPECT_EQ(count(suit), base + 1);
  EXPECT_EQ(count(bald), base - 1);
  EXPECT_EQ(count(buns), base + 2);

  // The belly is in front of the body, in the top's colour; a coat colours the sleeves.
  Built b;
  pregnant.top = {0.9f, 0.5f, 0.6f, 1};
  const Figure& f = b.make(pregnant);
  const auto belly = std::find_if(f.parts().begin(), f.parts().end(), [](const FigurePart& p) {
    return p.limb == Limb::Body && p.primitive == Primitive::Sphere;
  });
  ASSERT_NE(belly, f.parts().end());
  EXPECT_GT(belly->pos.z + belly->size.z * 0.5f, 0.15f);  // the torso's front is at 0.1
  EXPECT_EQ(belly->color, pregnant.top);
  doctor.coat_color = {1, 1, 1, 1};
  doctor.top = {0.2f, 0.3f, 0.9f, 1};
  const Figure& d = b.make(doctor);
  for (const FigurePart& p : d.parts())
    if ((p.limb == Limb::ArmRight || p.limb == Limb::ForearmRight) && p.primitive == Primitive::Capsule) {
      EXPECT_EQ(p.color, doctor.coat_color);
    }
}

TEST(FigurePose, WalkingSwingsLegsAndArmsAgainstEachOtherAndStandingSways) {
  // A quarter stride in: the left leg forward, the right back, each arm with the other leg.
  const FigurePose walk = figure_pose("Idle", 1, 3, 1.4f, 1.5708f, 0.2f);
  EXPECT_GT(walk.leg_raise[0], 15);
  EXPECT_FLOAT_EQ(walk.leg_raise[1], -walk.leg_raise[0]);
  EXPECT_LT(walk.arm_raise[0], 0);
  EXPECT_GT(walk.arm_raise[1], 0);
  // Half a stride on, the other way round.
  const FigurePose later = figure_pose("Idle", 1, 3, 1.4f, 1.5708f + 3.14159f, 0.2f);
  EXPECT_LT(later.leg_raise[0], -15);

  // A standing figure sways a little, and two figures do not sway in step.
  const FigurePose a = figure_pose("Idle", 1, 3, 0, 0, 0.1f), b = figure_pose("Idle", 1, 3, 0, 0, 0.6f);
  EXPECT_EQ(a.leg_raise[0], 0);
  EXPECT_LT(std::abs(a.body_lean), 3);
  EXPECT_NE(a.body_lean, b.body_lean);
  // "Walk" swings the legs in place (a path walker whose motion the window has not seen).
  EXPECT_NE(figure_pose("Walk", 0.3, 3, 0, 0, 0).leg_raise[0], 0);
  // Asleep, and on the scan bed: still.
  for (const char* still : {"Sleeping", "Scan"}) {
    const FigurePose s = figure_pose(still, 1, 3, 2.0f, 1.0f, 0.5f);
    EXPECT_EQ(s.leg_raise[0], 0) << still;
    EXPECT_EQ(s.body_lean, 0) << still;
  }
}

TEST(FigurePose, TaskStatesPutTheHandsWhereTheTaskIs) {
  Built b;
  const Figure& f = b.make({});
  const float shoulder = f.pivot(Limb::ArmRight).y;
  const float hips = f.pivot(Limb::Body).y;
  struct Case {
    const char* state;
    bool right_up;  // the right hand above the shoulder (at the mouth, the ear)
    bool both_forward;
  } cases[] = {{"Brushing", true, false}, {"Phoning", true, false},     {"TakingMedicine", true, false},
               {"Carrying", false, true}, {"Serving", false, true},     {"Cooking", false, true},
               {"Idle", false, false},    {"NoSuchState", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const FigurePose p = figure_pose(c.state, 0.5, 10, 0, 0, 0.3f);
    const glm::vec3 right = hand(f, Limb::ForearmRight, p), left = hand(f, Limb::ForearmLeft, p);
    EXPECT_EQ(right.y > shoulder, c.right_up);
    if (c.right_up) {
      EXPECT_LT(left.y, hips);  // the other hand hangs
    }
    EXPECT_EQ(right.z > 0.25f && left.z > 0.25f, c.both_forward);
  }
  // The brush at the mouth, the phone at the right ear (+x), the head at rest.
  const FigurePart* head = nullptr;
  for (const FigurePart& p : f.parts())
    if (p.limb == Limb::Head && (!head || p.size.x > head->size.x)) head = &p;
  const float r = head->size.x * 0.5f;
  const glm::vec3 mouth = head->pos + glm::vec3(0, -0.4f * r, r), ear = head->pos + glm::vec3(r, 0, 0);
  EXPECT_LT(glm::length(hand(f, Limb::ForearmRight, figure_pose("Brushing", 0.5, 10, 0, 0, 0.3f)) - mouth), 0.15f);
  EXPECT_LT(glm::length(hand(f, Limb::ForearmRight, figure_pose("Phoning", 0.5, 10, 0, 0, 0.3f)) - ear), 0.15f);
  // Getting up: from lying flat to sitting up over the clip's two and a half seconds.
  EXPECT_LT(figure_pose("Getting Up", 0, 0, 0, 0, 0).body_bend, 5);
  EXPECT_GT(figure_pose("Getting Up", 2.5, 0, 0, 0, 0).body_bend, 80);
}

TEST(FigureMotion, SpeedAndStrideComeFromTheDistanceWalkedNotFromPlacingOrPausing) {
  FigureMotion m;
  glm::vec3 pos{0, 0, 0};
  double t = 0;
  advance_motion(m, pos, t, 1.7f);
  for (int i = 0; i < 60; ++i) {  // a second at 1.2 m/s
    t += 1.0 / 60;
    pos.z += 1.2f / 60;
    advance_motion(m, pos, t, 1.7f);
  }
  EXPECT_NEAR(m.speed, 1.2f, 0.05f);
  EXPECT_GT(m.phase, 0);
  // A paused game: the same time again changes nothing.
  const FigureMotion before = m;
  advance_motion(m, pos + glm::vec3(0, 0, 0.5f), t, 1.7f);
  EXPECT_EQ(m.speed, before.speed);
  EXPECT_EQ(m.phase, before.phase);
  // A script places the figure across the room: no walk.
  t += 1.0 / 60;
  advance_motion(m, pos + glm::vec3(12, 0, 0), t, 1.7f);
  EXPECT_EQ(m.speed, 0);
  // Standing still, the speed falls away below a walk within a few frames.
  FigureMotion s;
  for (int i = 0; i < 30; ++i) advance_motion(s, {0, 0, 0}, i / 60.0, 1.7f);
  EXPECT_LT(s.speed, kWalkSpeed);
}

TEST(Figure, ASittingFigureHasItsHipsOnItsOriginAndItsLegsForward) {
  Built b;
  FigureLook look;
  look.sitting = true;
  const Figure& f = b.make(look);
  const auto m = f.limb_matrices(figure_pose("Idle", 0, 1, 0, 0, 0));
  const glm::vec3 hips = glm::vec3(m[static_cast<size_t>(Limb::Body)] * glm::vec4(f.pivot(Limb::Body), 1));
  EXPECT_NEAR(hips.y, 0, 0.01f);
  // The shoe (lowest part of a leg at rest) is in front of the hips, near their height.
  const FigurePart* shoe = nullptr;
  for (const FigurePart& p : f.parts())
    if (p.limb == Limb::LegLeft && (!shoe || p.pos.y < shoe->pos.y)) shoe = &p;
  const glm::vec3 foot = glm::vec3(m[static_cast<size_t>(Limb::LegLeft)] * glm::vec4(shoe->pos, 1));
  EXPECT_GT(foot.z, 0.5f);
  EXPECT_LT(std::abs(foot.y), 0.25f);
}

}  // namespace
