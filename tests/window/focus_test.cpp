// The keyboard's focus on its own: reading order, the arrows, Tab round the list,
// who takes the focus when controls come and go; then the same through the widget
// layer and the keys, on small worlds built by hand: which controls the keys can
// reach, Enter and the action key holding a hold button, Esc going back.
#include "app/window/focus.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/controls.hpp"
#include "app/window/ui_layer.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/widgets.hpp"

using app::window::FocusItem;
using app::window::FocusMove;
using app::window::FocusNav;

namespace {

eng::ObjectId id(uint32_t n) { return {n, 1}; }

// A control `w` x `h` centred on (x, y), y down.
FocusItem item(uint32_t n, float x, float y, float w = 100, float h = 40, bool back = false) {
  return {id(n), {x - w / 2, y - h / 2, w, h}, false, back};
}

std::vector<uint32_t> order(const FocusNav& nav) {
  std::vector<uint32_t> out;
  for (const FocusItem& i : nav.items()) out.push_back(i.id.index);
  return out;
}

TEST(FocusNav, ReadingOrderIsRowsTopToBottomThenLeftToRight) {
  FocusNav nav;
  // Two rows whose centres wobble by less than half a height, given out of order,
  // and a tall control whose centre lies between them.
  const std::vector<FocusItem> items{item(4, 500, 305), item(1, 100, 100), item(3, 100, 300), item(2, 400, 110),
                                     item(5, 300, 200, 100, 300)};
  nav.update(items);
  EXPECT_EQ(order(nav), (std::vector<uint32_t>{1, 2, 5, 3, 4}));
  EXPECT_EQ(nav.focused(), id(1));  // all new: the first in reading order
}

TEST(FocusNav, ArrowsGoToTheNearestThatWayAndStopAtTheEdge) {
  FocusNav nav;
  //   1 . 2
  //   3 4 .      (5 far right, a little lower than 2)
  const std::vector<FocusItem> items{item(1, 100, 100), item(2, 500, 100), item(3, 100, 300), item(4, 300, 300),
                                     item(5, 900, 140)};
  nav.update(items);
  struct Step {
    FocusMove m;
    bool moves;
    uint32_t to;
  };
  const Step steps[] = {
      {FocusMove::Up, false, 1},     // the top edge
      {FocusMove::Left, false, 1},   // the left edge
      {FocusMove::Right, true, 2},   // 2 straight across beats 4, which is nearer but lower
      {FocusMove::Right, true, 5},   //
      {FocusMove::Right, false, 5},  // the right edge: no wrap
      {FocusMove::Down, true, 4},    // down and across: the nearer of 3 and 4 by the score
      {FocusMove::Left, true, 3},    //
      {FocusMove::Up, true, 1},      //
  };
  for (const Step& s : steps) {
    EXPECT_EQ(nav.move(s.m), s.moves) << "to " << s.to;
    EXPECT_EQ(nav.focused(), id(s.to));
  }
}

TEST(FocusNav, TabWalksTheReadingOrderRound) {
  FocusNav nav;
  const std::vector<FocusItem> items{item(2, 300, 100), item(1, 100, 100), item(3, 200, 300)};
  nav.update(items);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 4; ++i) {
    nav.move(FocusMove::Next);
    seen.push_back(nav.focused().index);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 3, 1, 2}));
  nav.move(FocusMove::Prev);
  nav.move(FocusMove::Prev);
  EXPECT_EQ(nav.focused(), id(3));
}

TEST(FocusNav, NewcomersTakeTheFocusAndAGoneFocusFallsToTheNearest) {
  FocusNav nav;
  std::vector<FocusItem> hud{item(1, 1200, 40), item(2, 100, 600)};  // pause, and a HUD control
  nav.update(hud);
  nav.move(FocusMove::Next);
  ASSERT_EQ(nav.focused(), id(2));
  nav.update(hud);  // the same list again: the focus stays
  EXPECT_EQ(nav.focused(), id(2));

  // The action button appears bottom right: it takes the focus.
  hud.push_back(item(3, 1150, 650));
  nav.update(hud);
  EXPECT_EQ(nav.focused(), id(3));

  // Pressed, it goes: the focus falls to the control nearest to where it was (2 is
  // nearer than the pause button at the top).
  hud.pop_back();
  hud[1] = item(2, 900, 600);
  nav.update(hud);
  EXPECT_EQ(nav.focused(), id(2));

  // A panel opens over everything: only its controls are left, all new.
  const std::vector<FocusItem> panel{item(11, 640, 400), item(10, 640, 300)};
  nav.update(panel);
  EXPECT_EQ(nav.focused(), id(10));

  // Nothing to focus: nothing focused, and no move.
  nav.update({});
  EXPECT_FALSE(nav.focused_item());
  EXPECT_FALSE(nav.move(FocusMove::Next));
}

TEST(FocusNav, AControlWithAKeyOfItsOwnTakesTheFocusOnlyWhenNothingElseCan) {
  FocusNav nav;
  FocusItem pause = item(1, 1200, 40);
  pause.aside = true;
  nav.update(std::vector<FocusItem>{pause});
  EXPECT_EQ(nav.focused(), id(1));  // alone: it has it
  // A fade over everything, then the pause button and the brush button appear at
  // once: the brush, though the pause button comes first in reading order.
  nav.update({});
  nav.update(std::vector<FocusItem>{pause, item(2, 640, 600)});
  EXPECT_EQ(nav.focused(), id(2));
  // With a control far away too, the brush goes: the far one has the focus, though
  // the pause button lies nearer to where the brush was.
  pause.rect.y = 480;
  nav.update({});
  nav.update(std::vector<FocusItem>{pause, item(2, 640, 600), item(3, 100, 700)});
  ASSERT_EQ(nav.focused(), id(2));
  nav.update(std::vector<FocusItem>{pause, item(3, 100, 700)});
  EXPECT_EQ(nav.focused(), id(3));
  // Tab still reaches it.
  nav.move(FocusMove::Prev);
  EXPECT_EQ(nav.focused(), id(1));
}

TEST(FocusNav, TheWayBackIsTheFirstBackControlInReadingOrder) {
  FocusNav nav;
  const std::vector<FocusItem> items{item(1, 100, 500, 100, 40, true), item(2, 100, 100),
                                     item(3, 400, 100, 100, 40, true)};
  nav.update(items);
  ASSERT_TRUE(nav.back_item());
  EXPECT_EQ(nav.back_item()->id, id(3));
  nav.update(std::vector<FocusItem>{item(2, 100, 100)});
  EXPECT_FALSE(nav.back_item());
}

// ---------------------------------------------------------------------------
// Through the widget layer and the keys.

constexpr float kW = 1280, kH = 720;

void place(eng::GameObject& o, float x, float y, float w, float h) {
  auto& rt = o.add_component<eng::RectTransform>();
  rt.anchor_min = rt.anchor_max = {0, 0};
  rt.set_size_and_pos({w, h}, {x, kH - y});
}

struct KeysTest : ::testing::Test {
  eng::World w;
  app::window::UiLayer ui;
  app::window::Controls keys;
  std::vector<std::string> log;
  eng::GameObject* canvas = nullptr;

  void SetUp() override {
    canvas = &w.create_object("Canvas");
    canvas->add_component<eng::Canvas>();
    auto& rt = canvas->add_component<eng::RectTransform>();
    rt.anchor_min = {0, 0};
    rt.anchor_max = {1, 1};
    rt.offset_min = rt.offset_max = {0, 0};
  }
  eng::Button& button(const char* name, float x, float y, eng::GameObject* parent = nullptr, bool bound = true) {
    auto& o = w.create_object(name, parent ? parent : canvas);
    place(o, x, y, 200, 80);
    o.add_component<eng::Image>();
    auto& b = o.add_component<eng::Button>();
    if (bound) b.add_click_listener([this, name] { log.push_back(std::string("click ") + name); });
    return b;
  }
  void frame() {
    ui.refresh(w, kW, kH);
    keys.update_focus(w, ui);
  }
  void key(SDL_Scancode sc, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    keys.handle(e, w, ui);
  }
  void tap(SDL_Scancode sc) {
    key(sc, true);
    key(sc, false);
  }
  std::string focused() {
    const eng::GameObject* o = w.get(keys.focus().focused());
    return o ? o->name() : "nothing";
  }
};

TEST_F(KeysTest, OnlyWhatThePointerCouldReachTakesTheFocus) {
  button("Open", 300, 200);
  button("Lock", 700, 200, nullptr, false);  // bound to nothing: it only catches touches
  button("Under", 300, 500);
  auto& panel = w.create_object("Panel", canvas);  // covers Under
  place(panel, 300, 500, 400, 200);
  panel.add_component<eng::Image>();
  auto& s = w.create_object("Volume", canvas);
  place(s, 900, 500, 300, 40);
  s.add_component<eng::Slider>();
  frame();
  std::vector<std::string> names;
  for (const FocusItem& i : keys.focus().items()) names.push_back(w.get(i.id)->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Open", "Volume"}));

  // Left/Right on a focused slider move its value by a twentieth.
  tap(SDL_SCANCODE_TAB);
  ASSERT_EQ(focused(), "Volume");
  tap(SDL_SCANCODE_RIGHT);
  tap(SDL_SCANCODE_RIGHT);
  EXPECT_FLOAT_EQ(s.get_component<eng::Slider>()->value(), 0.1f);

  panel.set_active(false);
  frame();
  EXPECT_EQ(focused(), "Under");  // uncovered, it is new to the keys
}

TEST_F(KeysTest, EnterAndTheActionKeyHoldWhatTheyPressUntilTheyComeUp) {
  eng::Button& brush = button("Brush", 640, 400);
  frame();
  ASSERT_EQ(focused(), "Brush");
  key(SDL_SCANCODE_RETURN, true);
  EXPECT_TRUE(brush.pressed());
  frame();
  frame();
  EXPECT_TRUE(brush.pressed());  // held across frames
  key(SDL_SCANCODE_RETURN, false);
  EXPECT_FALSE(brush.pressed());
  EXPECT_EQ(log, (std::vector<std::string>{"click Brush"}));

  // The action key (E) does the same to the focused control when there is no HUD
  // action button; a lost window lets go of it without a click.
  key(SDL_SCANCODE_E, true);
  EXPECT_TRUE(brush.pressed());
  ui.cancel_pointers(w);
  keys.forget_keys();
  EXPECT_FALSE(brush.pressed());
  key(SDL_SCANCODE_E, false);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(KeysTest, EscapeGoesBackWhereThereIsAWayBackAndIsHarmlessElsewhere) {
  button("Play", 640, 300);
  frame();
  tap(SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(log.empty());

  auto& panel = w.create_object("ModePanel", canvas);
  place(panel, 640, 360, 1280, 720);
  panel.add_component<eng::Image>();
  button("BackKey", 640, 150, &panel);  // a row that rebinds a key, no way back
  button("Career", 640, 300, &panel);
  button("BackButton", 640, 500, &panel);
  frame();
  EXPECT_EQ(focused(), "BackKey");
  tap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(log, (std::vector<std::string>{"click BackButton"}));
}

}  // namespace
