// Widgets: what they trace, how they clamp, and which bindings they run, with
// objects built by hand and a probe script recording the calls it receives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/library.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/widgets.hpp"
#include "tests/support/trace_capture.hpp"

using namespace eng;

namespace {

// One list for the whole process, since a probe may be created by a scene load that the test has
// no hand in. It outlives each test, so it has to be cleared before calls are compared.
std::vector<std::string>& ui_calls() {
  static std::vector<std::string> c;
  return c;
}

class UiProbe : public Behaviour {
  ENG_SCRIPT_CLASS(UiProbe)
 public:
  // Lets a test change the world in the middle of a dispatch, for example hide the button whose
  // binding is running.
  std::function<void()> on_ping;
  // Records the call first, so that it is listed whatever the hook then does.
  void Ping() {
    ui_calls().push_back("Ping");
    if (on_ping) on_ping();
  }
  void Level(int i) { ui_calls().push_back("Level:" + std::to_string(i)); }
  void Name(std::string s) { ui_calls().push_back("Name:" + s); }
  void Volume(float v) { ui_calls().push_back(fmt::format("Volume:{}", v)); }
};

// One operation for each kind of argument: none, integer, string and float.
ENG_SCRIPT(UiProbe) {
  s.op("Ping", &UiProbe::Ping);
  s.op("Level", &UiProbe::Level);
  s.op("Name", &UiProbe::Name);
  s.op("Volume", &UiProbe::Volume);
}

// The trace written into memory, read back as parsed events.
using Capture = test_support::TraceCapture;

OpArg arg_none() { return {}; }
OpArg arg_int(long long i) { return {ArgKind::Int, i}; }
// The fields are filled by position: kind, integer, float, string. The zeros only fill the places
// that this kind does not use.
OpArg arg_str(std::string s) { return {ArgKind::String, 0, 0, std::move(s)}; }
OpArg arg_float(double f) { return {ArgKind::Float, 0, f}; }

struct UiTest : ::testing::Test {
  World world;
  Capture cap;
  GameObject* probe_obj = nullptr;
  UiProbe* probe = nullptr;

  void SetUp() override {
    // Some tests provoke errors on purpose. TearDown turns the output on again for the tests that
    // follow.
    set_log_to_stderr(false);
    ui_calls().clear();
    // Set before any object is created, so that the capture misses nothing the widgets trace.
    world.set_trace(&cap.writer);
    probe_obj = &world.create_object("Probe");
    auto b = ScriptRegistry::instance().find("UiProbe")->create();
    // The raw pointer is taken before ownership passes to the object below, and it stays usable
    // for as long as that object lives.
    probe = static_cast<UiProbe*>(b.get());
    probe_obj->attach(std::move(b));
  }
  void TearDown() override { set_log_to_stderr(true); }

  // Builds a binding to the probe by object id and script name, so a test can alter one part, such
  // as the script name, to make it fail.
  OpBinding bind(std::string op, OpArg arg = {}) {
    OpBinding b;
    b.target = probe_obj->id();
    b.script = "UiProbe";
    b.op = std::move(op);
    b.arg = std::move(arg);
    return b;
  }
};

TEST_F(UiTest, TextTracesOnlyWhenTheTextChanges) {
  auto& label = world.create_object("Label").add_component<Text>();
  // The quiet setter changes the text without an event, so setting "Start" again is no change. Of
  // the calls that follow only the first "Go" and the empty string are traced, which makes two
  // events.
  label.set_text_quiet("Start");
  label.set_text("Start");
  label.set_text("Go");
  label.set_text("Go");
  label.set_text("");
  auto ev = cap.events("text");
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0]["obj"], "/Label");
  EXPECT_EQ(ev[0]["v"], "Go");
  EXPECT_EQ(ev[1]["v"], "");
  EXPECT_EQ(label.text(), "");
}

TEST(UiTextRuns, SizeTagsSplitTheTextAndOddTagsStayLiteral) {
  struct Case {
    const char* text;
    std::vector<TextRun> runs;
  };
  // Text outside a size tag gets the base size of 20. Tags nest: in the third case b has size 10
  // and c returns to 40. A tag that is unclosed, stray, not a number or zero stays in the text as
  // typed, other tags are left alone, and an empty run is dropped.
  const Case cases[] = {
      {"", {}},
      {"plain", {{"plain", 20}}},
      {"Level <size=30>5</size> done", {{"Level ", 20}, {"5", 30}, {" done", 20}}},
      {"<size=40>a<size=10>b</size>c</size>", {{"a", 40}, {"b", 10}, {"c", 40}}},
      {"<size=30>never closed", {{"<size=30>never closed", 20}}},
      {"stray</size> end", {{"stray</size> end", 20}}},
      {"<size=abc>x</size>", {{"<size=abc>x</size>", 20}}},
      {"<size=0>x</size>", {{"<size=0>x</size>", 20}}},
      {"<b>bold</b> <size=25></size>", {{"<b>bold</b> ", 20}}},
      {"a < b <size=12.5>c</size>", {{"a < b ", 20}, {"c", 12.5f}}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_size_runs(c.text, 20), c.runs) << c.text;
}

TEST_F(UiTest, SliderClampsAndRunsItsBindingsOncePerChange) {
  auto& slider = world.create_object("Music").add_component<Slider>();
  slider.init(0, 1, 0.5f, false);
  OpBinding dynamic = bind("Volume");
  // With pass_value the operation receives the slider's new value, while the second binding gets
  // its fixed 7 each time.
  dynamic.pass_value = true;
  slider.on_change = {dynamic, bind("Level", arg_int(7))};

  slider.set_value(0.25f);
  slider.set_value(0.25f);                        // no change
  slider.set_value(3);                            // clamps to 1
  slider.set_value(9);                            // still 1: no change
  // True means that the player's input was accepted, even though -2 was clamped.
  EXPECT_TRUE(slider.set_value_from_player(-2));  // clamps to 0
  EXPECT_FLOAT_EQ(slider.value(), 0);
  // Three real changes times two bindings, in the order of the list. The repeated 0.25 and the 9,
  // which clamps to the present 1, add nothing.
  EXPECT_EQ(ui_calls(),
            (std::vector<std::string>{"Volume:0.25", "Level:7", "Volume:1", "Level:7", "Volume:0", "Level:7"}));
  auto ev = cap.events("value");
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0]["v"], 0.25);
  EXPECT_EQ(ev[1]["v"], 1);
  EXPECT_EQ(ev[2]["v"], 0);

  ui_calls().clear();
  // Skips the bindings but is still traced, which brings the events from three to four.
  slider.set_value_without_notify(0.5f);
  EXPECT_TRUE(ui_calls().empty());
  EXPECT_EQ(cap.events("value").size(), 4u);

  // Input from the player is refused on an inactive object, and the value stays as it was.
  slider.game_object().set_active(false);
  EXPECT_FALSE(slider.set_value_from_player(0.9f));
  EXPECT_FLOAT_EQ(slider.value(), 0.5f);
}

TEST_F(UiTest, SliderRangeAndWholeNumbersReclampTheValue) {
  auto& slider = world.create_object("Count").add_component<Slider>();
  // Whole numbers round 7.6 to 8. The range set next is put in order as 2..5 and pulls that 8 down
  // to 5, and the later 3.4 rounds to 3.
  slider.init(0, 10, 7.6f, true);
  EXPECT_FLOAT_EQ(slider.value(), 8);
  slider.set_range(5, 2);  // the wrong way round: 2..5
  EXPECT_FLOAT_EQ(slider.min_value(), 2);
  EXPECT_FLOAT_EQ(slider.value(), 5);
  // NaN fails every comparison, so a plain clamp could not be relied on to catch it; the old value
  // has to stay.
  slider.set_value(std::nanf(""));  // refused
  EXPECT_FLOAT_EQ(slider.value(), 5);
  slider.set_value(3.4f);
  EXPECT_FLOAT_EQ(slider.value(), 3);
}

TEST_F(UiTest, ImageFillClampsToZeroOneAndTracesChanges) {
  auto& img = world.create_object("Bar").add_component<Image>();
  struct Case {
    float in, out;
  };
  // The cases run on one image in this order, so each starts from the result of the one before.
  // NaN gives 1 only because the fill was already 1.
  const Case cases[] = {{0.5f, 0.5f}, {-1, 0}, {2, 1}, {1, 1}, {std::nanf(""), 1}, {0.3f, 0.3f}};
  for (const auto& c : cases) {
    img.set_fill_amount(c.in);
    EXPECT_FLOAT_EQ(img.fill_amount(), c.out) << c.in;
  }
  auto ev = cap.events("value");
  ASSERT_EQ(ev.size(), 4u);  // 0.5, 0, 1, 0.3: the second 1 and the NaN are no change
  // The trace has to write the float as 0.3. Widened to a double it would read 0.300000012 and not
  // equal this literal.
  EXPECT_EQ(ev.back()["v"], 0.3);
  EXPECT_EQ(ev.back()["obj"], "/Bar");
}

TEST_F(UiTest, ButtonRunsEachListWithItsArguments) {
  auto& button = world.create_object("Play").add_component<Button>();
  button.on_down = {bind("Ping")};
  button.on_up = {bind("Name", arg_str("Menu"))};
  button.on_click = {bind("Level", arg_int(3)), bind("Ping")};
  int listened = 0;
  // Listeners added in code run on a click beside the bindings.
  button.add_click_listener([&] { ++listened; });

  EXPECT_TRUE(button.press());
  EXPECT_TRUE(button.pressed());
  EXPECT_TRUE(button.release());
  // Each stage is a call of its own: release runs only on_up, and the click bindings wait for
  // click.
  EXPECT_TRUE(button.click());
  EXPECT_EQ(ui_calls(), (std::vector<std::string>{"Ping", "Name:Menu", "Level:3", "Ping"}));
  EXPECT_EQ(listened, 1);
}

TEST_F(UiTest, InactiveOrNonInteractableButtonDoesNothing) {
  auto& panel = world.create_object("Panel");
  auto& button = world.create_object("Play", &panel).add_component<Button>();
  button.on_click = {bind("Ping")};
  button.on_down = {bind("Ping")};
  // The button itself stays active; hiding its parent is enough to block it.
  panel.set_active(false);
  EXPECT_FALSE(button.press());
  EXPECT_FALSE(button.click());
  panel.set_active(true);
  button.interactable = false;
  EXPECT_FALSE(button.click());
  EXPECT_TRUE(ui_calls().empty());
}

TEST_F(UiTest, PressThatHidesTheButtonStopsItsClick) {
  auto& button = world.create_object("Once").add_component<Button>();
  button.on_down = {bind("Ping")};
  button.on_click = {bind("Level", arg_int(1))};
  // The hook runs inside press, from the on_down binding. That press still counts as done, but the
  // release and the click that follow find the button hidden and run nothing.
  probe->on_ping = [&] { button.game_object().set_active(false); };
  EXPECT_TRUE(button.press());
  EXPECT_FALSE(button.release());
  EXPECT_FALSE(button.click());
  EXPECT_EQ(ui_calls(), std::vector<std::string>{"Ping"});
}

TEST_F(UiTest, BindingToAGoneScriptIsALoggedErrorNotAFault) {
  auto& button = world.create_object("B").add_component<Button>();
  OpBinding b = bind("Ping");
  b.script = "NoSuchScript";
  button.on_click = {b, bind("Ping")};
  // The first binding fails with one logged error, the second still runs, and the click as a whole
  // counts as handled.
  EXPECT_TRUE(button.click());
  EXPECT_EQ(ui_calls(), std::vector<std::string>{"Ping"});
  EXPECT_EQ(cap.events("log").size(), 1u);
}

TEST_F(UiTest, FindBoundButtonMatchesScriptOpAndArgumentAmongActiveOnes) {
  auto& levels = world.create_object("Levels");
  // Each button gets a single click binding; the ones made by hand below use on_down and on_up, so
  // that the search has to cover all three lists.
  auto add = [&](const char* name, OpBinding b) -> Button& {
    auto& btn = world.create_object(name, &levels).add_component<Button>();
    btn.on_click = {std::move(b)};
    return btn;
  };
  Button& l3 = add("L3", bind("Level", arg_int(3)));
  Button& l4 = add("L4", bind("Level", arg_int(4)));
  Button& named = add("N", bind("Name", arg_str("Menu")));
  auto& hidden = world.create_object("Hidden").add_component<Button>();
  // The same binding as L3, on an inactive button, to show that the search leaves it out by
  // default.
  hidden.on_down = {bind("Level", arg_int(3))};
  hidden.game_object().set_active(false);

  EXPECT_EQ(find_bound_button(world, "UiProbe", "Level", arg_int(3)), std::vector<Button*>{&l3});
  // Numbers are matched across kinds, so the float 4.0 finds the integer 4.
  EXPECT_EQ(find_bound_button(world, "UiProbe", "Level", arg_float(4.0)), std::vector<Button*>{&l4});
  // Without an argument the search accepts any bound value. That differs from passing arg_none()
  // below, which asks for a binding that has none and finds nothing.
  EXPECT_EQ(find_bound_button(world, "UiProbe", "Level"), (std::vector<Button*>{&l3, &l4}));
  EXPECT_EQ(find_bound_button(world, "UiProbe", "Name", arg_str("Menu")), std::vector<Button*>{&named});
  // String arguments are compared with regard to case.
  EXPECT_TRUE(find_bound_button(world, "UiProbe", "Name", arg_str("menu")).empty());
  EXPECT_TRUE(find_bound_button(world, "UiProbe", "Level", arg_none()).empty());
  EXPECT_TRUE(find_bound_button(world, "Other", "Level").empty());
  // Made last, but in the hierarchy before L4; a hidden one only when asked for; one
  // being destroyed is gone at once, and so is its memory at the frame's end.
  auto& inner = world.create_object("Inner", &l3.game_object()).add_component<Button>();
  inner.on_up = {bind("Level", arg_int(9))};
  EXPECT_EQ(find_bound_button(world, "UiProbe", "Level"), (std::vector<Button*>{&l3, &inner, &l4}));
  EXPECT_EQ(find_bound_button(world, "UiProbe", "Level", arg_int(3), true), (std::vector<Button*>{&l3, &hidden}));
  // The first search after this comes before the frame ends, while the button's memory still
  // exists. The second comes after a frame has run, when l4 must no longer be used.
  world.destroy(l4.game_object());
  EXPECT_EQ(find_bound_button(world, "UiProbe", "Level"), (std::vector<Button*>{&l3, &inner}));
  world.begin_frame(1.0 / 60);
  world.run_frame();
  EXPECT_EQ(find_bound_button(world, "UiProbe", "Level"), (std::vector<Button*>{&l3, &inner}));
  // Hiding the common parent takes out all the buttons beneath it.
  levels.set_active(false);
  EXPECT_TRUE(find_bound_button(world, "UiProbe", "Level").empty());
}

TEST_F(UiTest, RectScalesWithTheCanvasThroughParents) {
  auto& panel_obj = world.create_object("Panel");
  auto& panel = panel_obj.add_component<RectTransform>();
  panel.anchor_min = {0, 0};  // stretched over the screen, inset 20 px left and right, 100 px at the top
  panel.anchor_max = {1, 1};
  panel.offset_min = {20, 0};
  panel.offset_max = {-20, -100};
  auto& holder = world.create_object("Holder", &panel_obj);  // no rect of its own: skipped
  auto& button = world.create_object("Button", &holder).add_component<RectTransform>();
  button.anchor_min = button.anchor_max = {1, 0};  // the panel's lower-right corner
  button.pivot = {1, 0};
  // A size of 200 by 80 with the pivot 10 left of and 10 above the anchor. The pivot is the
  // button's own lower-right corner, so it grows to the left and upwards from there.
  button.set_size_and_pos({200, 80}, {-10, 10});

  struct Case {
    float w, h;
    ScreenRect panel, button;
  };
  // The canvas is designed for 1280 by 720, scaled by the smaller of the two ratios, with y
  // counted from the bottom. At 1280x720 the panel runs from x 20 to 1260, so the button's right
  // edge is at 1250 and its left at 1050. At 800x600 the ratios are 0.625 and 0.833; 0.625 wins,
  // the canvas becomes 1280 by 960, and the panel's height is (960 - 100) * 0.625 = 537.5.
  const Case cases[] = {
      {1280, 720, {20, 0, 1240, 620}, {1260 - 10 - 200, 10, 200, 80}},
      {2560, 1440, {40, 0, 2480, 1240}, {2520 - 20 - 400, 20, 400, 160}},
      {1560, 720, {20, 0, 1520, 620}, {1540 - 10 - 200, 10, 200, 80}},  // wider: more canvas, same pixels
      // 4:3 matches the width (0.625): the canvas grows taller, nothing leaves the sides.
      {800, 600, {12.5f, 0, 775, 537.5f}, {787.5f - 6.25f - 125, 6.25f, 125, 50}},
      // 21:9 matches the height (1.5).
      {2560, 1080, {30, 0, 2500, 930}, {2530 - 15 - 300, 15, 300, 120}},
  };
  for (const auto& c : cases) {
    ScreenRect p = panel.screen_rect(c.w, c.h), b = button.screen_rect(c.w, c.h);
    EXPECT_FLOAT_EQ(p.x, c.panel.x);
    EXPECT_FLOAT_EQ(p.y, c.panel.y);
    EXPECT_FLOAT_EQ(p.w, c.panel.w);
    EXPECT_FLOAT_EQ(p.h, c.panel.h);
    EXPECT_FLOAT_EQ(b.x, c.button.x) << c.w;
    EXPECT_FLOAT_EQ(b.y, c.button.y);
    EXPECT_FLOAT_EQ(b.w, c.button.w);
    EXPECT_FLOAT_EQ(b.h, c.button.h);
  }
  // Flipping counts y from the top instead: the button's upper edge is 10 + 80 = 90 above the
  // bottom, which gives 630.
  EXPECT_FLOAT_EQ(button.screen_rect(1280, 720).flipped(720).y, 720 - 90);
  EXPECT_FLOAT_EQ(button.anchored_position().x, -10);
}

// ---------------------------------------------------------------------------
// Loaders

// A one-scene content directory: a /Probe object carrying the probe script, then
// one object per entry of `members`, each on its own line (line 5 + index).
struct UiScene {
  std::filesystem::path dir;
  explicit UiScene(const std::vector<std::string>& members) {
    // The name depends on the process id alone, so two of these scenes must not exist at once in
    // one process: the second would delete the first one's files.
    dir = std::filesystem::temp_directory_path() / ("ui_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "build.json") << R"({"scenes": ["S"]})";
    // This stream closes when the constructor ends, so the scene is complete on disk before a test
    // loads it.
    std::ofstream f(dir / "scenes" / "S.json");
    f << "{\n\"scene\": \"S\",\n\"objects\": [\n{\"name\": \"Probe\", \"scripts\": [{\"type\": \"UiProbe\"}]}";
    for (size_t i = 0; i < members.size(); ++i) f << ",\n{\"name\": \"O" << i << "\", " << members[i] << "}";
    f << "\n]}\n";
  }
  ~UiScene() { std::filesystem::remove_all(dir); }
  static int line_of(size_t i) { return 5 + static_cast<int>(i); }
};

TEST(UiLoad, FaultsNameTheLineAndTheFix) {
  struct Case {
    const char* member;
    // Only a part of the message, so the wording around it may change.
    const char* fault;
  };
  const Case cases[] = {
      {R"("button": {"onclik": []})",
       R"(unknown member "onclik" of button; known: onClick, onDown, onUp, interactable)"},
      {R"("button": {"interactable": 1})", R"("interactable" of button must be true or false, not a number)"},
      {R"("button": {"onClick": [{"target": "/Probe", "script": "UiProbe", "op": "Lvl", "arg": 1}]})",
       R"(script UiProbe has no operation "Lvl")"},
      {R"("button": {"onDown": [{"target": "/Nowhere", "script": "UiProbe", "op": "Ping"}]})",
       R"(no object at "/Nowhere")"},
      {R"("slider": {"min": 2, "max": 1})", "slider's min 2 is above its max 1"},
      {R"("slider": {"value": "x"})", R"("value" of slider must be a number from 0 to 1, not a string)"},
      {R"("slider": {"onChange": [{"target": "/Probe", "script": "UiProbe", "op": "Level"}]})",
       R"(operation UiProbe.Level takes an integer; give it an "arg")"},
      {R"("text": {"size": "big"})", R"("size" of text must be a number from 1 to 1000, not a string)"},
      {R"("text": {"align": "middle"})", R"("align" of text must be one of top-left, top, top-right, left, center)"},
      {R"("image": {"fill": 1.5})", R"("fill" of image must be a number from 0 to 1, not 1.5)"},
      {R"("image": {"color": "#12345"})", R"("color" of image must be a colour)"},
      {R"("image": {"fillMethod": "diagonal"})", R"(not "diagonal")"},
      {R"("rect": {"offset": [0, 0, 0, 0], "size": [1, 1]})",
       R"(rect takes either "offset" or "size" and "pos", not both)"},
      {R"("rect": {"anchor": [0, 0, 1]})", R"("anchor" of rect must be a list of 4 numbers [minx, miny, maxx, maxy])"},
      {R"("rawimage": {"uv": [0, 0, 1, "1"]})", R"("uv" of rawimage must be a list of 4 numbers)"},
      {R"("canvas": 3)", "canvas must be an object, not a number"},
  };
  std::vector<std::string> members;
  for (const auto& c : cases) members.push_back(c.member);
  // All the faulty members go into one scene, so the check has to carry on after a fault and
  // report every one.
  UiScene scene(members);
  std::vector<std::string> faults = check_content(scene.dir);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The line number and the text must occur in the same fault; a right message at the wrong line
    // does not count.
    std::string where = fmt::format("S.json:{}: ", UiScene::line_of(i));
    bool found = false;
    for (const auto& f : faults)
      found = found || (f.find(where) != std::string::npos && f.find(cases[i].fault) != std::string::npos);
    EXPECT_TRUE(found) << "no fault at " << where << cases[i].fault << "\n got:\n"
                       << fmt::format("{}", fmt::join(faults, "\n"));
  }
  // Equal counts rule out a second, follow-on fault from any of the members.
  EXPECT_EQ(faults.size(), std::size(cases)) << fmt::format("{}", fmt::join(faults, "\n"));
}

TEST(UiLoad, LoadedWidgetsCarryTheirSettingsAndBindings) {
  UiScene scene({
      R"("rect": {"anchor": [0, 0, 1, 1], "offset": [10, 20, 30, 40]}, "text": {"text": "Hi <size=30>you</size>", "size": 20, "color": [1, 0, 0], "align": "center"})",
      R"("button": {"onClick": [{"target": "/Probe", "script": "UiProbe", "op": "Level", "arg": 3}], "onUp": [{"target": "/Probe", "script": "UiProbe", "op": "Name", "arg": "Menu"}]})",
      R"("slider": {"min": 0, "max": 2, "value": 1.5, "onChange": [{"target": "/Probe", "script": "UiProbe", "op": "Volume"}, {"target": "/Probe", "script": "UiProbe", "op": "Volume", "arg": 9}]})",
      R"("image": {"fill": 0.25, "fillMethod": "radial", "sprite": "Bar", "color": "#ff000080"})",
  });
  std::vector<std::string> faults;
  // The world below gets only a raw pointer to the library. Declaring the library first means that
  // it is destroyed after the world.
  auto lib = ContentLibrary::open(scene.dir, faults);
  ASSERT_TRUE(lib && faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
  World w;
  w.set_scene_source(lib.get());
  std::string err;
  ASSERT_TRUE(w.load_scene_now("S", &err)) << err;
  // The list is shared with the other tests in the process, so it is emptied after loading and
  // holds only the calls made below.
  ui_calls().clear();

  auto* rt = w.find_path("/O0")->get_component<RectTransform>();
  ScreenRect r = rt->screen_rect(1280, 720);
  EXPECT_FLOAT_EQ(r.x, 10);
  // The four offsets in the file act as insets from the sides: the width loses 10 + 30 and the
  // height 20 + 40.
  EXPECT_FLOAT_EQ(r.w, 1280 - 40);
  EXPECT_FLOAT_EQ(r.h, 720 - 60);
  auto* text = w.find_path("/O0")->get_component<Text>();
  EXPECT_EQ(text->text(), "Hi <size=30>you</size>");
  EXPECT_EQ(text->align, TextAlign::Center);
  EXPECT_EQ(text->color, (Color{1, 0, 0, 1}));
  // "Hi " in the base size and "you" in 30.
  EXPECT_EQ(split_size_runs(text->text(), text->font_size).size(), 2u);

  auto* button = w.find_path("/O1")->get_component<Button>();
  // A release without a press before it is accepted and runs the onUp binding.
  EXPECT_TRUE(button->release());
  EXPECT_TRUE(button->click());
  auto* slider = w.find_path("/O2")->get_component<Slider>();
  EXPECT_FLOAT_EQ(slider->value(), 1.5f);
  // The Volume binding without "arg" receives the slider's value, 0.5; the one with "arg" gets its
  // fixed 9.
  EXPECT_TRUE(slider->set_value_from_player(0.5f));
  EXPECT_EQ(ui_calls(), (std::vector<std::string>{"Name:Menu", "Level:3", "Volume:0.5", "Volume:9"}));

  auto* img = w.find_path("/O3")->get_component<Image>();
  EXPECT_FLOAT_EQ(img->fill_amount(), 0.25f);
  EXPECT_EQ(img->fill_method, FillMethod::Radial);
  EXPECT_EQ(img->sprite, "Bar");
  // The last two digits of the colour are its alpha: hex 80 is 128 of 255.
  EXPECT_NEAR(img->color.a, 128.0f / 255, 1e-6);
}

}  // namespace
