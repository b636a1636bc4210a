// The vehicle garage on the real menu scene: opening, the arrows, buying with coins
// (and not enough of them), the wrap-around step, selecting for free drive and the
// showroom behind the open garage.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/log.hpp"
#include "engine/content/library.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/widgets.hpp"
#include "game/flow/BusSelection.hpp"
#include "tests/support/ad_manager.hpp"
#include "tests/support/trace_capture.hpp"

namespace {

struct Garage {
  eng::World w;
  test_support::TraceCapture cap;
  std::unique_ptr<eng::ContentLibrary> lib;
  BusSelection* g = nullptr;

  explicit Garage(int coins) {
    eng::set_log_to_stderr(false);
    std::vector<std::string> faults;
    lib = eng::ContentLibrary::open(EXPECTING_CONTENT_DIR, faults);
    w.set_scene_source(lib.get());
    w.set_trace(&cap.writer);
    test_support::quiet_ads(w);
    eng::prefs::set_int("Coins", coins);
    lib->build_keep_alive(w);
    std::string error;
    EXPECT_TRUE(w.load_scene_now("Menu", &error)) << error;
    w.run_frame();
    g = static_cast<BusSelection*>(w.find_script("BusSelection"));
    g->game_object().set_active(true);  // the free-mode button opens it
  }
  ~Garage() { eng::set_log_to_stderr(true); }

  bool on(const char* field) const {
    const eng::GameObject* o = nullptr;
    std::string f = field;
    if (f == "left") o = g->_leftButton.get();
    if (f == "right") o = g->_rightButton.get();
    if (f == "price") o = g->_price.get();
    if (f == "buy") o = g->_buy.get();
    if (f == "select") o = g->_select.get();
    if (f == "notenough") o = g->_notEnoughPanel.get();
    return o && o->active_self();
  }
  std::string label(eng::Ref<eng::GameObject>& o) {
    return o->child_at(0).get_component_in_children<eng::Text>(true)->text();
  }
  int model_shown() {
    int shown = -1, count = 0;
    for (int i = 0; i < g->_Bus.size(); ++i)
      if (g->_Bus[i]->active_self()) shown = i, ++count;
    return count == 1 ? shown : -2;
  }
};

}  // namespace

TEST(Garage, OpensOnVehicleZeroWithTheBalance) {
  Garage m(6000);
  EXPECT_EQ(m.g->current(), 0);
  EXPECT_EQ(m.model_shown(), 0);
  EXPECT_EQ(m.label(m.g->_coins), " 6000");
  EXPECT_FALSE(m.on("left"));
  EXPECT_TRUE(m.on("right"));
  EXPECT_TRUE(m.on("select"));
  EXPECT_FALSE(m.on("buy"));
  EXPECT_FALSE(m.on("price"));
}

TEST(Garage, ArrowsStepThroughTheFiveAndStopAtTheEnds) {
  Garage m(0);
  for (int i = 1; i <= 4; ++i) {
    m.g->right();
    EXPECT_EQ(m.model_shown(), i);
  }
  EXPECT_FALSE(m.on("right"));
  EXPECT_EQ(m.label(m.g->_price), "6000");  // no blank before the price here
  m.cap.mark();
  m.g->right();  // at the end: nothing changes but the log line
  EXPECT_EQ(m.g->current(), 4);
  auto logs = m.cap.events("log");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["msg"], "CurrentCarIndex-->>: 4 Price--->> 6000");
  for (int i = 0; i < 4; ++i) m.g->left();
  EXPECT_EQ(m.model_shown(), 0);
  EXPECT_FALSE(m.on("left"));
  // Back at vehicle 0 by the arrows, a fresh install offers it for 0 coins.
  EXPECT_TRUE(m.on("buy"));
  EXPECT_EQ(m.label(m.g->_price), "0");
}

TEST(Garage, BuyingSpendsTheCoinsAndKeepsTheVehicle) {
  Garage m(6000);
  m.g->right();
  m.g->buy();  // vehicle 1 for 2500
  EXPECT_EQ(eng::prefs::get_int("Coins"), 3500);
  EXPECT_EQ(eng::prefs::get_int("SelectedBus1"), 1);
  EXPECT_EQ(m.label(m.g->_coins), "3500");
  EXPECT_TRUE(m.on("select"));
  m.g->left();
  m.g->right();
  EXPECT_TRUE(m.on("select"));  // still owned
  EXPECT_FALSE(m.on("price"));
  for (int i = 0; i < 3; ++i) m.g->right();
  m.g->buy();  // vehicle 4 for 6000 with 3500: not enough
  EXPECT_TRUE(m.on("notenough"));
  EXPECT_EQ(eng::prefs::get_int("Coins"), 3500);
  EXPECT_EQ(eng::prefs::get_int("SelectedBus4"), 0);
  m.g->exitNotEnough();
  EXPECT_FALSE(m.on("notenough"));
}

TEST(Garage, NextCharacterWrapsToAnOfferedVehicleZero) {
  Garage m(0);
  for (int i = 0; i < 4; ++i) m.g->nextCharacter();
  EXPECT_EQ(m.model_shown(), 4);
  EXPECT_EQ(m.label(m.g->_price), " 6000");  // a blank before the price here
  m.g->nextCharacter();
  EXPECT_EQ(m.model_shown(), 0);
  EXPECT_TRUE(m.on("select"));
}

TEST(Garage, SelectStoresTheVehicleAndOpensTheCourses) {
  Garage m(0);
  m.g->right();
  m.g->right();
  m.g->select();
  EXPECT_EQ(eng::prefs::get_int("SelectedCar"), 2);
  EXPECT_FALSE(m.g->game_object().active_self());
  EXPECT_TRUE(m.g->_levelSelectionPanel->active_self());
}

// The showroom (turntable, vehicles, the circling camera) is there exactly while the
// garage is open, in place of the menu's backdrop, whichever way the garage is left.
TEST(Garage, TheShowroomStandsBehindTheOpenGarage) {
  for (const char* leave : {"back", "select"}) {
    SCOPED_TRACE(leave);
    Garage m(0);
    eng::GameObject* showroom = m.w.find_path("/Showroom");
    eng::GameObject* backdrop = m.w.find_path("/Canvas/Background");
    ASSERT_TRUE(showroom && backdrop);
    EXPECT_TRUE(showroom->active_self());
    EXPECT_FALSE(backdrop->active_self());
    // The screen shows the showroom camera, looking at the vehicle shown.
    eng::Camera* cam = eng::active_camera(m.w);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->game_object().path(), "/Showroom/Camera");
    EXPECT_TRUE(m.g->_Bus[0]->active_in_hierarchy());
    const glm::vec3 before = cam->game_object().transform().position();
    m.w.begin_frame(1.0 / 60);
    m.w.run_frame();
    EXPECT_GT(glm::distance(cam->game_object().transform().position(), before), 1e-4f);  // circling
    m.g->right();
    EXPECT_TRUE(m.g->_Bus[1]->active_in_hierarchy());
    if (std::string(leave) == "back")
      m.g->back();
    else
      m.g->select();
    EXPECT_FALSE(showroom->active_self());
    EXPECT_TRUE(backdrop->active_self());
    EXPECT_EQ(eng::active_camera(m.w), nullptr);
  }
}
