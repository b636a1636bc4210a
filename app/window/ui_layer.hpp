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
#include <imgui.h>

#include <string>
#include <vector>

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

class UiLayer {
 public:
  // The fonts go into ImGui's atlas: call after ImGui is created, before its first frame.
  void load_fonts(const std::string& ttf_path, std::string& warning);

  // Rebuilds the widget list from the world for a screen of this size (window points).
  // Pointers in the list are good until the world runs again.
  void refresh(eng::World& w, float width, float height);
  // Draws the list of the last refresh.
  void draw(ImDrawList& dl, long frame);
  const std::vector<UiWidget>& widgets() const { return widgets_; }

  // The pointer, in window points (y down).
  void pointer_down(eng::World& w, float x, float y);
  void pointer_move(eng::World& w, float x, float y);
  void pointer_up(eng::World& w, float x, float y);
  void pointer_hover(float x, float y) { hover_x_ = x, hover_y_ = y; }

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
  Hit hit_test(float x, float y) const;
  void drag_to(eng::Slider& s, float x);
  void draw_widget(ImDrawList& dl, const UiWidget& wd, const Hit& hover, long frame);

  TextPainter text_;
  std::vector<UiWidget> widgets_;
  std::vector<Group> groups_;
  std::vector<Visit> stack_;
  float width_ = 0, height_ = 0;
  float hover_x_ = -1, hover_y_ = -1;
  eng::ObjectId pressed_;   // the object of the button under a held pointer
  eng::ObjectId dragging_;  // the object of the slider being dragged
};

}  // namespace app::window
