#include "engine/render/figure.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {

namespace {

// Proportions as fractions of the height. Children and babies have larger heads
// and shorter legs for their size, which is most of what makes them read as young.
struct Proportions {
  float leg, torso, head, shoulders, waist, arm, limb, depth;
};

Proportions proportions(Build b) {
  switch (b) {
    case Build::Woman:
      return {0.47f, 0.33f, 0.135f, 0.235f, 0.185f, 0.40f, 0.052f, 0.12f};
    case Build::Man:
      return {0.47f, 0.33f, 0.13f, 0.26f, 0.21f, 0.41f, 0.056f, 0.13f};
    case Build::Girl:
    case Build::Boy:
      return {0.42f, 0.32f, 0.19f, 0.25f, 0.21f, 0.38f, 0.06f, 0.13f};
    case Build::Baby:
      return {0.33f, 0.36f, 0.28f, 0.30f, 0.28f, 0.30f, 0.09f, 0.20f};
  }
  return proportions(Build::Woman);
}

float rad(float deg) { return glm::radians(deg); }

}  // namespace

float default_height(Build b) {
  switch (b) {
    case Build::Woman:
      return 1.68f;
    case Build::Man:
      return 1.82f;
    case Build::Girl:
      return 1.12f;
    case Build::Boy:
      return 1.2f;
    case Build::Baby:
      return 0.55f;
  }
  return 1.7f;
}

void Figure::build(const FigureLook& look) {
  look_ = look;
  const float h = look.height > 0 ? look.height : default_height(look.build);
  height_ = h;
  const Proportions p = proportions(look.build);
  parts_.clear();
  auto add = [&](Limb l, Primitive prim, glm::vec3 size, glm::vec3 pos, Color c) {
    parts_.push_back({prim, size, pos, c, l});
  };

  const float hip_y = p.leg * h, torso_h = p.torso * h, neck_y = hip_y + torso_h;
  // The neck takes what the legs, the torso and the head leave of the height.
  const float neck = std::max(0.02f, 1.0f - p.leg - p.torso - p.head) * h;
  const float head_d = p.head * h, head_y = neck_y + neck + head_d * 0.5f;
  const float shoulder_w = p.shoulders * h, waist_w = p.waist * h, depth = p.depth * h;
  const float limb_w = p.limb * h, arm_len = p.arm * h;
  const float hip_x = waist_w * 0.27f, shoulder_x = shoulder_w * 0.5f + limb_w * 0.45f;
  const float shoulder_y = neck_y - limb_w * 0.6f;

  pivots_[static_cast<size_t>(Limb::Body)] = {0, hip_y, 0};
  pivots_[static_cast<size_t>(Limb::Head)] = {0, neck_y, 0};
  pivots_[static_cast<size_t>(Limb::ArmLeft)] = {-shoulder_x, shoulder_y, 0};
  pivots_[static_cast<size_t>(Limb::ArmRight)] = {shoulder_x, shoulder_y, 0};
  pivots_[static_cast<size_t>(Limb::LegLeft)] = {-hip_x, hip_y, 0};
  pivots_[static_cast<size_t>(Limb::LegRight)] = {hip_x, hip_y, 0};
  pivots_[static_cast<size_t>(Limb::ForearmLeft)] = {-shoulder_x, shoulder_y - arm_len * 0.5f, 0};
  pivots_[static_cast<size_t>(Limb::ForearmRight)] = {shoulder_x, shoulder_y - arm_len * 0.5f, 0};

  // Body: the torso narrows from the shoulders to the waist (two boxes), the neck.
  const Color top = look.coat ? look.coat_color : look.top;
  add(Limb::Body, Primitive::Box, {shoulder_w, torso_h * 0.55f, depth}, {0, hip_y + torso_h * 0.72f, 0}, top);
  add(Limb::Body, Primitive::Box, {waist_w, torso_h * 0.5f, depth * 0.92f}, {0, hip_y + torso_h * 0.25f, 0}, top);
  add(Limb::Body, Primitive::Cylinder, {limb_w * 0.9f, neck + 0.02f * h, limb_w * 0.9f}, {0, neck_y + neck * 0.5f, 0},
      look.skin);
  if (look.coat) {
    // The open front of the coat shows the top beneath; the coat's skirt hangs to the knees.
    add(Limb::Body, Primitive::Box, {shoulder_w * 0.3f, torso_h * 0.9f, 0.01f},
        {0, hip_y + torso_h * 0.5f, depth * 0.5f + 0.004f}, look.top);
    add(Limb::Body, Primitive::Box, {waist_w * 1.12f, hip_y * 0.5f, depth * 1.05f}, {0, hip_y * 0.76f, 0},
        look.coat_color);
  }
  if (look.tie)
    add(Limb::Body, Primitive::Box, {0.06f * h * 0.6f, torso_h * 0.6f, 0.012f},
        {0, neck_y - torso_h * 0.32f, depth * 0.5f + (look.coat ? 0.012f : 0.006f)}, look.tie_color);
  if (look.belly > 0) {
    const float d = (0.12f + 0.1f * std::min(look.belly, 1.0f)) * h;
    add(Limb::Body, Primitive::Sphere, {d, d, d}, {0, hip_y + torso_h * 0.3f, depth * 0.5f - d * 0.18f}, top);
  }
  if (look.skirt)
    add(Limb::Body, Primitive::Cylinder, {waist_w * 1.25f, hip_y * 0.45f, waist_w * 1.25f},
        {0, hip_y - hip_y * 0.2f, 0}, look.bottom);

  // Head: the face, two eyes (which way the figure looks), the hair.
  add(Limb::Head, Primitive::Sphere, {head_d, head_d, head_d}, {0, head_y, 0}, look.skin);
  const float eye = head_d * 0.12f;
  for (float side : {-1.f, 1.f})
    add(Limb::Head, Primitive::Sphere, {eye, eye, eye},
        {side * head_d * 0.18f, head_y + head_d * 0.06f, head_d * 0.45f}, {0.13f, 0.11f, 0.10f, 1});
  if (look.hair_style != HairStyle::Bald) {
    const float cap_d = head_d * 1.07f;
    add(Limb::Head, Primitive::Sphere, {cap_d, cap_d * 0.62f, cap_d}, {0, head_y + head_d * 0.2f, -head_d * 0.06f},
        look.hair);
    switch (look.hair_style) {
      case HairStyle::Long:
        add(Limb::Head, Primitive::Box, {head_d * 0.95f, head_d * 1.1f, head_d * 0.25f},
            {0, head_y - head_d * 0.3f, -head_d * 0.4f}, look.hair);
        break;
      case HairStyle::Bun:
        add(Limb::Head, Primitive::Sphere, glm::vec3(head_d * 0.42f), {0, head_y + head_d * 0.3f, -head_d * 0.5f},
            look.hair);
        break;
      case HairStyle::Buns:
        for (float side : {-1.f, 1.f})
          add(Limb::Head, Primitive::Sphere, glm::vec3(head_d * 0.38f),
              {side * head_d * 0.5f, head_y + head_d * 0.25f, -head_d * 0.1f}, look.hair);
        break;
      case HairStyle::Short:
      case HairStyle::Bald:
        break;
    }
  }
  if (look.cap) {
    add(Limb::Head, Primitive::Sphere, {head_d * 1.1f, head_d * 0.55f, head_d * 1.1f}, {0, head_y + head_d * 0.28f, 0},
        look.cap_color);
    add(Limb::Head, Primitive::Box, {head_d * 0.8f, head_d * 0.06f, head_d * 0.5f},
        {0, head_y + head_d * 0.2f, head_d * 0.55f}, look.cap_color);
  }

  // Arms: the upper arm in its sleeve; the forearm from the elbow, sleeved for an adult
  // and bare below a child's short sleeve; a hand.
  const Color sleeve = look.coat ? look.coat_color : look.top;
  const bool child = look.build == Build::Girl || look.build == Build::Boy || look.build == Build::Baby;
  const float upper = arm_len * 0.5f, fore = arm_len - upper;
  for (auto [arm, forearm] : {std::pair{Limb::ArmLeft, Limb::ForearmLeft}, {Limb::ArmRight, Limb::ForearmRight}}) {
    const glm::vec3 s = pivot(arm), e = pivot(forearm);
    add(arm, Primitive::Capsule, {limb_w, upper + limb_w, limb_w}, {s.x, s.y - upper * 0.5f, 0}, sleeve);
    add(forearm, Primitive::Capsule, {limb_w * 0.9f, fore + limb_w * 0.9f, limb_w * 0.9f}, {e.x, e.y - fore * 0.5f, 0},
        child && !look.coat ? look.skin : sleeve);
    add(forearm, Primitive::Sphere, glm::vec3(limb_w * 1.2f), {e.x, e.y - fore - limb_w * 0.35f, 0}, look.skin);
  }

  // Legs: trousers (or bare legs under a skirt), shoes that point forward.
  const float leg_w = limb_w * 1.3f;
  for (Limb l : {Limb::LegLeft, Limb::LegRight}) {
    const glm::vec3 s = pivot(l);
    const float leg_len = hip_y - 0.05f * h;
    add(l, Primitive::Capsule, {leg_w, leg_len + leg_w * 0.5f, leg_w}, {s.x, s.y - leg_len * 0.5f, 0},
        look.skirt ? look.skin : look.bottom);
    add(l, Primitive::Box, {leg_w * 1.05f, 0.05f * h, leg_w * 1.9f}, {s.x, 0.025f * h, leg_w * 0.35f}, look.shoes);
  }
}

std::array<glm::mat4, kLimbs> Figure::limb_matrices(const FigurePose& given) const {
  std::array<glm::mat4, kLimbs> m;
  FigurePose pose = given;
  if (look_.sitting) {
    pose.leg_raise[0] = pose.leg_raise[1] = 85;
    pose.lift = -pivot(Limb::Body).y;
    pose.body_bend = std::min(pose.body_bend, 5.0f);
  }
  const glm::mat4 root = glm::translate(glm::mat4(1), {0, pose.lift, 0});
  // Turns about `pivot`: a point is turned about y first, then z, then x.
  auto about = [](const glm::mat4& base, const glm::vec3& pivot, float x_deg, float z_deg, float y_deg = 0) {
    glm::mat4 r = glm::translate(base, pivot);
    if (x_deg != 0) r = glm::rotate(r, rad(x_deg), {1, 0, 0});
    if (z_deg != 0) r = glm::rotate(r, rad(z_deg), {0, 0, 1});
    if (y_deg != 0) r = glm::rotate(r, rad(y_deg), {0, 1, 0});
    return glm::translate(r, -pivot);
  };
  const glm::mat4 body = about(root, pivot(Limb::Body), pose.body_bend, pose.body_lean);
  m[static_cast<size_t>(Limb::Body)] = body;
  m[static_cast<size_t>(Limb::Head)] = about(body, pivot(Limb::Head), pose.head_nod, 0);
  // A forward raise turns the hanging arm (-y) toward +z: a negative turn about x.
  // The left arm (-x) spreads toward -x, the right toward +x.
  // Inward is +x for the left arm, -x for the right: a twist of the right arm turns its
  // forward (+z) toward -x.
  m[static_cast<size_t>(Limb::ArmLeft)] =
      about(body, pivot(Limb::ArmLeft), -pose.arm_raise[0], -pose.arm_spread[0], pose.arm_twist[0]);
  m[static_cast<size_t>(Limb::ArmRight)] =
      about(body, pivot(Limb::ArmRight), -pose.arm_raise[1], pose.arm_spread[1], -pose.arm_twist[1]);
  // The elbow bends the forearm forward within the upper arm's frame, as a raise does.
  m[static_cast<size_t>(Limb::ForearmLeft)] =
      about(m[static_cast<size_t>(Limb::ArmLeft)], pivot(Limb::ForearmLeft), -pose.elbow[0], 0);
  m[static_cast<size_t>(Limb::ForearmRight)] =
      about(m[static_cast<size_t>(Limb::ArmRight)], pivot(Limb::ForearmRight), -pose.elbow[1], 0);
  m[static_cast<size_t>(Limb::LegLeft)] = about(root, pivot(Limb::LegLeft), -pose.leg_raise[0], 0);
  m[static_cast<size_t>(Limb::LegRight)] = about(root, pivot(Limb::LegRight), -pose.leg_raise[1], 0);
  return m;
}

FigurePose figure_pose(std::string_view state, double in_state, double t, float speed, float phase, float seed) {
  FigurePose p;
  const float tt = static_cast<float>(t) + seed * 7.3f;
  const float since = static_cast<float>(std::max(0.0, in_state));
  const bool still = state == "Sleeping" || state == "Scan";
  if (still) return p;

  const bool walk_state = state == "Walk" || state == "Walking";
  if (speed > kWalkSpeed || walk_state) {
    // The stride: legs opposite each other, each arm with the other side's leg,
    // a bob at every footfall. The swing grows with the speed up to a brisk walk.
    const float k = walk_state && speed <= kWalkSpeed ? 0.8f : std::clamp(speed / 1.6f, 0.35f, 1.0f);
    const float ph = walk_state && speed <= kWalkSpeed ? tt * 6.0f : phase;
    const float s = std::sin(ph);
    p.leg_raise[0] = 28 * k * s;
    p.leg_raise[1] = -28 * k * s;
    p.arm_raise[0] = -22 * k * s;
    p.arm_raise[1] = 22 * k * s;
    p.arm_spread[0] = p.arm_spread[1] = 4;
    p.elbow[0] = 12 + 10 * k * std::max(0.0f, -s);
    p.elbow[1] = 12 + 10 * k * std::max(0.0f, s);
    p.lift = 0.025f * k * std::abs(std::cos(ph));
    p.body_bend = 3 * k;
    return p;
  }

  // Standing: breathing and a slow sway that never lines up between figures.
  p.body_lean = 1.6f * std::sin(tt * 0.9f);
  p.body_bend = 0.8f * std::sin(tt * 1.7f);
  p.head_nod = 2.5f * std::sin(tt * 0.55f + 1.0f);
  p.arm_raise[0] = 3 * std::sin(tt * 0.9f + 0.5f);
  p.arm_raise[1] = -3 * std::sin(tt * 0.9f + 0.5f);
  p.arm_spread[0] = p.arm_spread[1] = 5;
  p.elbow[0] = p.elbow[1] = 8;

  const float wag = std::sin(since * 9.0f);  // a quick back and forth of the working hand
  if (state == "Brushing") {
    // The hand at the mouth, the brush going side to side.
    p.arm_raise[1] = 85;
    p.arm_twist[1] = 45 + 8 * wag;
    p.elbow[1] = 118;
  } else if (state == "Instructing") {
    p.arm_raise[1] = 80 + 10 * std::sin(since * 4.0f);
    p.elbow[1] = 10;
    p.head_nod = 4;
  } else if (state == "Cooking") {
    p.arm_raise[0] = p.arm_raise[1] = 30;
    p.elbow[0] = p.elbow[1] = 60;
    p.arm_spread[1] = 8 + 10 * std::sin(since * 5.0f);  // stirring
    p.body_bend = 8;
    p.head_nod = 14;
  } else if (state == "Carrying" || state == "Serving") {
    const bool serving = state == "Serving";
    p.arm_raise[0] = p.arm_raise[1] = serving ? 50 : 20;
    p.elbow[0] = p.elbow[1] = serving ? 40 : 75;
    p.arm_spread[0] = p.arm_spread[1] = -4;
    p.body_bend = serving ? 12 : 0;
  } else if (state == "TakingMedicine") {
    p.arm_raise[1] = 90;
    p.arm_spread[1] = 5;
    p.arm_twist[1] = 50;
    p.elbow[1] = 120;
    p.head_nod = -12;
  } else if (state == "Phoning") {
    // The phone at the ear.
    p.arm_raise[1] = 110;
    p.arm_spread[1] = 5;
    p.arm_twist[1] = 20;
    p.elbow[1] = 135;
    p.head_nod = 6;
  } else if (state == "Exercise") {
    // Arms up over the head and down again.
    const float up = 0.5f - 0.5f * std::cos(since * 3.0f);
    p.arm_raise[0] = p.arm_raise[1] = 0;
    p.elbow[0] = p.elbow[1] = 5;
    p.arm_spread[0] = p.arm_spread[1] = 10 + 160 * up;
  } else if (state == "Lifting") {
    // Curls: the forearms come up and go down.
    const float up = 0.5f - 0.5f * std::cos(since * 2.5f);
    p.arm_raise[0] = p.arm_raise[1] = 10;
    p.elbow[0] = p.elbow[1] = 20 + 110 * up;
    p.body_bend = 4 * (1 - up);
  } else if (state == "Stretching") {
    p.body_lean = 16 * std::sin(since * 1.2f);
    p.arm_spread[0] = p.arm_spread[1] = 150;
    p.elbow[0] = p.elbow[1] = 0;
  } else if (state == "jazz") {  // the four dances of the dance game
    // Jazz hands: both arms up and out, shaking, the hips swaying.
    p.arm_raise[0] = p.arm_raise[1] = 100 + 15 * std::sin(since * 8.0f);
    p.arm_spread[0] = p.arm_spread[1] = 60;
    p.body_lean = 10 * std::sin(since * 4.0f);
  } else if (state == "Flok") {
    // Folk: hands at the hips, hopping from one foot to the other.
    const float hop = std::sin(since * 6.0f);
    p.arm_raise[0] = p.arm_raise[1] = 20;
    p.arm_spread[0] = p.arm_spread[1] = 35;
    p.leg_raise[0] = 30 * std::max(0.0f, hop);
    p.leg_raise[1] = 30 * std::max(0.0f, -hop);
    p.lift = 0.05f * std::abs(hop);
  } else if (state == "Hiphop") {
    // Arms pumping in turn over a bounce.
    const float pump = std::sin(since * 7.0f);
    p.arm_raise[0] = 90 + 60 * pump;
    p.arm_raise[1] = 90 - 60 * pump;
    p.body_bend = 10 + 6 * std::sin(since * 14.0f);
    p.head_nod = 10 * pump;
  } else if (state == "irish") {
    // Arms still at the sides, quick high kicks.
    const float kick = std::sin(since * 9.0f);
    p.arm_raise[0] = p.arm_raise[1] = 0;
    p.arm_spread[0] = p.arm_spread[1] = 2;
    p.leg_raise[0] = 45 * std::max(0.0f, kick);
    p.leg_raise[1] = 45 * std::max(0.0f, -kick);
    p.lift = 0.08f * std::abs(kick);
  } else if (state == "Getting Up") {
    // From lying to sitting up over two and a half seconds.
    const float k = std::clamp(since / 2.5f, 0.0f, 1.0f);
    p.body_bend = 85 * k;
    p.leg_raise[0] = p.leg_raise[1] = 0;
  }
  return p;
}

void advance_motion(FigureMotion& m, const glm::vec3& pos, double t, float height) {
  if (!m.seen) {
    m = {true, pos, t, 0, 0};
    return;
  }
  const double dt = t - m.last_time;
  if (dt <= 0) return;  // the same frame again, or a paused game
  const glm::vec3 d = pos - m.last;
  const float dist = std::sqrt(d.x * d.x + d.z * d.z);
  m.last = pos;
  m.last_time = t;
  if (dist > 3.0f) {  // placed by a script, not walked
    m.speed = 0;
    return;
  }
  const float v = dist / static_cast<float>(dt);
  const float a = static_cast<float>(std::min(1.0, dt * 10.0));  // about a tenth of a second to follow
  m.speed += (v - m.speed) * a;
  // One stride (two steps) every 1.4 heights walked.
  m.phase = std::fmod(m.phase + dist / std::max(height * 1.4f, 0.1f) * 6.2831853f, 6.2831853f);
}

}  // namespace eng
