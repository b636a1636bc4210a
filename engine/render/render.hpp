#pragma once
// What a window needs to draw the 3D scene: simple shapes standing in for models,
// and cameras. Headless runs load and keep these but never look at them.
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>

#include "engine/base/color.hpp"
#include "engine/core/object.hpp"

namespace eng {

enum class Primitive { Box, Sphere, Capsule, Cylinder, Plane };
std::string_view primitive_name(Primitive p);
std::optional<Primitive> primitive_from_name(std::string_view s);

// Drawn at its object's world pose and scale, centred on the object's origin.
// `size` is the box's extent; a sphere uses size.x as diameter; capsule and
// cylinder are size.x wide and size.y tall; a plane lies in x-z.
class Shape : public Component {
  ENG_COMPONENT(Shape)
 public:
  Primitive primitive = Primitive::Box;
  glm::vec3 size{1, 1, 1};
  Color color;
  bool visible = true;
};

// Looks along its object's forward axis (+z).
class Camera : public Component {
  ENG_COMPONENT(Camera)
 public:
  float fov = 60;  // vertical, degrees
  float near_plane = 0.3f;
  float far_plane = 1000;
  Color clear_color{0.19f, 0.30f, 0.47f, 1};
  float depth = 0;  // of the cameras that could draw, the highest depth wins
  bool enabled = true;
};

// The camera the screen shows: the enabled camera on an active object with the
// highest depth; of equal depths, the last in scene order (it would be drawn last,
// over the others). Null when there is none.
Camera* active_camera(World& w);

}  // namespace eng
