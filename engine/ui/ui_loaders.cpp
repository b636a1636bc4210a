// Scene-file keys of the widgets. Every member is optional; the defaults are the
// component's own. Pixel figures are reference pixels of the 1280x720 canvas.
//
//   "rect":     {"anchor": [minx, miny, maxx, maxy] (0.5 x4), "pivot": [x, y] (0.5, 0.5),
//                and either "offset": [left, bottom, right, top] (insets from the anchor
//                box's edges) or "size": [w, h] (100, 100) with "pos": [x, y] (0, 0)}
//   "canvas":   {"sort": int (0)}
//   "text":     {"text": "" , "size": 14, "color": "#323232", "align": "top-left"}
//   "slider":   {"min": 0, "max": 1, "value": min, "wholeNumbers": false, "interactable": true,
//                "onChange": [bindings]}   (an operation taking a number without "arg"
//                gets the slider's new value)
//   "image":    {"color": "#ffffff", "sprite": "", "fill": 1, "fillMethod": "none",
//                "clockwise": true}
//   "rawimage": {"color": "#ffffff", "texture": "", "uv": [x, y, w, h] ([0, 0, 1, 1])}
//   "button":   {"onClick": [], "onDown": [], "onUp": [], "interactable": true}
#include "engine/load/load_support.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/widgets.hpp"

namespace eng {

namespace {

void load_rect(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "rect";
  auto& rt = obj.add_component<RectTransform>();
  if (!load::members(ctx, v, kind, {"anchor", "offset", "size", "pos", "pivot"})) return;
  glm::vec4 anchor(0.5f);
  if (load::numbers<4>(ctx, v, kind, "anchor", anchor, "[minx, miny, maxx, maxy]")) {
    if (anchor.x > anchor.z || anchor.y > anchor.w)
      ctx.fault(v.find("anchor")->line, "\"anchor\" of rect has its minimum above its maximum");
    rt.anchor_min = {anchor.x, anchor.y};
    rt.anchor_max = {anchor.z, anchor.w};
  }
  load::numbers<2>(ctx, v, kind, "pivot", rt.pivot, "[x, y]");
  const jsonc::Value* offset = v.find("offset");
  if (offset && (v.find("size") || v.find("pos"))) {
    ctx.fault(offset->line, "rect takes either \"offset\" or \"size\" and \"pos\", not both");
    return;
  }
  glm::vec4 o;
  if (load::numbers<4>(ctx, v, kind, "offset", o, "[left, bottom, right, top]")) {
    rt.offset_min = {o.x, o.y};
    rt.offset_max = {-o.z, -o.w};
    return;
  }
  glm::vec2 size(100, 100), pos(0, 0);
  load::numbers<2>(ctx, v, kind, "size", size, "[w, h]");
  load::numbers<2>(ctx, v, kind, "pos", pos, "[x, y]");
  rt.set_size_and_pos(size, pos);
}

void load_canvas(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  auto& c = obj.add_component<Canvas>();
  if (!load::members(ctx, v, "canvas", {"sort"})) return;
  load::integer(ctx, v, "canvas", "sort", c.sort_order);
}

void load_text(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "text";
  auto& t = obj.add_component<Text>();
  if (!load::members(ctx, v, kind, {"text", "size", "color", "align"})) return;
  std::string s;
  if (load::string(ctx, v, kind, "text", s)) t.set_text_quiet(std::move(s));
  load::number(ctx, v, kind, "size", t.font_size, 1, 1000);
  load::color(ctx, v, kind, "color", t.color);
  int align = 0;
  if (load::choice(ctx, v, kind, "align",
                   {"top-left", "top", "top-right", "left", "center", "right", "bottom-left", "bottom", "bottom-right"},
                   align))
    t.align = static_cast<TextAlign>(align);
}

void load_slider(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "slider";
  auto& s = obj.add_component<Slider>();
  if (!load::members(ctx, v, kind, {"min", "max", "value", "wholeNumbers", "interactable", "onChange"})) return;
  float lo = 0, hi = 1;
  bool whole = false;
  load::number(ctx, v, kind, "min", lo);
  load::number(ctx, v, kind, "max", hi);
  if (lo > hi) {
    ctx.fault(v.find("min") ? v.find("min")->line : v.line, fmt::format("slider's min {} is above its max {}", lo, hi));
    std::swap(lo, hi);
  }
  float value = lo;
  load::number(ctx, v, kind, "value", value, lo, hi);
  load::boolean(ctx, v, kind, "wholeNumbers", whole);
  load::boolean(ctx, v, kind, "interactable", s.interactable);
  s.init(lo, hi, value, whole);
  load::binding_list(
      ctx, v, kind, "onChange", [&s](OpBinding b) { s.on_change.push_back(std::move(b)); }, true);
}

void load_image(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "image";
  auto& img = obj.add_component<Image>();
  if (!load::members(ctx, v, kind, {"color", "sprite", "fill", "fillMethod", "clockwise"})) return;
  load::color(ctx, v, kind, "color", img.color);
  load::string(ctx, v, kind, "sprite", img.sprite);
  float fill = 1;
  if (load::number(ctx, v, kind, "fill", fill, 0, 1)) img.set_fill_amount_quiet(fill);
  int method = 0;
  if (load::choice(ctx, v, kind, "fillMethod", {"none", "horizontal", "vertical", "radial"}, method))
    img.fill_method = static_cast<FillMethod>(method);
  load::boolean(ctx, v, kind, "clockwise", img.fill_clockwise);
}

void load_rawimage(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "rawimage";
  auto& img = obj.add_component<RawImage>();
  if (!load::members(ctx, v, kind, {"color", "texture", "uv"})) return;
  load::color(ctx, v, kind, "color", img.color);
  load::string(ctx, v, kind, "texture", img.texture);
  load::numbers<4>(ctx, v, kind, "uv", img.uv_rect, "[x, y, w, h]");
}

void load_button(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "button";
  auto& b = obj.add_component<Button>();
  if (!load::members(ctx, v, kind, {"onClick", "onDown", "onUp", "interactable"})) return;
  load::boolean(ctx, v, kind, "interactable", b.interactable);
  load::binding_list(ctx, v, kind, "onClick", [&b](OpBinding x) { b.on_click.push_back(std::move(x)); });
  load::binding_list(ctx, v, kind, "onDown", [&b](OpBinding x) { b.on_down.push_back(std::move(x)); });
  load::binding_list(ctx, v, kind, "onUp", [&b](OpBinding x) { b.on_up.push_back(std::move(x)); });
}

}  // namespace

void register_ui_components() {
  register_component_loader("rect", load_rect);
  register_component_loader("canvas", load_canvas);
  register_component_loader("text", load_text);
  register_component_loader("slider", load_slider);
  register_component_loader("image", load_image);
  register_component_loader("rawimage", load_rawimage);
  register_component_loader("button", load_button);
}

}  // namespace eng
