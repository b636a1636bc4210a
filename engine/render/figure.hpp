#pragma once
// A person drawn from primitives: what content says of them (build, height, skin,
// hair, clothes) is expanded once, at load, into parts hung on eight limbs (body,
// head, two upper arms with their forearms, two legs). The window poses the limbs every frame from the
// animation controller's state and the figure's own motion: an idle sway, a
// walking swing, and a pose per task state ("Brushing" lifts the right hand to the
// mouth). Headless runs load figures and never pose them.
//
// Figure space: the origin between the feet, +y up, +z the way the figure faces
// (every object's forward), +x its right hand's side (the camera's +x is the
// picture's right when it looks along +z).
#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/base/color.hpp"
#include "engine/core/object.hpp"
#include "engine/render/render.hpp"

namespace eng {

enum class Build { Woman, Man, Girl, Boy, Baby };
enum class HairStyle { Short, Long, Bun, Buns, Bald };
// The forearms hang from the upper arms at the elbows.
enum class Limb { Body, Head, ArmLeft, ArmRight, LegLeft, LegRight, ForearmLeft, ForearmRight };
constexpr int kLimbs = 8;

// What content gives; unset colours take the build's defaults.
struct FigureLook {
  Build build = Build::Woman;
  float height = 0;  // feet to crown; 0: the build's own
  Color skin{0.945f, 0.761f, 0.490f, 1};
  Color hair{0.365f, 0.251f, 0.216f, 1};
  HairStyle hair_style = HairStyle::Long;
  Color top{0.898f, 0.498f, 0.627f, 1};
  Color bottom{0.216f, 0.278f, 0.310f, 1};
  Color shoes{0.243f, 0.153f, 0.137f, 1};
  bool skirt = false;  // a skirt in the bottom's colour instead of trouser legs
  bool coat = false;   // a long coat in `coat_color` over the top and the sleeves
  Color coat_color{1, 1, 1, 1};
  bool tie = false;
  Color tie_color{0.718f, 0.110f, 0.110f, 1};
  bool cap = false;
  Color cap_color{0.082f, 0.396f, 0.753f, 1};
  float belly = 0;       // 0 none .. 1 late pregnancy
  bool sitting = false;  // seated: the origin is the seat, the thighs point forward
};

struct FigurePart {
  Primitive primitive = Primitive::Box;
  glm::vec3 size{1};
  glm::vec3 pos{0};  // centre, in figure space at rest
  Color color;
  Limb limb = Limb::Body;
};

// The angles of one frame's pose, in degrees. Arms and legs: `raise` swings the limb
// forward (+) or back (-) about its shoulder or hip, `spread` out to the side; the
// body bends forward (+) at the hips and leans to its left (+); the head nods
// forward (+). `lift` raises the whole figure (the step's bob), in metres.
struct FigurePose {
  float arm_raise[2] = {0, 0};  // left, right
  float arm_spread[2] = {0, 0};
  float arm_twist[2] = {0, 0};  // the upper arm turned about its length, so the elbow bends inward (+)
  float elbow[2] = {0, 0};      // the forearm's bend forward from the upper arm's line
  float leg_raise[2] = {0, 0};
  float body_bend = 0, body_lean = 0, head_nod = 0, lift = 0;
};

// The window's memory of a figure between frames; headless runs never touch it.
struct FigureMotion {
  bool seen = false;
  glm::vec3 last{0};
  double last_time = 0;
  float speed = 0;  // metres per second, smoothed
  float phase = 0;  // radians along the stride
};

class Figure : public Component {
  ENG_COMPONENT(Figure)
 public:
  // Expands `look` into `parts` and the limbs' pivots; the loader calls it once.
  void build(const FigureLook& look);
  const FigureLook& look() const { return look_; }
  const std::vector<FigurePart>& parts() const { return parts_; }
  float height() const { return height_; }
  // The joint each limb turns about (the body's is the hips' centre, a forearm's its elbow).
  const glm::vec3& pivot(Limb l) const { return pivots_[static_cast<size_t>(l)]; }
  // The matrices that take each limb's parts from their rest place to the pose (a
  // sitting figure keeps its legs forward and its hips on its origin, whatever the pose).
  std::array<glm::mat4, kLimbs> limb_matrices(const FigurePose& pose) const;

  bool visible = true;
  FigureMotion motion;

 private:
  FigureLook look_;
  std::vector<FigurePart> parts_;
  std::array<glm::vec3, kLimbs> pivots_{};
  float height_ = 0;
};

float default_height(Build b);

// Below this speed a figure stands; above it the legs swing with the distance walked.
constexpr float kWalkSpeed = 0.25f;

// The pose of a figure in animator state `state` (empty without a controller),
// `in_state` seconds after entering it, at game time `t`; `speed` and `phase` from
// its motion; `seed` (0..1) keeps a room of figures from swaying in step.
// A state named "Walk" swings the legs in place of the motion when it stands still;
// "Sleeping" and "Scan" hold still; an unknown state stands with the idle sway.
FigurePose figure_pose(std::string_view state, double in_state, double t, float speed, float phase, float seed);

// Advances `m` to the figure's world position `pos` at game time `t`: speed
// smoothed over a few frames, the stride phase grown with the distance walked.
// A jump of more than a few metres in one frame (a script placing the figure) is
// no walk. Time that does not move (a paused game) changes nothing.
void advance_motion(FigureMotion& m, const glm::vec3& pos, double t, float height);

}  // namespace eng
