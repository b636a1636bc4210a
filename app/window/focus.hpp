#pragma once
// The keyboard and gamepad focus: which control of the screen the player's keys act
// on, and how the arrows, Tab and the d-pad move it. Pure logic on rects, with no
// window library, so that it can be tested on its own; the window builds the list of
// controls (UiLayer::focusables) and draws the highlight.
//
// The rules, in order, each time the list is handed over:
//   1. A control that was not in the last list takes the focus (the first such one in
//      reading order): a panel that opens, a button that appears, gets the keys.
//      Controls set aside (the HUD's pause button, which has keys of its own, and
//      those that leave the level) come last here and in rule 3: they take the
//      focus only when no other control can.
//   2. Otherwise the focused control keeps it while it is still in the list.
//   3. Otherwise (it went away, or nothing had it) the control nearest to where the
//      focus was takes it; with no earlier place, the first in reading order.
// Reading order is top to bottom in rows, left to right in a row; a control joins the
// row of the first control of the row above it when their centres are less than half
// the smaller of the two heights apart.
//
// Arrows move to the nearest control whose centre lies that way (the distance across
// the direction counts twice the distance along it), and stay put at the edge; Next
// and Prev (Tab, Shift+Tab) walk the reading order round.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/base/ids.hpp"
#include "engine/ui/rect.hpp"

namespace app::window {

struct FocusItem {
  eng::ObjectId id;
  eng::ScreenRect rect;  // y down
  bool slider = false;   // Left/Right change its value instead of moving on
  bool back = false;     // the panel's way back (Esc, B)
  bool aside = false;    // focused only when nothing else can be
};

enum class FocusMove { Up, Down, Left, Right, Next, Prev };

class FocusNav {
 public:
  // The controls that can take the focus now, in any order. Keeps its buffers: a
  // list no longer than one already seen costs no allocation.
  void update(std::span<const FocusItem> items);
  // Moves the focus; false when it stays where it is (nothing that way, no controls).
  bool move(FocusMove m);
  // Forgets the focus and the last list: the next update starts afresh.
  void reset();

  eng::ObjectId focused() const { return focus_; }
  const FocusItem* focused_item() const;
  // The first control in reading order marked as the way back; null when none.
  const FocusItem* back_item() const;
  // The controls of the last update in reading order.
  std::span<const FocusItem> items() const { return items_; }

 private:
  int index_of(eng::ObjectId id) const;
  std::vector<FocusItem> items_;  // reading order
  std::vector<eng::ObjectId> seen_;
  std::vector<std::pair<uint32_t, FocusItem>> rows_;
  eng::ObjectId focus_;
  bool have_place_ = false;
  float place_x_ = 0, place_y_ = 0;  // the focused control's centre at the last update
};

}  // namespace app::window
