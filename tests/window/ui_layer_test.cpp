// The window's widget layer without a window: which widget the pointer hits, in
// what order canvases and children are stacked, and what a tap does to a button
// or a slider, and what the on-screen stick makes of a drag; the synthesizer's
// envelope and rests, the sounds it is fed and its mute. Worlds are built by hand.
#include "app/window/ui_layer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "app/window/mixer.hpp"
#include "engine/audio/audio.hpp"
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

// The car's wheel is drawn with the car controls and taken only where nothing else
// lies over them: hidden objects are neither drawn nor hit.
TEST_F(UiLayerTest, OverlayGoesWithItsOwnerAndHiddenObjectsAreNotThere) {
  GameObject& c = canvas(w, "Canvas", 0);
  auto& controls = w.create_object("Controls", &c);
  Button& left = t.button(w, &controls, "Left", 200, 600);
  auto& fade = w.create_object("Fade", &c);
  place(fade, 640, 360, 1280, 720);
  fade.add_component<Image>();
  fade.set_active(false);
  ui.refresh(w, kW, kH);
  EXPECT_FALSE(ui.covered(200, 600, controls.id()));  // its own button
  EXPECT_FALSE(ui.covered(900, 100, controls.id()));  // nothing there

  fade.set_active(true);
  ui.refresh(w, kW, kH);
  EXPECT_TRUE(ui.covered(200, 600, controls.id()));
  // Drawn once, right after the controls' button and before the fade over them.
  std::vector<int> at;  // the draw list's vertex count when the overlay is drawn
  ImGui::CreateContext();
  ImGui::GetIO().DisplaySize = ImVec2(kW, kH);
  ImGui::GetIO().Fonts->Build();
  ImGui::NewFrame();
  ImDrawList& dl = *ImGui::GetBackgroundDrawList();
  ui.draw(
      dl, 0, controls.id(),
      [](ImDrawList& list, const void* p) {
        static_cast<std::vector<int>*>(const_cast<void*>(p))->push_back(list.VtxBuffer.Size);
      },
      &at);
  const int total = dl.VtxBuffer.Size;
  ImGui::EndFrame();
  ImGui::DestroyContext();
  ASSERT_EQ(at.size(), 1u);
  EXPECT_GT(at[0], 0);
  EXPECT_LT(at[0], total);

  ui.set_hidden({left.game_object().id()});
  ui.refresh(w, kW, kH);
  fade.set_active(false);
  ui.refresh(w, kW, kH);
  EXPECT_FALSE(ui.click_button(w, left.game_object(), err));
  EXPECT_EQ(err, "/Canvas/Controls/Left is not drawn");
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

TEST(UiStick, DirectionFromThePadsCentre) {
  // A 240 x 200 pad: its radius is 100, its centre (220, 500), y down on the screen.
  const ScreenRect pad{100, 400, 240, 200};
  const float ramp = (0.5f - UiLayer::kStickDeadZone) / (1 - UiLayer::kStickDeadZone);
  struct Case {
    float x, y;
    glm::vec2 want;
  } cases[] = {
      {220, 500, {0, 0}},                                 // the centre
      {232, 500, {0, 0}},                                 // inside the dead zone
      {220, 400, {0, 1}},                                 // up the screen at the radius: straight ahead
      {220, 450, {0, ramp}},                              // half way: rescaled past the dead zone
      {170, 500, {-ramp, 0}},                             // half way to the left
      {900, 500, {1, 0}},                                 // far past the edge: a full throw, no more
      {220 + 70.71f, 500 + 70.71f, {0.7071f, -0.7071f}},  // down and right at the radius
  };
  for (const Case& c : cases) {
    const glm::vec2 got = UiLayer::stick_vector(pad, c.x, c.y);
    EXPECT_NEAR(got.x, c.want.x, 1e-3f) << c.x << ", " << c.y;
    EXPECT_NEAR(got.y, c.want.y, 1e-3f) << c.x << ", " << c.y;
  }
  EXPECT_EQ(UiLayer::stick_vector({10, 10, 0, 50}, 10, 0), glm::vec2(0, 0));  // a pad with no size
}

TEST_F(UiLayerTest, StickTakesThePressAndFollowsThePointerUntilLifted) {
  GameObject& c = canvas(w, "Canvas", 0);
  // A button drawn under the pad's upper part and reaching out above it.
  Button& under = t.button(w, &c, "Under", 220, 420);
  auto& pad = w.create_object("Pad", &c);
  place(pad, 220, 520, 240, 240);  // centre (220, 520), radius 120
  pad.add_component<Image>();
  auto& knob = w.create_object("Knob", &pad);
  place(knob, 220, 520, 100, 100);
  knob.add_component<Image>();
  Button& action = t.button(w, &c, "Action", 1100, 600);
  ui.set_stick(&pad, &knob);
  ui.refresh(w, kW, kH);

  ui.pointer_down(w, 220, 460);  // on the pad, above its centre, over the button
  EXPECT_TRUE(ui.stick_held());
  EXPECT_FALSE(under.pressed());
  const float ramp = (0.5f - UiLayer::kStickDeadZone) / (1 - UiLayer::kStickDeadZone);
  EXPECT_NEAR(ui.stick().y, ramp, 1e-4f);
  EXPECT_EQ(ui.knob_offset(), glm::vec2(0, -60));

  // Dragged out of the pad and over the button: still the stick, at a full throw,
  // the knob held at the pad's edge.
  ui.pointer_move(w, 220 + 300, 520);
  EXPECT_NEAR(ui.stick().x, 1, 1e-4f);
  EXPECT_EQ(ui.knob_offset(), glm::vec2(120, 0));
  ui.pointer_move(w, 220, 390);
  EXPECT_FALSE(under.pressed());

  // Another finger taps a button meanwhile; the stick stays with the first.
  ui.pointer_down(w, 1100, 600, 7);
  EXPECT_TRUE(action.pressed());
  ui.pointer_down(w, 220, 520, 8);  // a second finger on the held pad changes nothing
  ui.pointer_move(w, 220, 520, 8);
  ui.pointer_up(w, 1100, 600, 7);
  EXPECT_EQ(t.log, std::vector<std::string>{"click Action"});
  EXPECT_NEAR(ui.stick().y, 1, 1e-4f);

  ui.pointer_up(w, 220, 390);  // lifted over the button: no click, the stick stops
  EXPECT_FALSE(ui.stick_held());
  EXPECT_EQ(ui.stick(), glm::vec2(0, 0));
  EXPECT_EQ(ui.knob_offset(), glm::vec2(0, 0));
  EXPECT_EQ(t.log.size(), 1u);

  // The button's part outside the pad still presses it; on the knob is on the pad.
  ui.pointer_down(w, 220, 385);
  ui.pointer_up(w, 220, 385);
  EXPECT_EQ(t.log.back(), "click Under");
  ui.pointer_down(w, 230, 520);
  EXPECT_TRUE(ui.stick_held());
  EXPECT_EQ(ui.stick(), glm::vec2(0, 0));  // inside the dead zone
  ui.pointer_move(w, 100, 520);
  EXPECT_NEAR(ui.stick().x, -1, 1e-4f);

  // The pad hidden under the finger lets the stick go, and stays let go.
  pad.set_active(false);
  ui.refresh(w, kW, kH);
  EXPECT_FALSE(ui.stick_held());
  pad.set_active(true);
  ui.refresh(w, kW, kH);
  ui.pointer_move(w, 100, 520);
  EXPECT_EQ(ui.stick(), glm::vec2(0, 0));

  // No stick set: the pad is an image like any other and swallows the press.
  ui.set_stick(nullptr, nullptr);
  ui.pointer_down(w, 220, 460);
  EXPECT_FALSE(ui.stick_held());
  EXPECT_FALSE(under.pressed());
  ui.pointer_up(w, 220, 460);
}

TEST_F(UiLayerTest, CancelledPointersReleaseWithoutAClick) {
  GameObject& c = canvas(w, "Canvas", 0);
  Button& a = t.button(w, &c, "A", 300, 300);
  ui.refresh(w, kW, kH);
  ui.pointer_down(w, 300, 300, 3);
  EXPECT_TRUE(a.pressed());
  ui.cancel_pointers(w);
  EXPECT_FALSE(a.pressed());
  ui.pointer_up(w, 300, 300, 3);
  EXPECT_TRUE(t.log.empty());
}

TEST(MixerFeed, PlayingSoundsRefillTheCallersList) {
  // The mixer asks every frame: the list it keeps is written over, its items and
  // their (here too long for a string's own buffer) clip names reused.
  AudioLibrary::instance().add({"ALongBackgroundMusicClipName", 8.0});
  AudioLibrary::instance().add({"MixerFeedTick", 0.5});
  World w;
  auto& music = w.create_object("Music").add_component<AudioSource>();
  music.set_clip("ALongBackgroundMusicClipName");
  music.loop = true;
  music.play();
  auto& sfx = w.create_object("Sfx").add_component<AudioSource>();
  std::vector<PlayingSound> now;
  now.reserve(4);
  playing_sounds(w, now);
  ASSERT_EQ(now.size(), 1u);
  const PlayingSound* items = now.data();
  const char* name = now[0].clip.data();
  sfx.play_one_shot("MixerFeedTick", 0.5f);
  playing_sounds(w, now);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[1].clip, "MixerFeedTick");
  EXPECT_FLOAT_EQ(now[1].gain, 0.5f);
  EXPECT_EQ(now.data(), items);
  EXPECT_EQ(now[0].clip.data(), name);
  EXPECT_EQ(now[0].clip, "ALongBackgroundMusicClipName");
  EXPECT_EQ(playing_sounds(w).size(), 2u);  // the list-returning form agrees
  music.stop();
  playing_sounds(w, now);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].clip, "MixerFeedTick");
  EXPECT_EQ(now[0].source, &sfx);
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

// The window mutes while it is away: the music goes quiet within a few milliseconds,
// plays on unheard, and is heard again on coming back, where it would have been.
TEST(MixerMute, SilentWhileAwayAndHeardAgainOnReturn) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Mixer mixer;
  std::string err;
  if (!mixer.open(err)) GTEST_SKIP() << err;
  AudioClip tone;
  tone.name = "MixerMuteTone";
  tone.duration = 1.0;
  tone.steps = {{440}};
  tone.attack = tone.release = 0;
  AudioLibrary::instance().add(tone);
  World w;
  auto& music = w.create_object("Music").add_component<AudioSource>();
  music.set_clip("MixerMuteTone");
  music.loop = true;
  music.play();
  mixer.update(w);
  // The loudest sample of the last half of a tenth of a second's mix (past any glide).
  std::vector<float> block(9600);
  auto loudest = [&] {
    mixer.render_now(block.data(), 4800);
    float m = 0;
    for (size_t i = block.size() / 2; i < block.size(); ++i) m = std::max(m, std::abs(block[i]));
    return m;
  };
  EXPECT_GT(loudest(), 0.3f);
  EXPECT_FLOAT_EQ(mixer.level(), 1.0f);

  mixer.set_muted(true);
  EXPECT_TRUE(mixer.muted());
  EXPECT_EQ(loudest(), 0.0f);
  EXPECT_FLOAT_EQ(mixer.level(), 0.0f);
  mixer.update(w);  // frames go on while away: the voice stays
  EXPECT_EQ(loudest(), 0.0f);

  mixer.set_muted(false);
  EXPECT_GT(loudest(), 0.3f);
  EXPECT_FLOAT_EQ(mixer.level(), 1.0f);
  mixer.close();
}

}  // namespace
