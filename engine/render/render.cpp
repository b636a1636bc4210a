/*
 * Converts primitive shapes to and from their names, and picks the scene's camera by a depth-first
 * walk over active objects.
 */
#include "engine/render/render.hpp"

#include "engine/core/world.hpp"

namespace eng {

std::string_view primitive_name(Primitive p) {
  switch (p) {
    case Primitive::Box:
      return "box";
    case Primitive::Sphere:
      return "sphere";
    case Primitive::Capsule:
      return "capsule";
    case Primitive::Cylinder:
      return "cylinder";
    case Primitive::Plane:
      return "plane";
  }
  return "box";
}

std::optional<Primitive> primitive_from_name(std::string_view s) {
  for (Primitive p : {Primitive::Box, Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder, Primitive::Plane})
    if (primitive_name(p) == s) return p;
  return std::nullopt;
}

Camera* active_camera(World& w) {
  Camera* best = nullptr;
  // Roots and children are pushed in reverse so that popping visits them in scene order; the >=
  // below then gives equal depths to the later camera.
  std::vector<GameObject*> stack(w.roots().rbegin(), w.roots().rend());
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // Skipping an object here also leaves out its whole subtree, since its children are never
    // pushed.
    if (g->destroy_pending() || !g->active_in_hierarchy()) continue;
    for (const auto& c : g->components())
      if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled && (!best || cam->depth >= best->depth))
        best = cam;
    for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) stack.push_back(*it);
  }
  return best;
}

}  // namespace eng
