// Scene-file loaders of the physics components:
//   "rigidbody": {"kinematic": false, "mass": 1, "gravity": true, "freeze_rotation": true}
//   "collider":  {"shape": "box"|"sphere"|"capsule", "size": [x,y,z] (box), "radius": r,
//                 "height": h (capsule, total), "center": [x,y,z], "trigger": false, "enabled": true}
//   "character": {"radius": 0.3, "height": 1.8, "center": [x,y,z]}   (the walking capsule)
#include <fmt/format.h>

#include <cmath>

#include "engine/load/component_loader.hpp"
#include "engine/physics/components.hpp"

namespace eng {

namespace {

using jsonc::Value;

bool read_vec3(LoadContext& ctx, const Value& v, glm::vec3& out, std::string_view what) {
  if (!v.is_array() || v.items().size() != 3) {
    ctx.fault(v.line, fmt::format("{} must be a list of three numbers", what));
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    const Value& n = v.items()[static_cast<size_t>(i)];
    if (!n.is_number()) {
      ctx.fault(n.line, fmt::format("{} must be a list of three numbers", what));
      return false;
    }
    out[i] = static_cast<float>(n.as_number());
  }
  return true;
}

// Writes to out only on success, so a refused value leaves the caller's default in place. Testing
// for not above 0, instead of for 0 or less, also refuses NaN.
bool read_positive(LoadContext& ctx, const Value& v, float& out, std::string_view what) {
  if (!v.is_number() || !(v.as_number() > 0)) {
    ctx.fault(v.line, fmt::format("{} must be a number above 0", what));
    return false;
  }
  out = static_cast<float>(v.as_number());
  return true;
}

bool read_bool(LoadContext& ctx, const Value& v, bool& out, std::string_view what) {
  if (!v.is_bool()) {
    ctx.fault(v.line, fmt::format("{} must be true or false, not {}", what, v.kind_name()));
    return false;
  }
  out = v.as_bool();
  return true;
}

// Reports at the key's line, not the value's, and stops nothing: the caller goes on to the next
// member, so one load can list several faults.
void unknown(LoadContext& ctx, const jsonc::Member& m, std::string_view component, std::string_view known) {
  ctx.fault(m.key_line, fmt::format("unknown member \"{}\" of {}; known: {}", m.key, component, known));
}

// Adds the component before looking at the value, so even a value that is not an object leaves a
// RigidBody with its default settings. The members only fill in fields, which PhysicsScene::add
// copies into the simulation when the body joins.
void load_rigidbody(LoadContext& ctx, GameObject& o, const Value& v) {
  auto& rb = o.add_component<RigidBody>();
  if (!v.is_object()) {
    ctx.fault(v.line, "rigidbody must be an object");
    return;
  }
  for (const auto& m : v.members()) {
    bool kin = false;
    if (m.key == "kinematic") {
      // The quiet setter keeps content settings out of the trace; set_kinematic would write a
      // "body" record.
      if (read_bool(ctx, m.value, kin, "rigidbody.kinematic")) rb.set_kinematic_quiet(kin);
    } else if (m.key == "mass") {
      read_positive(ctx, m.value, rb.mass, "rigidbody.mass");
    } else if (m.key == "gravity") {
      read_bool(ctx, m.value, rb.use_gravity, "rigidbody.gravity");
    } else if (m.key == "freeze_rotation") {
      read_bool(ctx, m.value, rb.lock_rotation, "rigidbody.freeze_rotation");
    } else {
      unknown(ctx, m, "rigidbody", "kinematic, mass, gravity, freeze_rotation");
    }
  }
}

// Shared by "collider" and "character". With character set, the shape is fixed to a capsule, and
// "shape", "size" and "trigger" fail their conditions below and end up reported as unknown
// members.
void load_collider_into(LoadContext& ctx, Collider& c, const Value& v, std::string_view kind, bool character) {
  // Returning here leaves the shape the component was constructed with, which for a CharacterBody
  // is its default capsule.
  if (!v.is_object()) {
    ctx.fault(v.line, fmt::format("{} must be an object", kind));
    return;
  }
  glm::vec3 size = character ? glm::vec3(1) : glm::vec3(1);
  // The character values repeat those of the CharacterBody constructor and must stay equal to
  // them: the capsule is rebuilt below even when the file gives neither member.
  float radius = character ? 0.3f : 0.5f, height = character ? 1.8f : 2.0f;
  std::string shape = character ? "capsule" : "box";
  for (const auto& m : v.members()) {
    if (m.key == "shape" && !character) {
      if (!m.value.is_string() ||
          (m.value.as_string() != "box" && m.value.as_string() != "sphere" && m.value.as_string() != "capsule")) {
        ctx.fault(m.value.line, "collider.shape must be \"box\", \"sphere\" or \"capsule\"");
      } else {
        shape = m.value.as_string();
      }
    } else if (m.key == "size" && !character) {
      // Read into a local first, so that a size with a zero or negative axis is reported and the
      // default of 1 on each axis stays.
      glm::vec3 s;
      if (read_vec3(ctx, m.value, s, "collider.size")) {
        if (s.x <= 0 || s.y <= 0 || s.z <= 0)
          ctx.fault(m.value.line, "collider.size must be above 0 on every axis");
        else
          size = s;
      }
    } else if (m.key == "radius") {
      read_positive(ctx, m.value, radius, fmt::format("{}.radius", kind));
    } else if (m.key == "height") {
      read_positive(ctx, m.value, height, fmt::format("{}.height", kind));
    } else if (m.key == "center") {
      read_vec3(ctx, m.value, c.centre, fmt::format("{}.center", kind));
    } else if (m.key == "trigger" && !character) {
      read_bool(ctx, m.value, c.trigger, "collider.trigger");
    } else if (m.key == "enabled") {
      bool on = true;
      if (read_bool(ctx, m.value, on, fmt::format("{}.enabled", kind))) c.set_enabled(on);
    } else {
      unknown(ctx, m, kind,
              character ? "radius, height, center, enabled" : "shape, size, radius, height, center, trigger, enabled");
    }
  }
  // The shape is built only after the loop because members may come in any order, "radius" before
  // "shape" for instance. Members the chosen shape does not use, such as "radius" on a box, are
  // still checked but have no effect.
  if (shape == "box") c.shape = phys::Shape::box(size);
  if (shape == "sphere") c.shape = phys::Shape::sphere(radius);
  if (shape == "capsule") {
    // The height is the total one, both round ends included, so it cannot be less than twice the
    // radius. With radius 0.5 and height 0.8 the fault is reported and the height becomes 1.0. A
    // radius alone can cause this too: 1.2 needs 2.4, more than a collider's default height of
    // 2.0. The fault therefore uses the component's line, as "height" may be absent.
    if (height < 2 * radius) {
      ctx.fault(v.line, fmt::format("{}: height {} is less than twice the radius {}", kind, height, radius));
      height = 2 * radius;
    }
    c.shape = phys::Shape::capsule(radius, height);
  }
}

}  // namespace

// Must run before a scene is loaded, since the keys are unknown until then. Registering a key
// again replaces its loader.
void register_physics_components() {
  register_component_loader("rigidbody", load_rigidbody);
  register_component_loader("collider", [](LoadContext& ctx, GameObject& o, const Value& v) {
    load_collider_into(ctx, o.add_component<Collider>(), v, "collider", false);
  });
  // The component is created here as a CharacterBody because the shared loader sees only a
  // Collider; PhysicsScene::add later finds the real type by a cast and makes a walker of it.
  register_component_loader("character", [](LoadContext& ctx, GameObject& o, const Value& v) {
    load_collider_into(ctx, o.add_component<CharacterBody>(), v, "character", true);
  });
}

}  // namespace eng
