#pragma once
// [SECTION] Text: a label, with the rich-text size tag kept in its text
// [SECTION] Slider: a value between min and max, with change bindings
// [SECTION] Image, RawImage: coloured sprites and textures, with a fill amount
// [SECTION] Button: press, release and click bindings; finding a bound button
//
// Every change a script can see goes to the trace ("text", "value") only when the
// value really changes, so a script that writes the same label every frame leaves
// one line, not sixty a second.
#include <functional>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/color.hpp"
#include "engine/core/binding.hpp"
#include "engine/core/object.hpp"

namespace eng {

// ---------------------------------------------------------------------------
// [SECTION] Text
// ---------------------------------------------------------------------------
enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Text : public Component {
  ENG_COMPONENT(Text)
 public:
  const std::string& text() const { return text_; }
  // Traces "text" when the text changes; the same text again is not an event. The
  // label keeps its buffer, so a text no longer than one it has held costs no allocation.
  void set_text(std::string_view t);
  // For loaders and the scene's initial state: no trace.
  void set_text_quiet(std::string t) { text_ = std::move(t); }

  float font_size = 14;                       // reference pixels
  Color color{0.196f, 0.196f, 0.196f, 1.0f};  // dark grey, the usual label colour
  TextAlign align = TextAlign::TopLeft;

 private:
  std::string text_;
};

// A piece of text drawn at one size. `<size=N>...</size>` (N a positive number of
// reference pixels) sets the size of what it encloses and nests; a tag without
// its partner is not a tag and is drawn as written, as are other tags.
struct TextRun {
  std::string text;
  float size = 0;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};
std::vector<TextRun> split_size_runs(std::string_view text, float base_size);

// ---------------------------------------------------------------------------
// [SECTION] Slider
// ---------------------------------------------------------------------------
// A change of the value, by a script or by the player, traces "value" and then runs
// the "onChange" bindings and listeners with the new value: scripts that set a slider
// get its change bindings too. Setting the value it already has is not a change.
class Slider : public Component {
  ENG_COMPONENT(Slider)
 public:
  float min_value() const { return min_; }
  float max_value() const { return max_; }
  float value() const { return value_; }
  bool whole_numbers() const { return whole_; }

  void set_value(float v);
  // The same change without bindings or listeners (still traced).
  void set_value_without_notify(float v);
  // The player drags the slider: only an active, interactable slider moves.
  bool set_value_from_player(float v);
  // A range whose ends are the wrong way round is put right; the value is clamped
  // into it, which is a change like any other.
  void set_range(float min, float max);
  void set_whole_numbers(bool on);
  // Content's initial state, untraced.
  void init(float min, float max, float value, bool whole);

  bool interactable = true;
  std::vector<OpBinding> on_change;
  void add_change_listener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }

 private:
  float fit(float v) const;
  void apply(float v, bool notify);
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
  std::vector<std::function<void(float)>> listeners_;
};

// ---------------------------------------------------------------------------
// [SECTION] Image, RawImage
// ---------------------------------------------------------------------------
enum class FillMethod { None, Horizontal, Vertical, Radial };

class Image : public Component {
  ENG_COMPONENT(Image)
 public:
  float fill_amount() const { return fill_; }
  // Clamped to 0..1; traces "value" when the amount changes.
  void set_fill_amount(float v);
  void set_fill_amount_quiet(float v);

  Color color;
  std::string sprite;  // a sprite name for the renderer; empty draws a plain rect
  FillMethod fill_method = FillMethod::None;
  bool fill_clockwise = true;  // radial fills

 private:
  float fill_ = 1;
};

class RawImage : public Component {
  ENG_COMPONENT(RawImage)
 public:
  Color color;
  std::string texture;
  glm::vec4 uv_rect{0, 0, 1, 1};  // x, y, w, h in texture space
};

// ---------------------------------------------------------------------------
// [SECTION] Button
// ---------------------------------------------------------------------------
// press() is the pointer going down on the button, release() coming up, click() a
// completed tap. Each runs its list of bindings in order, then the listeners added
// by code. A button that is inactive in the hierarchy, not interactable or being
// destroyed does nothing and says so by returning false; it checks at each call, so
// a press whose handler hides the button stops the release and click after it.
class Button : public Component {
  ENG_COMPONENT(Button)
 public:
  ~Button() override;
  bool press();
  bool release();
  bool click();
  bool usable() const;
  bool pressed() const { return pressed_; }  // between press and release, for drawing
  // Hidden, a button is no longer held: the lift of the finger that held it lands on
  // nothing (no onUp runs), and shown again it must not read as still pressed (the
  // car's pedals would drive on by themselves). Its object's activity is first given
  // once it is in a live world: from then on the button is in that world's index of
  // buttons, which find_bound_button reads.
  void on_active_changed(bool active) override;
  // Whether pressing it can do anything: a binding or a listener (a lock's button,
  // bound to nothing, only takes the touches meant for what lies under it).
  bool bound() const { return !on_click.empty() || !on_down.empty() || !on_up.empty() || !click_listeners_.empty(); }

  bool interactable = true;
  std::vector<OpBinding> on_click, on_down, on_up;
  void add_click_listener(std::function<void()> fn) { click_listeners_.push_back(std::move(fn)); }

 private:
  friend class ButtonIndex;
  bool fire(const std::vector<OpBinding>& list, const std::vector<std::function<void()>>* listeners,
            std::string_view what);
  bool pressed_ = false;
  World* indexed_in_ = nullptr;
  size_t index_slot_ = 0;
  std::vector<std::function<void()>> click_listeners_;
};

// The active buttons with a binding (click, down or up) to `script`.`op`; with `arg`,
// only bindings with that argument (an integer argument matches an equal number).
// The harness wants exactly one; the caller decides what several mean. With
// `include_inactive`, hidden buttons too (a finger lifted over one that went away).
std::vector<Button*> find_bound_button(World& w, std::string_view script, std::string_view op,
                                       const std::optional<OpArg>& arg = std::nullopt, bool include_inactive = false);
// The same, with no argument to match given as nullptr.
inline std::vector<Button*> find_bound_buttons(World& w, std::string_view script, std::string_view op,
                                               const OpArg* arg) {
  return find_bound_button(w, script, op, arg ? std::optional<OpArg>(*arg) : std::nullopt);
}

}  // namespace eng
