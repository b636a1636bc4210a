/*
 * The traced setters drop a value that changes nothing, then store it and write a trace event if
 * the world has a trace; a slider then runs its bindings and after them its listeners. Buttons
 * enter a per-world index the first time they are told their activity, and a search by script and
 * operation walks that index, then sorts what it found into hierarchy order. Size tags in text are
 * split by a free function that touches no component.
 */
#include "engine/ui/widgets.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/object_event.hpp"
#include "engine/core/world.hpp"

namespace eng {

// ---------------------------------------------------------------------------
// Text

void Text::set_text(std::string_view t) {
  if (t == text_) return;
  text_.assign(t);
  if (TraceWriter* tr = game_object().world().trace())
    begin_object_event(*tr, "text", game_object()).str("v", text_).end();
}

namespace {

struct Token {
  enum Kind { Literal, Open, Close } kind = Literal;
  size_t begin = 0, end = 0;  // the token's bytes in the text
  float size = 0;             // Open
  // A closing tag knows this when it is read; an opening tag is marked later, when its closing tag
  // turns up. Tags left unpaired are drawn as text.
  bool paired = false;
};

// "<size=N>" at `pos`: its length and size, or 0.
size_t match_open(std::string_view text, size_t pos, float& size) {
  constexpr std::string_view head = "<size=";
  if (text.substr(pos, head.size()) != head) return 0;
  size_t num = pos + head.size();
  size_t close = text.find('>', num);
  if (close == std::string_view::npos || close == num) return 0;
  float v = 0;
  auto [ptr, ec] = std::from_chars(text.data() + num, text.data() + close, v);
  // The number must fill everything up to the bracket, so 12px is refused. Writing the test as !(v
  // > 0) also refuses NaN, which from_chars can parse.
  if (ec != std::errc() || ptr != text.data() + close || !(v > 0) || !std::isfinite(v)) return 0;
  size = v;
  return close + 1 - pos;
}

}  // namespace

// Two passes, because an opening tag counts only once its closing tag is found: the first cuts
// tokens and pairs tags, the second builds runs from a stack of sizes. With base 14, the letter a,
// then b inside a size 20 pair, then c give runs of 14, 20 and 14. Empty text gives no runs.
std::vector<TextRun> split_size_runs(std::string_view text, float base_size) {
  constexpr std::string_view close_tag = "</size>";
  std::vector<Token> tokens;
  std::vector<size_t> open_stack;
  size_t i = 0;
  while (i < text.size()) {
    float size = 0;
    if (text[i] == '<') {
      if (size_t n = match_open(text, i, size)) {
        open_stack.push_back(tokens.size());
        tokens.push_back({Token::Open, i, i + n, size});
        i += n;
        continue;
      }
      if (text.substr(i, close_tag.size()) == close_tag) {
        Token t{Token::Close, i, i + close_tag.size()};
        // A closing tag takes the innermost opening tag still waiting. With size 20 opened, then
        // size 30, and a single closing tag, the 30 is paired and the 20 stays literal text.
        if (!open_stack.empty()) {
          tokens[open_stack.back()].paired = true;
          open_stack.pop_back();
          t.paired = true;
        }
        tokens.push_back(t);
        i += close_tag.size();
        continue;
      }
    }
    // Searching from i + 1 steps over a bracket at i that began no tag; searching from i would
    // find it again and never advance.
    size_t next = text.find('<', i + 1);
    if (next == std::string_view::npos) next = text.size();
    tokens.push_back({Token::Literal, i, next});
    i = next;
  }

  std::vector<TextRun> runs;
  // The base size stays at the bottom: paired tags are balanced, so a pop only removes what an
  // earlier paired opening tag pushed.
  std::vector<float> sizes{base_size};
  for (const Token& t : tokens) {
    if (t.paired && t.kind == Token::Open) {
      sizes.push_back(t.size);
      continue;
    }
    if (t.paired && t.kind == Token::Close) {
      sizes.pop_back();
      continue;
    }
    std::string_view piece = text.substr(t.begin, t.end - t.begin);
    // Joins neighbours of equal size, so a stray bracket or unpaired tag does not break up the run
    // around it.
    if (!runs.empty() && runs.back().size == sizes.back())
      runs.back().text += piece;
    else
      runs.push_back({std::string(piece), sizes.back()});
  }
  return runs;
}

// ---------------------------------------------------------------------------
// Slider

float Slider::fit(float v) const {
  if (whole_) v = std::round(v);
  // Clamping comes last, so the range wins over rounding. It needs min_ <= max_, which set_range
  // and init keep by swapping reversed ends.
  return std::clamp(v, min_, max_);
}

void Slider::apply(float v, bool notify) {
  if (!std::isfinite(v)) return;  // a NaN would make every later comparison a change
  v = fit(v);
  // Compared after fitting: asking for 5 on a 0 to 1 slider already at 1 changes nothing and
  // notifies nobody.
  if (v == value_) return;
  value_ = v;
  if (TraceWriter* t = game_object().world().trace())
    begin_object_event(*t, "value", game_object()).flt("v", value_).end();
  if (!notify) return;
  // Copies: a binding may set this slider again, or add a listener.
  const float now = value_;
  const std::vector<OpBinding> bindings = on_change;
  for (const OpBinding& b : bindings) b.fire_with_value(now);
  // Copied after the bindings have run, so a listener added by a binding is called for this
  // change, while one added by a listener waits for the next.
  const auto listeners = listeners_;
  for (const auto& fn : listeners) game_object().world().guard(nullptr, "Slider.onChange", [&] { fn(now); });
}

void Slider::set_value(float v) { apply(v, true); }
void Slider::set_value_without_notify(float v) { apply(v, false); }

bool Slider::set_value_from_player(float v) {
  const GameObject& o = game_object();
  if (!interactable || !o.active_in_hierarchy() || o.destroy_pending()) return false;
  apply(v, true);
  // True means the slider accepted the input, not that the value moved.
  return true;
}

void Slider::set_range(float min, float max) {
  if (!std::isfinite(min) || !std::isfinite(max)) return;
  if (min > max) std::swap(min, max);
  min_ = min;
  max_ = max;
  // The new limits must be stored first, since fit reads them. A value of 5 becomes 3 when the
  // range shrinks to 0 to 3, and listeners hear of it.
  apply(value_, true);
}

void Slider::set_whole_numbers(bool on) {
  whole_ = on;
  apply(value_, true);
}

void Slider::init(float min, float max, float value, bool whole) {
  if (min > max) std::swap(min, max);
  min_ = min;
  max_ = max;
  whole_ = whole;
  value_ = fit(value);
}

// ---------------------------------------------------------------------------
// Image

void Image::set_fill_amount(float v) {
  if (!std::isfinite(v)) return;
  v = std::clamp(v, 0.0f, 1.0f);
  if (v == fill_) return;
  fill_ = v;
  if (TraceWriter* t = game_object().world().trace())
    begin_object_event(*t, "value", game_object()).flt("v", fill_).end();
}

void Image::set_fill_amount_quiet(float v) {
  if (std::isfinite(v)) fill_ = std::clamp(v, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// Button

// Every button of a world that has been given its activity, so that finding the buttons
// bound to an operation looks at the buttons, not at every object and component.
class ButtonIndex : public World::Module {
 public:
  // Not owned, and in no lasting order. Each listed button's index_slot_ is its position here,
  // which lets remove work without a search.
  std::vector<Button*> buttons;

  void add(Button& b) {
    b.index_slot_ = buttons.size();
    buttons.push_back(&b);
  }
  void remove(Button& b) {
    const size_t at = b.index_slot_;
    // Confirms that the slot really holds this button before anything is moved.
    if (at >= buttons.size() || buttons[at] != &b) return;
    // The last button fills the gap: removing B from A, B, C leaves A, C, and C's slot becomes 1.
    buttons[at] = buttons.back();
    buttons[at]->index_slot_ = at;
    buttons.pop_back();
  }
};

Button::~Button() {
  if (indexed_in_)
    if (auto* index = indexed_in_->find_module<ButtonIndex>()) index->remove(*this);
}

void Button::on_active_changed(bool active) {
  if (!active) pressed_ = false;
  // Registration happens once and hiding does not undo it, so searches that include inactive
  // buttons still find this one; the destructor takes it out.
  if (indexed_in_) return;
  indexed_in_ = &game_object().world();
  indexed_in_->module<ButtonIndex>().add(*this);
}

bool Button::usable() const {
  const GameObject& o = game_object();
  return interactable && o.active_in_hierarchy() && !o.destroy_pending();
}

bool Button::fire(const std::vector<OpBinding>& list, const std::vector<std::function<void()>>* listeners,
                  std::string_view what) {
  // Checked once, before the first handler: if a handler hides the button, the rest of this call's
  // handlers still run. The result is true even when nothing is bound.
  if (!usable()) return false;
  // Copies: a handler may add to the lists it is run from.
  if (!list.empty()) {
    const std::vector<OpBinding> copy = list;
    for (const OpBinding& b : copy) b.fire();
  }
  if (listeners && !listeners->empty()) {
    const auto copy = *listeners;
    for (const auto& fn : copy) game_object().world().guard(nullptr, what, fn);
  }
  return true;
}

bool Button::press() {
  if (!usable()) return false;
  // Set before the handlers run, so that if one hides the button, on_active_changed clears the
  // flag and it stays cleared.
  pressed_ = true;
  return fire(on_down, nullptr, "Button.onDown");
}

bool Button::release() {
  if (!usable()) return false;
  pressed_ = false;
  return fire(on_up, nullptr, "Button.onUp");
}

// Does not consult pressed_, so a click needs no press before it.
bool Button::click() { return fire(on_click, &click_listeners_, "Button.onClick"); }

namespace {

bool same_arg(const OpArg& want, const OpArg& have) {
  auto numeric = [](const OpArg& a) { return a.kind == ArgKind::Int || a.kind == ArgKind::Float; };
  auto number = [](const OpArg& a) { return a.kind == ArgKind::Int ? static_cast<double>(a.i) : a.f; };
  // Integers and floats compare as doubles, so integer 2 matches float 2.0. Otherwise the kinds
  // must agree, and only strings have their contents compared.
  if (numeric(want) && numeric(have)) return number(want) == number(have);
  if (want.kind != have.kind) return false;
  return want.kind != ArgKind::String || want.s == have.s;
}

bool binds(const std::vector<OpBinding>& list, std::string_view script, std::string_view op,
           const std::optional<OpArg>& arg) {
  for (const OpBinding& b : list)
    if (b.script == script && b.op == op && (!arg || same_arg(*arg, b.arg))) return true;
  return false;
}

}  // namespace

std::vector<Button*> find_bound_button(World& w, std::string_view script, std::string_view op,
                                       const std::optional<OpArg>& arg, bool include_inactive) {
  std::vector<Button*> found;
  const ButtonIndex* index = w.find_module<ButtonIndex>();
  if (!index) return found;
  // An object active in the hierarchy has active ancestors, and the descendants of one
  // being destroyed are marked too: each button's own object says whether a walk of
  // the hierarchy would reach it.
  for (Button* b : index->buttons) {
    const GameObject& g = b->game_object();
    if (g.destroy_pending() || (!include_inactive && !g.active_in_hierarchy())) continue;
    // One test over all three lists, so a button bound in several of them is still returned once.
    if (binds(b->on_click, script, op, arg) || binds(b->on_down, script, op, arg) || binds(b->on_up, script, op, arg))
      found.push_back(b);
  }
  // In hierarchy order, as the objects stand (several on one object: in component order).
  std::sort(found.begin(), found.end(), [&w](const Button* a, const Button* b) {
    if (&a->game_object() != &b->game_object()) return w.comes_before(a->game_object(), b->game_object());
    for (const auto& c : a->game_object().components()) {
      if (c.get() == a) return true;
      if (c.get() == b) return false;
    }
    return false;
  });
  return found;
}

}  // namespace eng
