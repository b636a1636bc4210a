// Scene-file keys of render data:
//
//   "shape":  {"primitive": "box" | "sphere" | "capsule" | "cylinder" | "plane" ("box"),
//              "size": [x, y, z] ([1, 1, 1]), "color": "#ffffff", "visible": true}
//   "camera": {"fov": 60 (vertical degrees, 1 to 179), "near": 0.3, "far": 1000,
//              "clear": "#304d78", "depth": 0, "enabled": true}
//   "figure": {"build": "woman" | "man" | "girl" | "boy" | "baby" (required),
//              "height": metres from the feet to the crown (the build's own: 1.68, 1.82, 1.12, 1.2, 0.55),
//              "skin", "hair", "top", "bottom", "shoes": colours,
//              "hair_style": "short" | "long" | "bun" | "buns" | "bald" (woman long, girl buns, others short,
//                            baby bald),
//              "skirt": false, "coat": a colour (a long coat over the top), "tie": a colour, "cap": a colour,
//              "belly": 0 to 1 (0), "sitting": false (the origin is the seat), "visible": true}
//     A person: the object's origin is between the feet, facing its +z.
#include <fmt/format.h>

#include "engine/load/load_support.hpp"
#include "engine/render/figure.hpp"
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

void load_figure(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "figure";
  auto& f = obj.add_component<Figure>();
  FigureLook look;
  if (!load::members(ctx, v, kind,
                     {"build", "height", "skin", "hair", "hair_style", "top", "bottom", "shoes", "skirt", "coat", "tie",
                      "cap", "belly", "sitting", "visible"}))
    return;
  int build = 0;
  if (load::choice(ctx, v, kind, "build", {"woman", "man", "girl", "boy", "baby"}, build))
    look.build = static_cast<Build>(build);
  else if (!v.find("build"))
    ctx.fault(v.line, "a figure needs a \"build\": woman, man, girl, boy or baby");
  look.hair_style = look.build == Build::Woman  ? HairStyle::Long
                    : look.build == Build::Girl ? HairStyle::Buns
                    : look.build == Build::Baby ? HairStyle::Bald
                                                : HairStyle::Short;
  int style = 0;
  if (load::choice(ctx, v, kind, "hair_style", {"short", "long", "bun", "buns", "bald"}, style))
    look.hair_style = static_cast<HairStyle>(style);
  load::number(ctx, v, kind, "height", look.height, 0.2f, 3.0f);
  load::color(ctx, v, kind, "skin", look.skin);
  load::color(ctx, v, kind, "hair", look.hair);
  load::color(ctx, v, kind, "top", look.top);
  load::color(ctx, v, kind, "bottom", look.bottom);
  load::color(ctx, v, kind, "shoes", look.shoes);
  load::boolean(ctx, v, kind, "skirt", look.skirt);
  look.coat = load::color(ctx, v, kind, "coat", look.coat_color);
  look.tie = load::color(ctx, v, kind, "tie", look.tie_color);
  look.cap = load::color(ctx, v, kind, "cap", look.cap_color);
  load::number(ctx, v, kind, "belly", look.belly, 0.0f, 1.0f);
  load::boolean(ctx, v, kind, "sitting", look.sitting);
  load::boolean(ctx, v, kind, "visible", f.visible);
  f.build(look);
}

}  // namespace

void register_render_components() {
  register_component_loader("shape", load_shape);
  register_component_loader("camera", load_camera);
  register_component_loader("figure", load_figure);
}

}  // namespace eng
