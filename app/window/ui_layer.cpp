#include "app/window/ui_layer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app::window {

namespace {

ImU32 to_u32(const eng::Color& c) {
  auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

eng::Color tint(eng::Color c, float k, float alpha = 1) { return {c.r * k, c.g * k, c.b * k, c.a * alpha}; }

ImVec2 lo(const eng::ScreenRect& r) { return {r.x, r.y}; }
ImVec2 hi(const eng::ScreenRect& r) { return {r.x + r.w, r.y + r.h}; }

float normalized(const eng::Slider& s) {
  const float span = s.max_value() - s.min_value();
  return span > 0 ? std::clamp((s.value() - s.min_value()) / span, 0.0f, 1.0f) : 0.0f;
}

// A radial fill from the top centre, sweeping `amount` of a turn, covering the rect
// out to its corners: a fan of thin triangles whose outer points lie on the rect's edge.
void radial_fill(ImDrawList& dl, const eng::ScreenRect& r, float amount, bool clockwise, ImU32 col) {
  const ImVec2 c(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
  const float hw = r.w * 0.5f, hh = r.h * 0.5f;
  auto edge = [&](float a) {
    const float dx = std::cos(a), dy = std::sin(a);
    float t = 1e9f;
    if (std::abs(dx) > 1e-6f) t = std::min(t, hw / std::abs(dx));
    if (std::abs(dy) > 1e-6f) t = std::min(t, hh / std::abs(dy));
    return ImVec2(c.x + dx * t, c.y + dy * t);
  };
  const int steps = std::max(4, static_cast<int>(std::ceil(160 * amount)));
  const float start = -std::numbers::pi_v<float> / 2;  // straight up, y down
  const float sweep = 2 * std::numbers::pi_v<float> * amount * (clockwise ? 1.f : -1.f);
  ImVec2 prev = edge(start);
  for (int i = 1; i <= steps; ++i) {
    ImVec2 next = edge(start + sweep * static_cast<float>(i) / static_cast<float>(steps));
    dl.AddTriangleFilled(c, prev, next, col);
    prev = next;
  }
}

void fill_rect(ImDrawList& dl, const eng::ScreenRect& r, const eng::Color& color, eng::FillMethod method, float amount,
               bool clockwise) {
  const ImU32 col = to_u32(color);
  if (color.a <= 0 || r.w <= 0 || r.h <= 0) return;
  switch (method) {
    case eng::FillMethod::None:
      dl.AddRectFilled(lo(r), hi(r), col);
      return;
    case eng::FillMethod::Horizontal:
      if (amount > 0) dl.AddRectFilled(lo(r), ImVec2(r.x + r.w * amount, r.y + r.h), col);
      return;
    case eng::FillMethod::Vertical:  // from the bottom up
      if (amount > 0) dl.AddRectFilled(ImVec2(r.x, r.y + r.h * (1 - amount)), hi(r), col);
      return;
    case eng::FillMethod::Radial:
      if (amount >= 1)
        dl.AddRectFilled(lo(r), hi(r), col);
      else if (amount > 0)
        radial_fill(dl, r, amount, clockwise, col);
      return;
  }
}

// Where a slider's value runs along its rect: an interactable one keeps its knob
// inside the rect, so the ends of the range sit one knob radius in from its edges.
struct Track {
  float x0, x1, knob;
};
Track track_of(const eng::Slider& s, const eng::ScreenRect& r) {
  if (!s.interactable) return {r.x, r.x + r.w, 0};
  const float knob = std::min(std::max(4.0f, r.h * 0.42f), r.w * 0.25f);
  return {r.x + knob, r.x + r.w - knob, knob};
}

const eng::Color kSliderFill{0.91f, 0.34f, 0.49f, 1};    // the menu's accent pink
const eng::Color kSliderTrack{0.0f, 0.0f, 0.0f, 0.18f};  // under a slider with no image of its own

}  // namespace

void UiLayer::load_fonts(const std::string& ttf_path, std::string& warning) {
  text_.load(*ImGui::GetIO().Fonts, ttf_path, warning);
}

void UiLayer::refresh(eng::World& w, float width, float height) {
  width_ = width;
  height_ = height;
  widgets_.clear();
  groups_.clear();
  stack_.clear();
  int loose_group = -1;  // rects under no canvas
  int order = 0;
  for (auto it = w.roots().rbegin(); it != w.roots().rend(); ++it) stack_.push_back({*it, -1});
  while (!stack_.empty()) {
    Visit v = stack_.back();
    stack_.pop_back();
    eng::GameObject& o = *v.obj;
    if (o.destroy_pending() || !o.active_in_hierarchy()) continue;  // nor anything below it
    int group = v.group;
    if (const auto* canvas = o.get_component<eng::Canvas>()) {
      group = static_cast<int>(groups_.size());
      groups_.push_back({canvas->sort_order, group});
    }
    if (const auto* rt = o.get_component<eng::RectTransform>()) {
      UiWidget wd;
      wd.obj = &o;
      for (const auto& c : o.components()) {
        eng::Component* p = c.get();
        if (!wd.image) wd.image = dynamic_cast<const eng::Image*>(p);
        if (!wd.raw) wd.raw = dynamic_cast<const eng::RawImage*>(p);
        if (!wd.text) wd.text = dynamic_cast<const eng::Text*>(p);
        if (!wd.slider) wd.slider = dynamic_cast<eng::Slider*>(p);
        if (!wd.button) wd.button = dynamic_cast<eng::Button*>(p);
      }
      if (wd.image && o.name() == "Fill" && o.parent()) wd.fill_of = o.parent()->get_component<eng::Slider>();
      if (wd.catches() || wd.text) {
        if (group < 0) {
          if (loose_group < 0) {
            loose_group = static_cast<int>(groups_.size());
            groups_.push_back({0, loose_group});
          }
          group = loose_group;
        }
        wd.rect = rt->screen_rect(width, height).flipped(height);
        wd.group = group;
        wd.order = order++;
        widgets_.push_back(wd);
      }
    }
    for (auto c = o.children().rbegin(); c != o.children().rend(); ++c) stack_.push_back({*c, group});
  }
  std::sort(widgets_.begin(), widgets_.end(), [&](const UiWidget& a, const UiWidget& b) {
    const Group& ga = groups_[a.group];
    const Group& gb = groups_[b.group];
    if (ga.sort != gb.sort) return ga.sort < gb.sort;
    if (ga.seq != gb.seq) return ga.seq < gb.seq;
    return a.order < b.order;
  });
}

UiLayer::Hit UiLayer::hit_test(float x, float y) const {
  Hit h;
  for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it) {
    if (!it->catches() || !it->rect.contains(x, y)) continue;
    h.widget = &*it;
    for (eng::GameObject* o = it->obj; o; o = o->parent()) {
      if ((h.button = o->get_component<eng::Button>())) break;
      if ((h.slider = o->get_component<eng::Slider>())) break;
    }
    break;
  }
  return h;
}

void UiLayer::drag_to(eng::Slider& s, float x) {
  const auto* rt = s.game_object().get_component<eng::RectTransform>();
  if (!rt) return;
  const Track tr = track_of(s, rt->screen_rect(width_, height_));
  if (tr.x1 - tr.x0 <= 0) return;
  const float t = std::clamp((x - tr.x0) / (tr.x1 - tr.x0), 0.0f, 1.0f);
  s.set_value_from_player(s.min_value() + t * (s.max_value() - s.min_value()));
}

void UiLayer::pointer_down(eng::World& w, float x, float y) {
  refresh(w, width_, height_);
  const Hit h = hit_test(x, y);
  pressed_ = {};
  dragging_ = {};
  if (h.button) {
    pressed_ = h.button->game_object().id();
    h.button->press();
  } else if (h.slider && h.slider->interactable) {
    dragging_ = h.slider->game_object().id();
    drag_to(*h.slider, x);
  }
}

void UiLayer::pointer_move(eng::World& w, float x, float y) {
  pointer_hover(x, y);
  if (!dragging_.valid()) return;
  eng::GameObject* o = w.get(dragging_);
  eng::Slider* s = o ? o->get_component<eng::Slider>() : nullptr;
  if (!s) {
    dragging_ = {};
    return;
  }
  drag_to(*s, x);
}

void UiLayer::pointer_up(eng::World& w, float x, float y) {
  dragging_ = {};
  if (!pressed_.valid()) return;
  eng::GameObject* o = w.get(pressed_);
  pressed_ = {};
  eng::Button* b = o ? o->get_component<eng::Button>() : nullptr;
  if (!b) return;
  b->release();
  // A tap completes only where it began: the release's handlers may have hidden or
  // covered the button, so look again.
  refresh(w, width_, height_);
  if (hit_test(x, y).button == b) b->click();
}

bool UiLayer::click_button(eng::World& w, eng::GameObject& target, std::string& error) {
  if (!target.get_component<eng::Button>()) {
    error = fmt::format("{} has no button", target.path());
    return false;
  }
  if (!target.get_component<eng::RectTransform>()) {
    error = fmt::format("{} has no rect: it is not on the screen", target.path());
    return false;
  }
  refresh(w, width_, height_);
  const UiWidget* mine = nullptr;
  for (const UiWidget& wd : widgets_)
    if (wd.obj == &target) mine = &wd;
  if (!mine) {
    error = fmt::format("{} is not drawn", target.path());
    return false;
  }
  const eng::ScreenRect r = mine->rect;
  const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
  if (r.w <= 0 || r.h <= 0 || cx < 0 || cy < 0 || cx > width_ || cy > height_) {
    error = fmt::format("{} is not on the screen (its centre is at {:.0f}, {:.0f} of a {:.0f}x{:.0f} window)",
                        target.path(), cx, cy, width_, height_);
    return false;
  }
  const Hit h = hit_test(cx, cy);
  if (!h.button || &h.button->game_object() != &target) {
    error = fmt::format("{} is covered at its centre ({:.0f}, {:.0f}) by {}", target.path(), cx, cy,
                        h.widget ? h.widget->obj->path() : std::string("nothing"));
    return false;
  }
  pointer_down(w, cx, cy);
  pointer_up(w, cx, cy);
  return true;
}

void UiLayer::draw_widget(ImDrawList& dl, const UiWidget& wd, const Hit& hover, long frame) {
  const eng::ScreenRect& r = wd.rect;
  if (wd.image) {
    eng::Color c = wd.image->color;
    // The button's own image shows its state the usual way: a little darker under
    // the pointer, darker while held, faded when it cannot be used.
    if (wd.button) {
      if (!wd.button->interactable)
        c = tint(c, 0.78f, 0.5f);
      else if (wd.button->pressed())
        c = tint(c, 0.78f);
      else if (hover.button == wd.button)
        c = tint(c, 0.94f);
    }
    if (wd.fill_of)
      fill_rect(dl, r, c, eng::FillMethod::Horizontal, normalized(*wd.fill_of), true);
    else
      fill_rect(dl, r, c, wd.image->fill_method, wd.image->fill_amount(), wd.image->fill_clockwise);
  }
  if (wd.raw) fill_rect(dl, r, wd.raw->color, eng::FillMethod::None, 1, true);
  if (wd.slider) {
    const eng::Slider& s = *wd.slider;
    const float t = normalized(s);
    bool has_fill_child = false;
    for (const eng::GameObject* ch : wd.obj->children())
      if (ch->name() == "Fill" && ch->get_component<eng::Image>()) has_fill_child = true;
    if (!wd.image) fill_rect(dl, r, kSliderTrack, eng::FillMethod::None, 1, true);
    const Track tr = track_of(s, r);
    const float at = tr.x0 + (tr.x1 - tr.x0) * t;
    if (!has_fill_child) {
      // The bar runs from just inside the left edge to the value (the knob's centre).
      const float inset = std::min(r.h, r.w) * 0.15f;
      if (at > r.x + inset)
        dl.AddRectFilled(ImVec2(r.x + inset, r.y + inset), ImVec2(std::min(at, r.x + r.w - inset), r.y + r.h - inset),
                         to_u32(kSliderFill));
    }
    if (s.interactable) {
      const float radius = tr.knob;
      const ImVec2 c(at, r.y + r.h * 0.5f);
      dl.AddCircleFilled(ImVec2(c.x, c.y + 1.5f), radius, IM_COL32(0, 0, 0, 60), 32);
      dl.AddCircleFilled(c, radius, IM_COL32(255, 255, 255, 255), 32);
      dl.AddCircle(c, radius, IM_COL32(0, 0, 0, 70), 32, 1.5f);
    }
  }
  if (wd.text) text_.draw(dl, *wd.text, r, height_ / eng::kReferenceHeight, frame);
}

void UiLayer::draw(ImDrawList& dl, long frame) {
  const Hit hover = hit_test(hover_x_, hover_y_);
  for (const UiWidget& wd : widgets_) draw_widget(dl, wd, hover, frame);
}

}  // namespace app::window
