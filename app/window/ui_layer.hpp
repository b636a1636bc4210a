#pragma once
// The widgets on the screen, drawn with ImGui's draw lists, and the pointer.
//
// Every active object with a RectTransform and something to show (Image, RawImage,
// Text, Slider) or to press (Button) is a widget. They are drawn canvas by canvas in
// ascending sort order (equal orders in scene order; a RectTransform under no canvas
// counts as a canvas of order 0), and inside a canvas in hierarchy order, so
// children cover their parents.
//
// The pointer hits the topmost widget under it that can catch it (an image, raw
// image, slider or button: labels let the pointer through), and the event goes to
// the nearest button or slider at or above that widget; a widget that is hit and has
// neither above it swallows the event. So a button under a panel cannot be pressed
// through the panel, while the label on a button presses the button.
//
// A slider with a child named "Fill" that has an image draws that image as its
// fill, stretched from the left edge to the slider's value (the child's own fill
// amount is not used); without one the slider draws a bar of its own.
//
// One object may be made a stick (set_stick): a press that lands on it, or on
// anything inside it that is no button or slider, holds the stick until that pointer
// is lifted and presses nothing else. While held, the pointer's place relative to the
// pad's centre is the stick's direction (stick_vector). The pad is drawn as a disc
// in its rect, the knob as a disc that follows the pointer out to the pad's radius.
//
// Pointers are told apart by an id: the mouse is kMouse, each finger its own, so a
// thumb can hold the stick while another taps a button.
//
// The keys reach the same controls the pointer can (focusables): a button that is
// bound to something, or an interactable slider, that is the top widget at its own
// centre, so a panel over the HUD keeps the HUD's buttons from the keys as it keeps
// them from the pointer. The focused one is drawn with a ring round it (set_focus);
// buttons marked selected (set_selected: the steering mode in use) are drawn lighter,
// with a white border inside.
#include <imgui.h>

#include <cstdint>
#include <glm/vec2.hpp>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "app/window/focus.hpp"
#include "app/window/ui_text.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/widgets.hpp"

namespace app::window {

struct UiWidget {
  eng::GameObject* obj = nullptr;
  eng::ScreenRect rect;  // y down, window points
  const eng::Image* image = nullptr;
  const eng::RawImage* raw = nullptr;
  const eng::Text* text = nullptr;
  eng::Slider* slider = nullptr;
  eng::Button* button = nullptr;
  const eng::Slider* fill_of = nullptr;  // this is the "Fill" child of that slider
  int group = 0;
  int order = 0;
  bool catches() const { return image || raw || slider || button; }
};

using PointerId = int64_t;
inline constexpr PointerId kMouse = std::numeric_limits<PointerId>::min();

class UiLayer {
 public:
  // Inside this share of the pad's radius the stick gives no direction.
  static constexpr float kStickDeadZone = 0.15f;
  // The stick's direction for a pointer at (x, y) on a pad whose rect (y down) is
  // `pad`: x to the right, y up the screen, measured from the pad's centre in units of
  // its radius (half its smaller side); zero inside the dead zone, then growing from
  // zero to length 1 at the radius and staying 1 beyond it.
  static glm::vec2 stick_vector(const eng::ScreenRect& pad, float x, float y);

  // The fonts go into ImGui's atlas: call after ImGui is created, before its first frame.
  void load_fonts(const std::string& ttf_path, std::string& warning);

  // Rebuilds the widget list from the world for a screen of this size (window points).
  // Pointers in the list are good until the world runs again.
  void refresh(eng::World& w, float width, float height);
  // Draws the list of the last refresh.
  void draw(ImDrawList& dl, long frame);
  // The same, with `overlay` drawn right after the widgets of `owner`'s subtree (at
  // the end when it shows none), so that what lies over them covers it too.
  void draw(ImDrawList& dl, long frame, eng::ObjectId owner, void (*overlay)(ImDrawList&, const void*),
            const void* ctx);
  // Whether a widget that takes the pointer and lies outside `owner`'s subtree is the
  // top one at (x, y) (as of the last refresh).
  bool covered(float x, float y, eng::ObjectId owner) const;
  const std::vector<UiWidget>& widgets() const { return widgets_; }

  // The pointers, in window points (y down).
  void pointer_down(eng::World& w, float x, float y, PointerId id = kMouse);
  void pointer_move(eng::World& w, float x, float y, PointerId id = kMouse);
  void pointer_up(eng::World& w, float x, float y, PointerId id = kMouse);
  void pointer_hover(float x, float y) { hover_x_ = x, hover_y_ = y; }
  // Lets go of everything held (the window lost the pointer): buttons are released
  // without a click, the stick is let go.
  void cancel_pointers(eng::World& w);

  // The pad that works as a stick and the knob drawn on it (either may be null). Call
  // before refresh; a stick held when its pad changes, is hidden or goes is let go.
  void set_stick(eng::GameObject* pad, eng::GameObject* knob);
  // Objects not to show or touch, with everything under them, though they are active
  // (on-screen controls of another steering mode). Call before refresh; allocates
  // nothing once it has held as many.
  void set_hidden(std::initializer_list<eng::ObjectId> ids) { hidden_.assign(ids.begin(), ids.end()); }
  // The ring of the keyboard's focus round this control; an invalid id draws none.
  void set_focus(eng::ObjectId id) { focus_ = id; }
  // Buttons to draw as the chosen one of their group. Allocates nothing once it has
  // held as many.
  void set_selected(std::span<const eng::ObjectId> ids) { selected_.assign(ids.begin(), ids.end()); }
  // The controls the keys can reach, as of the last refresh (see the file comment),
  // appended to `out` in drawing order. A button whose object is named Back, Close
  // or NoButton, or whose name ends in BackButton or CloseButton, is marked as its
  // panel's way back.
  void focusables(std::vector<FocusItem>& out) const;
  bool stick_held() const { return stick_held_; }
  // The held stick's direction (stick_vector), zero when it is not held.
  glm::vec2 stick() const;
  // Where the knob is drawn from the pad's centre, in window points (y down): under
  // the pointer, kept within the pad's radius; zero when the stick is not held.
  glm::vec2 knob_offset() const;

  // The script's `click TARGET`: a press and a release at the centre of the button's
  // rect, through the same hit test as the mouse. Fails, saying why, when the button
  // is not on the screen or another widget takes the pointer there.
  bool click_button(eng::World& w, eng::GameObject& button, std::string& error);

 private:
  struct Hit {
    const UiWidget* widget = nullptr;
    eng::Button* button = nullptr;
    eng::Slider* slider = nullptr;
  };
  struct Group {
    int sort = 0;
    int seq = 0;
  };
  struct Visit {
    eng::GameObject* obj;
    int group;
  };
  // A pointer down on a button or slider.
  struct Held {
    PointerId id;
    eng::ObjectId button;
    eng::ObjectId slider;
  };
  Hit hit_test(float x, float y) const;
  void drag_to(eng::Slider& s, float x);
  bool on_stick(const Hit& h) const;
  void draw_widget(ImDrawList& dl, const UiWidget& wd, const Hit& hover, long frame);
  void draw_focus(ImDrawList& dl) const;

  TextPainter text_;
  std::vector<UiWidget> widgets_;
  std::vector<Group> groups_;
  std::vector<Visit> stack_;
  float width_ = 0, height_ = 0;
  float hover_x_ = -1, hover_y_ = -1;
  std::vector<Held> held_;
  std::vector<eng::ObjectId> hidden_;
  std::vector<eng::ObjectId> selected_;
  eng::ObjectId focus_;
  eng::ObjectId stick_pad_, stick_knob_;
  eng::ScreenRect stick_rect_;  // the pad's rect at the last refresh
  bool stick_held_ = false;
  PointerId stick_by_ = kMouse;
  float stick_x_ = 0, stick_y_ = 0;  // where the pointer holding it is
};

}  // namespace app::window
