// Layouts from 4:3 to 21:9 without screenshots: every screen the player meets is
// laid out at 800x600, 1280x720 and 2560x1080 by the window's own widget layer, and
// a screen fails when
//   - a widget leaves the screen,
//   - two controls (buttons, sliders the player moves, the walking pad) overlap,
//     unless one lies inside the other (a lock over its level, an offer on its lock)
//     or the lower one is hidden whole under a panel drawn over it,
//   - a control is partly covered by something drawn over it (a panel, an ad),
//   - a label's text does not fit its rect at the size it is drawn, is drawn under
//     a panel or image that dims it, stands out from what lies under it by less
//     than a 3:1 contrast, or lies partly under a banner.
// Widgets that fill the whole screen (backgrounds, fades, dimmers) are left out: they
// are full-screen on purpose and cover what lies under them whole.
//
// The screens come from play itself: the built-in player's whole career and a
// free-drive course with its garage, and a tour of the menu's other panels, the
// rewarded video with its reward panel and the pause panel. A screen is looked at once
// it has held still for a few frames (so a panel half-way through a transition is not
// judged), and again with each of the banner slot's three views over it, since a
// banner stays up from the menu into the levels.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/common.hpp"
#include "app/frame_driver.hpp"
#include "app/harness.hpp"
#include "app/install_layout.hpp"
#include "app/window/game_input.hpp"
#include "app/window/ui_layer.hpp"
#include "app/window/ui_text.hpp"
#include "engine/base/log.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace fs = std::filesystem;
using namespace eng;
using app::window::UiLayer;
using app::window::UiWidget;

namespace {

struct Size {
  float w, h;
};
constexpr Size kSizes[] = {{800, 600}, {1280, 720}, {2560, 1080}};

// The banner slot's three views, on the ad manager's canvas.
constexpr const char* kBannerViews[] = {"/AdManager/Canvas/Ads/MediationBanner", "/AdManager/Canvas/Ads/NetworkBanner",
                                        "/AdManager/Canvas/NativeADPenal"};

bool overlap(const ScreenRect& a, const ScreenRect& b) {
  constexpr float e = 0.5f;  // rects that only touch do not overlap
  return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}
bool inside(const ScreenRect& in, const ScreenRect& out) {
  constexpr float e = 0.5f;
  return in.x >= out.x - e && in.y >= out.y - e && in.x + in.w <= out.x + out.w + e && in.y + in.h <= out.y + out.h + e;
}
bool under(const GameObject* o, const GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}
// Relative luminance and contrast ratio as the usual accessibility guides define them.
float luminance(const Color& c) {
  auto ch = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * ch(c.r) + 0.7152f * ch(c.g) + 0.0722f * ch(c.b);
}
float contrast(const Color& a, const Color& b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
const Color* fill_colour(const UiWidget& wd) {
  if (wd.image) return &wd.image->color;
  if (wd.raw) return &wd.raw->color;
  return nullptr;
}

std::string describe(const ScreenRect& r) { return fmt::format("({:.0f}, {:.0f}, {:.0f}x{:.0f})", r.x, r.y, r.w, r.h); }

// Lays out the screen of a world as the window shows it and collects its faults.
class LayoutChecker {
 public:
  LayoutChecker() {
    ImGui::CreateContext();
    std::string warning;
    text_.load(*ImGui::GetIO().Fonts, app::default_font_file().string(), warning);
    EXPECT_TRUE(warning.empty()) << warning;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);  // bakes the glyphs that measuring needs
  }
  ~LayoutChecker() { ImGui::DestroyContext(); }

  // The screen as it is now, at every size, alone and under each banner view.
  void look(World& w, const std::string& where) {
    ++looks_;
    for (const Size& s : kSizes) {
      prepare(w, s);
      check(w, s, where, nullptr);
      for (const char* view : kBannerViews)
        if (GameObject* v = w.find_path(view); v && !v->active_in_hierarchy()) check(w, s, where, v);
    }
  }

  // Looks at a screen once it has stayed the same for a few frames.
  void watch(World& w, const std::string& where) {
    prepare(w, kSizes[1]);
    std::string sig = signature();
    if (sig != last_sig_) {
      last_sig_ = std::move(sig);
      still_ = 0;
      return;
    }
    if (++still_ == kStillFrames) look(w, where);
  }

  const std::map<std::string, std::string>& faults() const { return faults_; }
  int looks() const { return looks_; }

 private:
  static constexpr int kStillFrames = 10;

  // What the window does before it draws: no walking pad in the car, the scene's
  // steering buttons only in the buttons mode.
  void prepare(World& w, const Size& s) {
    const app::window::WalkPad pad = app::window::walk_pad(w);
    const bool in_car = app::window::driven_car(w) != nullptr;
    ui_.set_stick(in_car ? nullptr : pad.pad, in_car ? nullptr : pad.knob);
    const app::window::CarButtons car = app::window::car_buttons(w);
    const bool other_mode = car.canvas && vehicle::mobile_steering() != vehicle::kTouchButtons;
    ui_.set_hidden({in_car && pad.pad ? pad.pad->id() : ObjectId{},
                    other_mode && car.left ? car.left->game_object().id() : ObjectId{},
                    other_mode && car.right ? car.right->game_object().id() : ObjectId{}});
    pad_ = in_car ? nullptr : pad.pad;
    ui_.refresh(w, s.w, s.h);
  }

  std::string signature() const {
    std::string s;
    for (const UiWidget& wd : ui_.widgets()) {
      s +=
          fmt::format("{}:{:.0f},{:.0f},{:.0f},{:.0f}", wd.obj->id().index, wd.rect.x, wd.rect.y, wd.rect.w, wd.rect.h);
      if (wd.text) s += wd.text->text();
      s += '|';
    }
    return s;
  }

  bool control(const UiWidget& wd) const {
    return (wd.button && wd.button->interactable) || (wd.slider && wd.slider->interactable) || (pad_ && wd.obj == pad_);
  }

  // `what` names the fault the same way at every size; `detail` gives the figures of
  // the first size it was seen at.
  void fault(const std::string& what, const std::string& detail, const std::string& where, const Size& s) {
    faults_.try_emplace(what, fmt::format("{} at {:.0f}x{:.0f}: {}", where, s.w, s.h, detail));
  }

  // The widgets of the last refresh, with `view`'s subtree (a banner view that is not
  // showing) added on top as the ad canvas would draw it.
  void check(World& w, const Size& s, const std::string& where, GameObject* view) {
    std::vector<UiWidget> ws = ui_.widgets();
    const size_t view_from = ws.size();  // the banner view's widgets follow the screen's
    std::string over;
    if (view) {
      over = fmt::format(" under {}", view->name());
      std::vector<GameObject*> stack{view};
      while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o != view && !o->active_self()) continue;
        for (auto c = o->children().rbegin(); c != o->children().rend(); ++c) stack.push_back(*c);
        const auto* rt = o->get_component<RectTransform>();
        if (!rt) continue;
        UiWidget wd;
        wd.obj = o;
        wd.rect = rt->screen_rect(s.w, s.h).flipped(s.h);
        wd.image = o->get_component<Image>();
        wd.raw = o->get_component<RawImage>();
        wd.text = o->get_component<Text>();
        wd.button = o->get_component<Button>();
        if (wd.catches() || wd.text) ws.push_back(wd);
      }
    }
    (void)w;
    const ScreenRect screen{0, 0, s.w, s.h};
    auto full_screen = [&](const UiWidget& wd) { return inside(screen, wd.rect); };
    for (size_t i = 0; i < ws.size(); ++i) {
      const UiWidget& a = ws[i];
      if (full_screen(a)) continue;
      if (a.rect.w > 0 && a.rect.h > 0 && !inside(a.rect, screen))
        fault(a.obj->path() + " leaves the screen", describe(a.rect), where + over, s);
      if (a.text && !a.text->text().empty() && a.text->color.a > 0) {
        check_label(ws, i, where + over, s);
        if (i < view_from) check_banner_over(ws, i, view_from, where + over, s);
      }
      if (!control(a)) continue;
      // Hidden whole under something drawn later: not on the screen, nothing to judge.
      bool hidden = false;
      for (size_t j = i + 1; j < ws.size() && !hidden; ++j)
        hidden = ws[j].catches() && !under(ws[j].obj, a.obj) && inside(a.rect, ws[j].rect);
      if (hidden) continue;
      for (size_t j = i + 1; j < ws.size(); ++j) {
        const UiWidget& b = ws[j];
        if (!b.catches() || under(b.obj, a.obj) || !overlap(a.rect, b.rect) || full_screen(b)) continue;
        const std::string rects = describe(a.rect) + " and " + describe(b.rect);
        if (control(b))
          fault(fmt::format("{} and {} overlap", a.obj->path(), b.obj->path()), rects, where + over, s);
        else
          fault(fmt::format("{} is partly covered by {}", a.obj->path(), b.obj->path()), rects, where + over, s);
      }
    }
  }

  // A banner view drawn over any part of a label that is on the screen (not hidden
  // whole under a panel of its own screen): the words under it cannot be read.
  void check_banner_over(const std::vector<UiWidget>& ws, size_t i, size_t view_from, const std::string& where,
                         const Size& s) {
    const UiWidget& a = ws[i];
    // The slot shows one view at a time: another view's words are no screen's.
    for (const char* other : kBannerViews)
      if (a.obj->path().starts_with(other)) return;
    for (size_t j = i + 1; j < view_from; ++j)
      if (ws[j].catches() && !under(ws[j].obj, a.obj) && inside(a.rect, ws[j].rect)) return;
    for (size_t j = view_from; j < ws.size(); ++j) {
      const Color* c = fill_colour(ws[j]);
      if (!c || c->a < 0.3f || !overlap(a.rect, ws[j].rect)) continue;
      fault(fmt::format("{}: \"{}\" is covered by {}", a.obj->path(), a.text->text(), ws[j].obj->path()),
            describe(a.rect) + " and " + describe(ws[j].rect), where, s);
      return;
    }
  }

  void check_label(const std::vector<UiWidget>& ws, size_t i, const std::string& where, const Size& s) {
    const UiWidget& a = ws[i];
    const ImVec2 need = text_.measure(*a.text, a.rect.w, canvas_scale(s.w, s.h));
    if (need.x > a.rect.w + 1 || need.y > a.rect.h + 1)
      fault(fmt::format("{}: \"{}\" does not fit its rect", a.obj->path(), a.text->text()),
            fmt::format("needs {:.0f}x{:.0f} in {:.0f}x{:.0f}", need.x, need.y, a.rect.w, a.rect.h), where, s);
    const float cx = a.rect.x + a.rect.w * 0.5f, cy = a.rect.y + a.rect.h * 0.5f;
    // A label is dimmed by what its own group draws over it (a later sibling, such as
    // a lock over its level's name) unless that is nearly clear; a panel of another
    // group over it hides it, which is that panel's business.
    // A canvas is no group: what covers a label lying loose on it is a panel.
    const GameObject* group = a.obj->parent();
    if (group && group->get_component<Canvas>()) group = nullptr;
    const ScreenRect screen{0, 0, s.w, s.h};
    for (size_t j = i + 1; j < ws.size() && group; ++j) {
      const Color* c = fill_colour(ws[j]);
      if (c && c->a >= 0.3f && under(ws[j].obj, group) && !under(ws[j].obj, a.obj) && ws[j].rect.contains(cx, cy) &&
          !inside(screen, ws[j].rect)) {
        fault(fmt::format("{}: \"{}\" is drawn under {}", a.obj->path(), a.text->text(), ws[j].obj->path()),
              describe(ws[j].rect), where, s);
        break;
      }
    }
    // What lies under its middle, blended in drawing order; judged only where that is
    // nearly opaque (otherwise the 3D view shows through and it depends on the view).
    Color back{0, 0, 0, 0};
    for (size_t j = 0; j < i; ++j) {
      const Color* c = fill_colour(ws[j]);
      if (!c || c->a <= 0 || !ws[j].rect.contains(cx, cy)) continue;
      back = {c->r * c->a + back.r * (1 - c->a), c->g * c->a + back.g * (1 - c->a), c->b * c->a + back.b * (1 - c->a),
              c->a + back.a * (1 - c->a)};
    }
    if (back.a >= 0.85f) {
      const Color under_text{back.r / back.a, back.g / back.a, back.b / back.a, 1};
      if (const float k = contrast(a.text->color, under_text); k < 3)
        fault(fmt::format("{}: \"{}\" stands out too little from what lies under it", a.obj->path(), a.text->text()),
              fmt::format("contrast {:.1f}:1", k), where, s);
    }
  }

  UiLayer ui_;
  app::window::TextPainter text_;
  const GameObject* pad_ = nullptr;
  std::string last_sig_;
  int still_ = 0;
  int looks_ = 0;
  std::map<std::string, std::string> faults_;  // the fault, and where it was first seen
};

// Runs the checker after every frame of a driver.
class Watcher : public app::InputSource {
 public:
  Watcher(LayoutChecker& c, std::string where) : c_(c), where_(std::move(where)) {}
  Verdict before_frame(World&) override { return Verdict::Go; }
  Verdict after_frame(World& w) override {
    c_.watch(w, where_ + " (" + w.active_scene() + ")");
    return Verdict::Go;
  }
  bool done() const override { return true; }  // the script decides when the run ends

 private:
  LayoutChecker& c_;
  std::string where_;
};

struct TempDir {
  fs::path path = fs::temp_directory_path() / fmt::format("layout_test_{}", ::getpid());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

void report(const LayoutChecker& c) {
  for (const auto& [what, where] : c.faults()) ADD_FAILURE() << where << ": " << what;
}

// ---------------------------------------------------------------------------

RectTransform& place(GameObject& o, float x, float y, float w, float h) {  // centre (x, y), y down, 1280x720
  auto& rt = o.add_component<RectTransform>();
  rt.anchor_min = rt.anchor_max = {0, 0};
  rt.set_size_and_pos({w, h}, {x, 720 - y});
  return rt;
}

TEST(LayoutCheck, FindsOverlapsWidgetsOffTheScreenPartlyCoveredControlsAndTextThatDoesNotFitOrIsUnderABanner) {
  World w;
  auto& canvas = w.create_object("Canvas");
  canvas.add_component<Canvas>();
  auto& bg = w.create_object("Background", &canvas);  // full-screen: never judged
  bg.add_component<RectTransform>().anchor_min = {0, 0};
  bg.get_component<RectTransform>()->anchor_max = {1, 1};
  bg.get_component<RectTransform>()->offset_min = bg.get_component<RectTransform>()->offset_max = {0, 0};
  bg.add_component<Image>();
  auto button = [&](const char* name, GameObject* parent, float x, float y, float bw, float bh) -> GameObject& {
    auto& o = w.create_object(name, parent);
    place(o, x, y, bw, bh);
    o.add_component<Image>();
    o.add_component<Button>();
    return o;
  };
  // A child's rect: `size` about the middle of its parent.
  auto centred = [](GameObject& o, float cw, float ch) -> GameObject& {
    o.add_component<RectTransform>().set_size_and_pos({cw, ch}, {0, 0});
    return o;
  };
  auto label = [&](const char* name, GameObject& parent, const char* text, float size, Color colour) -> Text& {
    auto& t = centred(w.create_object(name, &parent), 200, 80).add_component<Text>();
    t.set_text_quiet(text);
    t.font_size = size;
    t.color = colour;
    return t;
  };
  const Color white{1, 1, 1, 1}, dark{0.17f, 0.17f, 0.23f, 1};
  GameObject& a = button("A", &canvas, 300, 300, 200, 80);
  a.get_component<Image>()->color = dark;
  label("Label", a, "Fine", 26, white);
  button("B", &canvas, 450, 300, 200, 80);     // overlaps A
  auto& inner = w.create_object("Inner", &a);  // inside A: a button on a button is fine
  inner.add_component<RectTransform>().set_size_and_pos({60, 40}, {-60, 0});
  inner.add_component<Image>();
  inner.add_component<Button>();
  button("Edge", &canvas, 1250, 100, 200, 80);  // off the right edge at every size
  GameObject& c = button("C", &canvas, 640, 600, 200, 80);
  c.get_component<Image>()->color = dark;
  label("Label", c, "A label far too long for its button", 40, white);
  auto& banner = w.create_object("Banner", &canvas);  // a strip over half of C
  place(banner, 640, 570, 600, 40);
  banner.add_component<Image>();
  // A locked tile: its name under a dark lock, and the lock's own word dark on dark.
  GameObject& tile = button("Tile", &canvas, 1000, 400, 200, 80);
  tile.get_component<Image>()->color = {0.91f, 0.34f, 0.49f, 1};
  label("Name", tile, "Level 2", 26, white);
  auto& lock = centred(w.create_object("Lock", &tile), 200, 80);
  lock.add_component<Image>().color = {0.17f, 0.17f, 0.23f, 0.9f};
  lock.add_component<Button>();
  label("Word", lock, "Locked", 26, {0.3f, 0.3f, 0.35f, 1});
  // Under a panel that covers it whole, a button is off the screen: no fault.
  button("Hidden", &canvas, 640, 150, 200, 80);
  button("Over", &canvas, 640, 150, 180, 60);
  auto& panel = w.create_object("Panel", &canvas);
  place(panel, 640, 150, 400, 200);
  panel.add_component<Image>();

  // A task line at the top, and a banner view that would come down over its right end.
  auto& task = w.create_object("Task", &canvas);
  place(task, 900, 30, 200, 40);
  task.add_component<Text>().set_text_quiet("Go");
  task.get_component<Text>()->color = dark;
  auto full = [](GameObject& o) {
    auto& rt = o.add_component<RectTransform>();
    rt.anchor_min = {0, 0};
    rt.anchor_max = {1, 1};
    rt.offset_min = rt.offset_max = {0, 0};
  };
  auto& ads = w.create_object("AdManager");
  auto& ad_canvas = w.create_object("Canvas", &ads);
  ad_canvas.add_component<Canvas>().sort_order = 10;
  full(ad_canvas);
  auto& slot = w.create_object("Ads", &ad_canvas);
  full(slot);
  auto& view = w.create_object("MediationBanner", &slot);
  place(view, 1000, 30, 160, 40);
  view.add_component<Image>();
  view.set_active(false);

  LayoutChecker check;
  check.look(w, "fixture");
  std::vector<std::string> found;
  for (const auto& [what, where] : check.faults()) found.push_back(what);
  const std::vector<std::string> want_starts = {
      "/Canvas/A and /Canvas/B overlap",
      "/Canvas/C is partly covered by /Canvas/Banner",
      "/Canvas/C/Label: \"A label far too long",
      "/Canvas/Edge leaves the screen",
      "/Canvas/Tile/Name: \"Level 2\" is drawn under /Canvas/Tile/Lock",
      "/Canvas/Tile/Lock/Word: \"Locked\" stands out",
      "/Canvas/Task: \"Go\" is covered by /AdManager/Canvas/Ads/MediationBanner"};
  for (const std::string& want : want_starts)
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const std::string& f) { return f.starts_with(want); }))
        << "no fault starting " << want;
  for (const std::string& f : found) {
    EXPECT_EQ(f.find("Inner"), std::string::npos) << f;
    EXPECT_EQ(f.find("Hidden"), std::string::npos) << f;
    EXPECT_EQ(f.find("Background"), std::string::npos) << f;
    EXPECT_EQ(f.find("/Canvas/A/Label"), std::string::npos) << f;
  }
  EXPECT_EQ(found.size(), 7u) << ::testing::PrintToString(found);
}

TEST(Layouts, EveryScreenOfPlayHoldsAt800x600And1280x720And2560x1080) {
  set_log_to_stderr(false);
  const fs::path content = EXPECTING_CONTENT_DIR;
  LayoutChecker check;

  {  // The whole career, then a free-drive course with its garage, as the built-in player plays them.
    TempDir data;
    app::AutoplayOptions o;
    o.content_dir = content;
    o.data_dir = data.path;
    o.career = true;
    o.after_frame = [&](World& w) { check.watch(w, "the career"); };
    ASSERT_EQ(app::autoplay_command(o), 0);
  }
  for (int level : {2, 4, 5, 6, 7, 8, 9}) {  // the second chains: their own task lines and panels
    TempDir data;
    app::AutoplayOptions o;
    o.content_dir = content;
    o.data_dir = data.path;
    o.level = level;
    o.chain = "second";
    const std::string where = "level " + std::to_string(level) + "'s second chain";
    o.after_frame = [&](World& w) { check.watch(w, where); };
    ASSERT_EQ(app::autoplay_command(o), 0) << where;
  }
  {
    TempDir data;
    app::AutoplayOptions o;
    o.content_dir = content;
    o.data_dir = data.path;
    o.course = 1;
    o.car = 0;
    o.after_frame = [&](World& w) { check.watch(w, "free drive"); };
    ASSERT_EQ(app::autoplay_command(o), 0);
  }
  // The panels the built-in player never opens.
  const char* tours[][2] = {
      {"Menu", R"(wait 1
click @Main_Menu.PrivacyAccept
wait 0.5
click @Main_Menu.Setting
wait 0.5
click @SoundManager.ControlType(2)
wait 0.3
click @Main_Menu.SettingSave
wait 0.5
click @Main_Menu.Exit
wait 0.5
click @Main_Menu.ExitNo
wait 0.5
click @Main_Menu.Store
wait 0.5
click @Shopping.PlayButtonClick
wait 12
click /AdManager/Canvas/Ads/FullScreen/CloseButton
wait 1
click /AdManager/Canvas/CongratsCoins/CloseButton
wait 0.5
click @Shopping.HideShop
wait 0.5
click @Main_Menu.Play
wait 0.5
click @Main_Menu.FreeMode
wait 1
click @BusSelection.right
wait 0.5
click @BusSelection.right
wait 0.5
click @BusSelection.buy
wait 0.5
click @BusSelection.exitNotEnough
wait 0.5
)"},
      {"Gameplay", R"(wait 2
click @Game_Play.SkipOk
wait 1
click /Canvas/PauseButton
wait 0.5
click /Canvas/Pause_Penal/Box/ResumeButton
wait 0.5
)"},
  };
  for (const auto& [scene, text] : tours) {
    TempDir data;
    auto session = app::open_session(content, data.path, std::nullopt);
    ASSERT_TRUE(session);
    session->world->module<sdk::Services>().config.ads.viewer.closes = false;  // the tour closes the ad itself
    ASSERT_TRUE(app::boot(*session, scene));
    std::vector<std::string> errors;
    std::vector<app::ScriptLine> lines = app::parse_script(text, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    app::ScriptPlayer player(*session->world, std::move(lines), 60);
    app::ScriptSource script(player);
    Watcher watcher(check, std::string("the tour of ") + scene);
    app::FrameDriver driver(*session->world, {std::nullopt, true});
    driver.add(script);
    driver.add(watcher);
    const app::FrameDriver::Outcome out = driver.run(1.0 / 60);
    EXPECT_NE(out, app::FrameDriver::Outcome::Failed) << scene << ": " << player.error();
    session->prefs->persist_before_exit();
  }
  EXPECT_GT(check.looks(), 100);
  report(check);
}

}  // namespace
