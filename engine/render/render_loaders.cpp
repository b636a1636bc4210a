// Scene-file keys of render data:
//
//   "shape":  {"primitive": "box" | "sphere" | "capsule" | "cylinder" | "plane" ("box"),
//              "size": [x, y, z] ([1, 1, 1]), "color": "#ffffff", "visible": true}
//   "camera": {"fov": 60 (vertical degrees, 1 to 179), "near": 0.3, "far": 1000,
//              "clear": "#304d78", "depth": 0, "enabled": true}
#include <fmt/format.h>

#include "engine/load/load_support.hpp"
#include "engine/render/render.hpp"

namespace eng {

namespace {

void load_shape(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "shape";
  auto& s = obj.add_component<Shape>();
  if (!load::members(ctx, v, kind, {"primitive", "size", "color", "visible"})) return;
  int p = 0;
  if (load::choice(ctx, v, kind, "primitive", {"box", "sphere", "capsule", "cylinder", "plane"}, p))
    s.primitive = static_cast<Primitive>(p);
  if (load::numbers<3>(ctx, v, kind, "size", s.size, "[x, y, z]") && (s.size.x < 0 || s.size.y < 0 || s.size.z < 0))
    ctx.fault(v.find("size")->line, "\"size\" of shape must not be negative");
  load::color(ctx, v, kind, "color", s.color);
  load::boolean(ctx, v, kind, "visible", s.visible);
}

void load_camera(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "camera";
  auto& c = obj.add_component<Camera>();
  if (!load::members(ctx, v, kind, {"fov", "near", "far", "clear", "depth", "enabled"})) return;
  load::number(ctx, v, kind, "fov", c.fov, 1, 179);
  load::number(ctx, v, kind, "near", c.near_plane, 0.0001f, 1e6f);
  load::number(ctx, v, kind, "far", c.far_plane, 0.0001f, 1e7f);
  if (c.far_plane <= c.near_plane)
    ctx.fault(v.line,
              fmt::format("camera's far plane {} must lie beyond its near plane {}", c.far_plane, c.near_plane));
  load::color(ctx, v, kind, "clear", c.clear_color);
  load::number(ctx, v, kind, "depth", c.depth);
  load::boolean(ctx, v, kind, "enabled", c.enabled);
}

}  // namespace

void register_render_components() {
  register_component_loader("shape", load_shape);
  register_component_loader("camera", load_camera);
}

}  // namespace eng
