/*
 * Turns the world's object tree into a flat list of widgets, sorted from back to front, and serves
 * drawing, pointers and keyboard focus from that one list. refresh builds it, drawing walks it
 * forwards, and hit_test walks it backwards, so what is seen on top is also what is pressed. The
 * list holds raw pointers into the world, so it must be rebuilt once the world has run. Whatever
 * outlasts a frame (held controls, stick, focus, selection) is kept as an object id instead and
 * looked up again when needed. Presses and releases refresh the list themselves, using the size
 * given to the last refresh.
 */
#include "app/window/ui_layer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>

namespace app::window {

namespace {

ImU32 to_u32(const eng::Color& c) {
  // Clamping first keeps an out-of-range channel from spilling into its neighbours in the packed
  // colour; 0.5 becomes 127.5 and rounds to 128.
  auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// Scales brightness by k and opacity by alpha separately, so a control can darken without turning
// transparent.
eng::Color tint(eng::Color c, float k, float alpha = 1) { return {c.r * k, c.g * k, c.b * k, c.a * alpha}; }

ImVec2 lo(const eng::ScreenRect& r) { return {r.x, r.y}; }
ImVec2 hi(const eng::ScreenRect& r) { return {r.x + r.w, r.y + r.h}; }

// The slider's value as a share of its range: 30 in a range of 20 to 70 gives 10 / 50 = 0.2. An
// empty or reversed range gives 0 rather than a division by zero.
float normalized(const eng::Slider& s) {
  const float span = s.max_value() - s.min_value();
  return span > 0 ? std::clamp((s.value() - s.min_value()) / span, 0.0f, 1.0f) : 0.0f;
}

// A radial fill from the top centre, sweeping `amount` of a turn, covering the rect
// out to its corners: a fan of thin triangles whose outer points lie on the rect's edge.
void radial_fill(ImDrawList& dl, const eng::ScreenRect& r, float amount, bool clockwise, ImU32 col) {
  const ImVec2 c(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
  const float hw = r.w * 0.5f, hh = r.h * 0.5f;
  // Finds where a ray from the centre at angle a leaves the rect: the nearer of the side it would
  // meet and the top or bottom. In a 100x40 rect at 45 degrees these lie 70.7 and 28.3 away, so
  // the point is 28.3 out, on the bottom edge. A direction almost parallel to an edge skips that
  // edge, which avoids dividing by nearly zero.
  auto edge = [&](float a) {
    const float dx = std::cos(a), dy = std::sin(a);
    float t = 1e9f;
    if (std::abs(dx) > 1e-6f) t = std::min(t, hw / std::abs(dx));
    if (std::abs(dy) > 1e-6f) t = std::min(t, hh / std::abs(dy));
    return ImVec2(c.x + dx * t, c.y + dy * t);
  };
  // A full turn takes 160 triangles and a quarter turn 40; a tiny amount still gets 4.
  const int steps = std::max(4, static_cast<int>(std::ceil(160 * amount)));
  const float start = -std::numbers::pi_v<float> / 2;  // straight up, y down
  // With y pointing down, growing angles turn clockwise on the screen, hence the positive sign for
  // clockwise.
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
  // An invisible colour or an empty rect adds nothing to the draw list.
  if (color.a <= 0 || r.w <= 0 || r.h <= 0) return;
  switch (method) {
    case eng::FillMethod::None:
      dl.AddRectFilled(lo(r), hi(r), col);
      return;
    case eng::FillMethod::Horizontal:
      if (amount > 0) dl.AddRectFilled(lo(r), ImVec2(r.x + r.w * amount, r.y + r.h), col);
      return;
    case eng::FillMethod::Vertical:  // from the bottom up
      // The top edge comes down as the amount falls: at 0.2 a rect 50 high is filled from 40 below
      // its top to its bottom.
      if (amount > 0) dl.AddRectFilled(ImVec2(r.x, r.y + r.h * (1 - amount)), hi(r), col);
      return;
    case eng::FillMethod::Radial:
      // A full turn is simply the whole rect, so the fan is used only for a partial one.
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
  // x0 and x1 are where the minimum and maximum lie; knob is the knob's radius, 0 for a slider
  // that cannot be moved.
  float x0, x1, knob;
};
Track track_of(const eng::Slider& s, const eng::ScreenRect& r) {
  if (!s.interactable) return {r.x, r.x + r.w, 0};
  // The radius follows the height, with a floor of 4, but stays within a quarter of the width, so
  // at least half the width is left to travel. A 200x20 slider gets a radius of 8.4 and a track
  // from 8.4 to 191.6.
  const float knob = std::min(std::max(4.0f, r.h * 0.42f), r.w * 0.25f);
  return {r.x + knob, r.x + r.w - knob, knob};
}

const eng::Color kSliderFill{0.91f, 0.34f, 0.49f, 1};    // the menu's accent pink
const eng::Color kSliderTrack{0.0f, 0.0f, 0.0f, 0.18f};  // under a slider with no image of its own

}  // namespace

void UiLayer::load_fonts(const std::string& ttf_path, std::string& warning) {
  text_.load(*ImGui::GetIO().Fonts, ttf_path, warning);
}

glm::vec2 UiLayer::stick_vector(const eng::ScreenRect& pad, float x, float y) {
  const float radius = std::min(pad.w, pad.h) * 0.5f;
  // Written as a negation so that a NaN size is turned away along with zero and negative ones.
  if (!(radius > 0)) return {0, 0};
  // The y difference is taken the other way round because the window's y points down and the
  // stick's up. On a 100x100 pad at the origin, a pointer at (80, 50) gives (0.6, 0), and the
  // result is (0.6 - 0.15) / 0.85, about 0.53 to the right.
  const glm::vec2 d{(x - (pad.x + pad.w * 0.5f)) / radius, ((pad.y + pad.h * 0.5f) - y) / radius};
  const float len = glm::length(d);
  if (!(len > kStickDeadZone)) return {0, 0};
  // Rescaled past the dead zone so that the walk starts from a crawl, not a jump.
  return d / len * std::min(1.0f, (len - kStickDeadZone) / (1 - kStickDeadZone));
}

void UiLayer::set_stick(eng::GameObject* pad, eng::GameObject* knob) {
  const eng::ObjectId id = pad ? pad->id() : eng::ObjectId{};
  // Naming the same pad again keeps the hold, so this can be called before every refresh without
  // dropping the finger.
  if (id != stick_pad_) stick_held_ = false;
  stick_pad_ = id;
  stick_knob_ = knob ? knob->id() : eng::ObjectId{};
}

glm::vec2 UiLayer::stick() const {
  // Worked out on demand from the last pointer place and the pad's last rect, so the direction
  // stays while the finger rests and follows a pad that is laid out anew.
  return stick_held_ ? stick_vector(stick_rect_, stick_x_, stick_y_) : glm::vec2{0, 0};
}

// Unlike stick_vector this has no dead zone and keeps y down, so the knob follows even small
// movements. Past the radius the offset is shortened but keeps its direction: with radius 50, (60,
// 80) becomes (30, 40).
glm::vec2 UiLayer::knob_offset() const {
  if (!stick_held_) return {0, 0};
  const glm::vec2 d{stick_x_ - (stick_rect_.x + stick_rect_.w * 0.5f),
                    stick_y_ - (stick_rect_.y + stick_rect_.h * 0.5f)};
  const float radius = std::min(stick_rect_.w, stick_rect_.h) * 0.5f;
  const float len = glm::length(d);
  return len > radius ? d * (radius / len) : d;
}

// Walks the tree depth first with a stack of its own, handing each object the canvas group of its
// parent, and then sorts what it collected. The size is kept because the pointer methods refresh
// and measure with it later.
void UiLayer::refresh(eng::World& w, float width, float height) {
  width_ = width;
  height_ = height;
  bool stick_drawn = false;
  // Clearing keeps the vectors' capacity, so a scene of steady size needs no new memory for these
  // lists.
  widgets_.clear();
  groups_.clear();
  stack_.clear();
  int loose_group = -1;  // rects under no canvas
  int order = 0;
  // Pushed in reverse because the stack gives back the last one first; the first root is then
  // visited first. The children below are pushed the same way.
  for (auto it = w.roots().rbegin(); it != w.roots().rend(); ++it) stack_.push_back({*it, -1});
  while (!stack_.empty()) {
    Visit v = stack_.back();
    stack_.pop_back();
    eng::GameObject& o = *v.obj;
    if (o.destroy_pending() || !o.active_in_hierarchy()) continue;  // nor anything below it
    // Skipping here also skips everything underneath, since children are pushed only at the end of
    // the loop body.
    if (std::find(hidden_.begin(), hidden_.end(), o.id()) != hidden_.end()) continue;
    int group = v.group;
    if (const auto* canvas = o.get_component<eng::Canvas>()) {
      // A canvas inside another starts a group of its own, sorted by its own order and not its
      // parent's. The index doubles as seq, which records the order in which groups were met.
      group = static_cast<int>(groups_.size());
      groups_.push_back({canvas->sort_order, group});
    }
    if (const auto* rt = o.get_component<eng::RectTransform>()) {
      UiWidget wd;
      wd.obj = &o;
      for (const auto& c : o.components()) {
        eng::Component* p = c.get();
        // The first component of each kind wins; later ones of the same kind are ignored.
        if (!wd.image) wd.image = dynamic_cast<const eng::Image*>(p);
        if (!wd.raw) wd.raw = dynamic_cast<const eng::RawImage*>(p);
        if (!wd.text) wd.text = dynamic_cast<const eng::Text*>(p);
        if (!wd.slider) wd.slider = dynamic_cast<eng::Slider*>(p);
        if (!wd.button) wd.button = dynamic_cast<eng::Button*>(p);
      }
      if (wd.image && o.name() == "Fill" && o.parent()) wd.fill_of = o.parent()->get_component<eng::Slider>();
      // An object with a rect but nothing to show or press gets no entry, yet its children are
      // still visited.
      if (wd.catches() || wd.text) {
        if (group < 0) {
          // All rects outside a canvas share one group, made when the first of them turns up.
          if (loose_group < 0) {
            loose_group = static_cast<int>(groups_.size());
            groups_.push_back({0, loose_group});
          }
          group = loose_group;
        }
        // The layout's y points up and the window's down; from here on the list is in window
        // points with y down.
        wd.rect = rt->screen_rect(width, height).flipped(height);
        wd.group = group;
        wd.order = order++;
        widgets_.push_back(wd);
        if (o.id() == stick_pad_) {
          stick_rect_ = wd.rect;
          stick_drawn = true;
        }
      }
    }
    for (auto c = o.children().rbegin(); c != o.children().rend(); ++c) stack_.push_back({*c, group});
  }
  // A pad that is not on the screen cannot be held: the finger on it is let go.
  if (!stick_drawn) stick_held_ = false;
  // Compares canvas sort order, then the order the groups were met, then the visit order. The last
  // is unique, so no two widgets tie and std::sort gives the same result each time. Canvases met
  // with orders 5, 0, 0 are drawn second, third, first.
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
  // Backwards, so the first widget that catches the point is the topmost; nothing beneath it is
  // tried, even when it leads to no control.
  for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it) {
    if (!it->catches() || !it->rect.contains(x, y)) continue;
    h.widget = &*it;
    for (eng::GameObject* o = it->obj; o; o = o->parent()) {
      // On an object that has both, the button is found first and the slider is left null.
      if ((h.button = o->get_component<eng::Button>())) break;
      if ((h.slider = o->get_component<eng::Slider>())) break;
    }
    break;
  }
  return h;
}

// Sets the slider from the pointer's x alone, so a finger may stray above or below it while
// dragging. On a track from 10 to 110 with a range of 0 to 5, x = 60 gives 2.5 and x = 200 stops
// at 5.
void UiLayer::drag_to(eng::Slider& s, float x) {
  const auto* rt = s.game_object().get_component<eng::RectTransform>();
  if (!rt) return;
  // Measured afresh rather than taken from the widget list, so a move needs no refresh. Only the
  // rect's x and size matter here, which is why it is not flipped.
  const Track tr = track_of(s, rt->screen_rect(width_, height_));
  if (tr.x1 - tr.x0 <= 0) return;
  const float t = std::clamp((x - tr.x0) / (tr.x1 - tr.x0), 0.0f, 1.0f);
  s.set_value_from_player(s.min_value() + t * (s.max_value() - s.min_value()));
}

bool UiLayer::on_stick(const Hit& h) const {
  // hit_test climbs all the way up, so a button or slider above the pad takes the press from the
  // stick just as one inside it does.
  if (!h.widget || h.button || h.slider || !stick_pad_.valid()) return false;
  for (const eng::GameObject* o = h.widget->obj; o; o = o->parent())
    if (o->id() == stick_pad_) return true;
  return false;
}

void UiLayer::pointer_down(eng::World& w, float x, float y, PointerId id) {
  // A pointer that goes down again without having come up (its up was lost) lets go
  // of what it held first, without a click.
  pointer_up(w, -1e9f, -1e9f, id);
  // Letting go above may have run release handlers, and the world may have moved on since the last
  // list, so the hit test needs a fresh one.
  refresh(w, width_, height_);
  const Hit h = hit_test(x, y);
  if (on_stick(h)) {
    // A second finger on a held stick does nothing: the first keeps it.
    if (!stick_held_) {
      stick_held_ = true;
      stick_by_ = id;
      stick_x_ = x;
      stick_y_ = y;
    }
    return;
  }
  auto held_by_other = [&](const eng::ObjectId& o) {
    // Each entry has only one of its two ids set; the other stays empty and cannot match a live
    // object's id.
    return std::any_of(held_.begin(), held_.end(), [&](const Held& hd) { return hd.button == o || hd.slider == o; });
  };
  if (h.button) {
    const eng::ObjectId o = h.button->game_object().id();
    if (held_by_other(o)) return;  // another finger holds it down already
    // Recorded before press(), so the hold is already in place for anything the press sets off.
    held_.push_back({id, o, {}});
    h.button->press();
  } else if (h.slider && h.slider->interactable) {
    const eng::ObjectId o = h.slider->game_object().id();
    if (held_by_other(o)) return;
    held_.push_back({id, {}, o});
    // The slider jumps to the pointer at once, without waiting for a move.
    drag_to(*h.slider, x);
  }
}

void UiLayer::pointer_move(eng::World& w, float x, float y, PointerId id) {
  // Only the mouse hovers; a finger's moves leave the highlight where it was.
  if (id == kMouse) pointer_hover(x, y);
  if (stick_held_ && stick_by_ == id) {
    stick_x_ = x;
    stick_y_ = y;
    return;
  }
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->id != id || !it->slider.valid()) continue;
    // The object may have gone since the press, so it is looked up by id on every move, and the
    // hold is dropped when the slider is no longer there.
    eng::GameObject* o = w.get(it->slider);
    eng::Slider* s = o ? o->get_component<eng::Slider>() : nullptr;
    if (!s) {
      held_.erase(it);
      return;
    }
    drag_to(*s, x);
    return;
  }
}

void UiLayer::pointer_up(eng::World& w, float x, float y, PointerId id) {
  if (stick_held_ && stick_by_ == id) {
    stick_held_ = false;
    return;
  }
  // One match is enough: pointer_down lets go of the old hold before it adds another, so an id
  // never has two entries.
  auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& hd) { return hd.id == id; });
  if (it == held_.end()) return;
  const eng::ObjectId pressed = it->button;
  // The id is copied out and the entry removed before any handler runs, so a handler that reaches
  // back into the pointer methods finds this hold already ended.
  held_.erase(it);
  // A slider's hold has no button id and ends here, keeping the last value dragged to.
  if (!pressed.valid()) return;
  eng::GameObject* o = w.get(pressed);
  eng::Button* b = o ? o->get_component<eng::Button>() : nullptr;
  if (!b) return;
  b->release();
  // A tap completes only where it began: the release's handlers may have hidden or
  // covered the button, so look again.
  refresh(w, width_, height_);
  // b is only compared until the fresh list shows that it still exists. The far-off point that
  // pointer_down passes lies over no widget on the screen, so that release does not click.
  if (hit_test(x, y).button == b) b->click();
}

void UiLayer::cancel_pointers(eng::World& w) {
  stick_held_ = false;
  // Sliders keep the value they had. No hit test follows, so the list is not rebuilt.
  for (const Held& hd : held_) {
    eng::GameObject* o = hd.button.valid() ? w.get(hd.button) : nullptr;
    if (eng::Button* b = o ? o->get_component<eng::Button>() : nullptr) b->release();
  }
  held_.clear();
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
  // Only the centre is carried past this point as plain numbers, because `mine` and the hit below
  // point into a list that pointer_down rebuilds.
  const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
  if (r.w <= 0 || r.h <= 0 || cx < 0 || cy < 0 || cx > width_ || cy > height_) {
    error = fmt::format("{} is not on the screen (its centre is at {:.0f}, {:.0f} of a {:.0f}x{:.0f} window)",
                        target.path(), cx, cy, width_, height_);
    return false;
  }
  // Tested before anything is pressed, so a failure leaves the button untouched and can name what
  // lies over it.
  const Hit h = hit_test(cx, cy);
  if (!h.button || &h.button->game_object() != &target) {
    error = fmt::format("{} is covered at its centre ({:.0f}, {:.0f}) by {}", target.path(), cx, cy,
                        h.widget ? h.widget->obj->path() : std::string("nothing"));
    return false;
  }
  // A pointer of its own, so that a mouse button held meanwhile is left alone.
  constexpr PointerId kScript = kMouse + 1;
  pointer_down(w, cx, cy, kScript);
  pointer_up(w, cx, cy, kScript);
  return true;
}

// Paints one widget in layers: image, selection marks, raw image, slider, then text on top. The
// stick's parts take a shorter path that draws a disc instead of the rect.
void UiLayer::draw_widget(ImDrawList& dl, const UiWidget& wd, const Hit& hover, long frame) {
  const eng::ScreenRect& r = wd.rect;
  const bool pad = stick_pad_.valid() && wd.obj->id() == stick_pad_;
  const bool knob = stick_knob_.valid() && wd.obj->id() == stick_knob_;
  if ((pad || knob) && wd.image && !wd.button && !wd.slider) {
    // The stick's parts are round; the knob sits under the finger while it is held.
    const glm::vec2 off = knob ? knob_offset() : glm::vec2{0, 0};
    // Only the drawing moves; the knob's rect in the list, and so its hit area, stays where the
    // layout put it.
    const ImVec2 c(r.x + r.w * 0.5f + off.x, r.y + r.h * 0.5f + off.y);
    const float radius = std::min(r.w, r.h) * 0.5f;
    eng::Color col = wd.image->color;
    if (knob && stick_held_) col.a = std::min(1.0f, col.a + 0.25f);  // held: a little more solid
    if (radius > 0 && col.a > 0) {
      // Larger discs get more segments to stay round: radius 100 gives 60, while 20 is raised to
      // 24 and 200 is held at 96.
      const int segments = std::clamp(static_cast<int>(radius * 0.6f), 24, 96);
      dl.AddCircleFilled(c, radius, to_u32(col), segments);
      if (knob) dl.AddCircle(c, radius, IM_COL32(0, 0, 0, 50), segments, 1.5f);
    }
    if (wd.text) text_.draw(dl, *wd.text, r, eng::canvas_scale(width_, height_), frame);
    return;
  }
  if (wd.image) {
    eng::Color c = wd.image->color;
    // The button's own image shows its state the usual way: a little darker under
    // the pointer, darker while held, faded when it cannot be used.
    if (wd.button) {
      if (std::find(selected_.begin(), selected_.end(), wd.obj->id()) != selected_.end())
        c = {c.r + (1 - c.r) * 0.3f, c.g + (1 - c.g) * 0.3f, c.b + (1 - c.b) * 0.3f, c.a};  // lighter
      // The order decides: a button that cannot be used looks faded even while pressed or under
      // the pointer, and pressed wins over hovered.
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
  if (wd.button && std::find(selected_.begin(), selected_.end(), wd.obj->id()) != selected_.end()) {
    // The chosen one: a white border inside the button, and a bar under its label.
    const float k = std::max(1.0f, height_ / eng::kReferenceHeight);
    const float t = 4 * k;
    // A stroke is centred on its path, so moving the path in by half the thickness keeps the whole
    // border inside the button.
    dl.AddRect(ImVec2(r.x + t * 0.5f, r.y + t * 0.5f), ImVec2(r.x + r.w - t * 0.5f, r.y + r.h - t * 0.5f),
               IM_COL32(255, 255, 255, 255), 0, 0, t);
    dl.AddRectFilled(ImVec2(r.x + r.w * 0.3f, r.y + r.h - 3 * t), ImVec2(r.x + r.w * 0.7f, r.y + r.h - 2 * t),
                     IM_COL32(255, 255, 255, 255));
  }
  if (wd.raw) fill_rect(dl, r, wd.raw->color, eng::FillMethod::None, 1, true);
  if (wd.slider) {
    const eng::Slider& s = *wd.slider;
    const float t = normalized(s);
    bool has_fill_child = false;
    // Looks for the same kind of child that refresh marks with fill_of; that child draws the fill
    // as a widget of its own, so the bar here would double it.
    for (const eng::GameObject* ch : wd.obj->children())
      if (ch->name() == "Fill" && ch->get_component<eng::Image>()) has_fill_child = true;
    if (!wd.image) fill_rect(dl, r, kSliderTrack, eng::FillMethod::None, 1, true);
    const Track tr = track_of(s, r);
    // With a track from 8.4 to 191.6, a quarter of the range puts the knob's centre at 54.2.
    const float at = tr.x0 + (tr.x1 - tr.x0) * t;
    if (!has_fill_child) {
      // The bar runs from just inside the left edge to the value (the knob's centre).
      const float inset = std::min(r.h, r.w) * 0.15f;
      // Below the inset the bar would have no width, so none is drawn. Its right end is held to
      // the inset too, which matters for a slider without a knob, whose track reaches the very
      // edge.
      if (at > r.x + inset)
        dl.AddRectFilled(ImVec2(r.x + inset, r.y + inset), ImVec2(std::min(at, r.x + r.w - inset), r.y + r.h - inset),
                         to_u32(kSliderFill));
    }
    if (s.interactable) {
      const float radius = tr.knob;
      const ImVec2 c(at, r.y + r.h * 0.5f);
      // A soft shadow 1.5 points lower, drawn first so that the white knob covers most of it.
      dl.AddCircleFilled(ImVec2(c.x, c.y + 1.5f), radius, IM_COL32(0, 0, 0, 60), 32);
      dl.AddCircleFilled(c, radius, IM_COL32(255, 255, 255, 255), 32);
      dl.AddCircle(c, radius, IM_COL32(0, 0, 0, 70), 32, 1.5f);
    }
  }
  if (wd.text) text_.draw(dl, *wd.text, r, eng::canvas_scale(width_, height_), frame);
}

void UiLayer::draw(ImDrawList& dl, long frame) {
  // Tested once against the same list that is drawn, so draw_widget can match the hovered button
  // by pointer.
  const Hit hover = hit_test(hover_x_, hover_y_);
  for (const UiWidget& wd : widgets_) draw_widget(dl, wd, hover, frame);
  // Last, so that no widget covers the ring.
  draw_focus(dl);
}

void UiLayer::draw_focus(ImDrawList& dl) const {
  if (!focus_.valid()) return;
  for (const UiWidget& wd : widgets_) {
    if (wd.obj->id() != focus_) continue;
    // Amber with a dark edge outside it, so that it shows on light and dark alike.
    const float k = std::max(1.0f, height_ / eng::kReferenceHeight);
    const float gap = 3 * k, t = 4 * k;
    // Half the stroke is added to the gap so that the ring's inner edge sits exactly the gap away.
    // At k = 1 the amber covers 3 to 7 points outside the rect, and the dark line is centred 8
    // points out.
    const ImVec2 a(wd.rect.x - gap - t * 0.5f, wd.rect.y - gap - t * 0.5f);
    const ImVec2 b(wd.rect.x + wd.rect.w + gap + t * 0.5f, wd.rect.y + wd.rect.h + gap + t * 0.5f);
    dl.AddRect(ImVec2(a.x - t * 0.5f - k, a.y - t * 0.5f - k), ImVec2(b.x + t * 0.5f + k, b.y + t * 0.5f + k),
               IM_COL32(20, 20, 30, 200), 6 * k, 0, 1.5f * k);
    dl.AddRect(a, b, IM_COL32(255, 193, 7, 255), 5 * k, 0, t);
    return;
  }
}

void UiLayer::focusables(std::vector<FocusItem>& out) const {
  for (const UiWidget& wd : widgets_) {
    const bool button = wd.button && wd.button->usable() && wd.button->bound();
    // An object counts once: a button that can be used takes precedence over a slider on the same
    // object.
    const bool slider = !button && wd.slider && wd.slider->interactable;
    if (!button && !slider) continue;
    const float x = wd.rect.x + wd.rect.w * 0.5f, y = wd.rect.y + wd.rect.h * 0.5f;
    // An empty rect, or one whose centre is outside the window, cannot be reached.
    if (wd.rect.w <= 0 || wd.rect.h <= 0 || x < 0 || y < 0 || x > width_ || y > height_) continue;
    const Hit h = hit_test(x, y);
    if (button ? h.button != wd.button : h.slider != wd.slider) continue;  // under something
    const std::string& name = wd.obj->name();
    const bool back = button && (name == "Back" || name == "Close" || name == "NoButton" ||
                                 name.ends_with("BackButton") || name.ends_with("CloseButton"));
    out.push_back({wd.obj->id(), wd.rect, slider, back});
  }
}

namespace {
// The owner counts as being under itself.
bool under(const eng::GameObject* o, eng::ObjectId owner) {
  for (; o; o = o->parent())
    if (o->id() == owner) return true;
  return false;
}
}  // namespace

void UiLayer::draw(ImDrawList& dl, long frame, eng::ObjectId owner, void (*overlay)(ImDrawList&, const void*),
                   const void* ctx) {
  const Hit hover = hit_test(hover_x_, hover_y_);
  bool inside = false, done = false;
  for (const UiWidget& wd : widgets_) {
    const bool now = under(wd.obj, owner);
    // The overlay goes in just before the first widget that follows a run of the owner's widgets,
    // and `done` keeps it to one drawing even if more of them come later in the sort order.
    if (inside && !now && !done) {
      overlay(dl, ctx);
      done = true;
    }
    inside = now;
    draw_widget(dl, wd, hover, frame);
  }
  // Reached when the owner's widgets come last in the list or there are none.
  if (!done) overlay(dl, ctx);
  draw_focus(dl);
}

bool UiLayer::covered(float x, float y, eng::ObjectId owner) const {
  const Hit h = hit_test(x, y);
  // A point that hits nothing is not covered, and neither is one where the owner's own widget is
  // on top.
  return h.widget && !under(h.widget->obj, owner);
}

}  // namespace app::window
