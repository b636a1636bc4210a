// The window's widget layer without a window: which widget the pointer hits, in
// what order canvases and children are stacked, and what a tap does to a button
// or a slider; and the synthesizer's envelope and rests. Worlds are built by hand.
#include "app/window/ui_layer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/mixer.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/widgets.hpp"

using namespace eng;
using app::window::Mixer;
using app::window::UiLayer;

namespace {

constexpr float kW = 1280, kH = 720;

// A rect of `w` x `h` reference pixels centred on the screen point (x, y) (y down).
RectTransform& place(GameObject& o, float x, float y, float w, float h) {
  auto& rt = o.add_component<RectTransform>();
  rt.anchor_min = rt.anchor_max = {0, 0};
  rt.set_size_and_pos({w, h}, {x, kH - y});
  return rt;
}

GameObject& canvas(World& w, const char* name, int sort) {
  auto& c = w.create_object(name);
  c.add_component<Canvas>().sort_order = sort;
  auto& rt = c.add_component<RectTransform>();
  rt.anchor_min = {0, 0};
  rt.anchor_max = {1, 1};
  rt.offset_min = rt.offset_max = {0, 0};
  return c;
}

struct Tapped {
  std::vector<std::string> log;
  Button& button(World& w, GameObject* parent, const char* name, float x, float y) {
    auto& o = w.create_object(name, parent);
    place(o, x, y, 200, 80);
    o.add_component<Image>();
    auto& b = o.add_component<Button>();
    b.add_click_listener([this, name] { log.push_back(std::string("click ") + name); });
    return b;
  }
};

struct UiLayerTest : ::testing::Test {
  World w;
  UiLayer ui;
  Tapped t;
  std::string err;
  void SetUp() override { ui.refresh(w, kW, kH); }
};

TEST_F(UiLayerTest, TopmostWidgetTakesTheClickAndLabelsLetItThrough) {
  GameObject& c = canvas(w, "Canvas", 0);
  Button& play = t.button(w, &c, "Play", 400, 300);
  auto& label = w.create_object("Label", &play.game_object());
  place(label, 400, 300, 200, 80);
  label.add_component<Text>().set_text_quiet("Play");
  // A panel drawn after the button (a later sibling) covers it.
  auto& panel = w.create_object("Panel", &c);
  place(panel, 400, 300, 600, 400);
  panel.add_component<Image>();

  EXPECT_FALSE(ui.click_button(w, play.game_object(), err));
  EXPECT_EQ(err, "/Canvas/Play is covered at its centre (400, 300) by /Canvas/Panel");
  EXPECT_TRUE(t.log.empty());

  panel.set_active(false);
  ASSERT_TRUE(ui.click_button(w, play.game_object(), err)) << err;
  EXPECT_EQ(t.log, std::vector<std::string>{"click Play"});

  play.game_object().set_active(false);
  EXPECT_FALSE(ui.click_button(w, play.game_object(), err));
  EXPECT_EQ(err, "/Canvas/Play is not drawn");
}

TEST_F(UiLayerTest, CanvasesStackBySortOrderThenSceneOrder) {
  GameObject& top = canvas(w, "Top", 5);
  auto& cover = w.create_object("Cover", &top);
  place(cover, 640, 360, 1280, 720);
  cover.add_component<Image>();
  GameObject& low = canvas(w, "Low", 0);
  Button& b = t.button(w, &low, "B", 640, 360);

  EXPECT_FALSE(ui.click_button(w, b.game_object(), err));
  EXPECT_NE(err.find("covered"), std::string::npos) << err;
  std::vector<std::string> order;
  for (const auto& wd : ui.widgets()) order.push_back(wd.obj->path());
  EXPECT_EQ(order, (std::vector<std::string>{"/Low/B", "/Top/Cover"}));

  // Equal orders: scene order, so the later canvas is on top.
  top.get_component<Canvas>()->sort_order = 0;
  EXPECT_TRUE(ui.click_button(w, b.game_object(), err)) << err;
  EXPECT_EQ(t.log.size(), 1u);
}

TEST_F(UiLayerTest, TapClicksOnlyWhenReleasedOverTheButtonItPressed) {
  GameObject& c = canvas(w, "Canvas", 0);
  Button& a = t.button(w, &c, "A", 300, 300);
  t.button(w, &c, "B", 900, 300);
  ui.refresh(w, kW, kH);

  ui.pointer_down(w, 300, 300);
  EXPECT_TRUE(a.pressed());
  ui.pointer_move(w, 900, 300);
  ui.pointer_up(w, 900, 300);  // slid off onto B: A is released, nothing is clicked
  EXPECT_FALSE(a.pressed());
  EXPECT_TRUE(t.log.empty());

  ui.pointer_down(w, 890, 310);
  ui.pointer_up(w, 905, 295);
  EXPECT_EQ(t.log, std::vector<std::string>{"click B"});

  // A panel that swallows the pointer without a button presses nothing under it.
  auto& panel = w.create_object("Panel", &c);
  place(panel, 640, 360, 1280, 720);
  panel.add_component<Image>();
  ui.pointer_down(w, 300, 300);
  EXPECT_FALSE(a.pressed());
  ui.pointer_up(w, 300, 300);
  EXPECT_EQ(t.log.size(), 1u);
}

TEST_F(UiLayerTest, DraggingASliderSetsItsValueFromThePointer) {
  GameObject& c = canvas(w, "Canvas", 0);
  auto& o = w.create_object("Volume", &c);
  // x from 440 to 840; the knob (0.42 x 40 px) keeps the range 16.8 px inside that.
  place(o, 640, 360, 400, 40);
  auto& s = o.add_component<Slider>();
  s.init(0, 10, 0, true);
  std::vector<float> seen;
  s.add_change_listener([&](float v) { seen.push_back(v); });
  ui.refresh(w, kW, kH);

  ui.pointer_down(w, 530, 360);   // a fifth of the way
  ui.pointer_move(w, 713, 380);   // still dragging when the pointer leaves the bar vertically
  ui.pointer_move(w, 2000, 360);  // past the end: the maximum
  ui.pointer_up(w, 2000, 360);
  ui.pointer_move(w, 440, 360);  // released: no longer moves it
  EXPECT_EQ(seen, (std::vector<float>{2, 7, 10}));

  s.interactable = false;
  ui.pointer_down(w, 440, 360);
  ui.pointer_up(w, 440, 360);
  EXPECT_EQ(s.value(), 10.0f);
}

TEST(MixerSample, StepsRestsAndEnvelope) {
  AudioClip clip;
  clip.duration = 1.0;
  clip.steps = {{440}, {}, {440, 0}, {220, 330}};  // four 0.25 s steps; the second is a rest
  clip.wave = Wave::Square;
  clip.attack = 0.05f;
  clip.release = 0.05f;
  clip.gain = 0.5f;
  uint32_t noise = 1;
  EXPECT_FLOAT_EQ(Mixer::sample(clip, 0.0, noise), 0.0f);               // the attack starts from silence
  EXPECT_NEAR(Mixer::sample(clip, 0.021, noise), 0.21f, 1e-5f);         // 42% up the attack, high half of the wave
  EXPECT_NEAR(Mixer::sample(clip, 0.101, noise), 0.5f, 1e-6f);          // full gain
  EXPECT_FLOAT_EQ(Mixer::sample(clip, 0.3, noise), 0.0f);               // rest
  EXPECT_NEAR(std::abs(Mixer::sample(clip, 0.6, noise)), 0.5f, 1e-6f);  // a 0 in a chord is silent
  // A chord is normalised: two square waves in phase reach sqrt(2) x gain, not 2 x.
  EXPECT_NEAR(Mixer::sample(clip, 0.802, noise), 0.5f * std::sqrt(2.0f), 1e-5f);
  EXPECT_FLOAT_EQ(Mixer::sample(clip, 1.0, noise), 0.0f);  // past the end
  EXPECT_FLOAT_EQ(Mixer::sample(clip, -0.1, noise), 0.0f);

  clip.wave = Wave::Noise;
  float lo = 1, hi = -1;
  for (int i = 0; i < 2000; ++i) {
    float v = Mixer::sample(clip, 0.1, noise);
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  EXPECT_GE(lo, -0.5f);
  EXPECT_LE(hi, 0.5f);
  EXPECT_LT(lo, -0.3f);
  EXPECT_GT(hi, 0.3f);
}

}  // namespace
