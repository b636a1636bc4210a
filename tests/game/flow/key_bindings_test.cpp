// The window's rebindable keys: the names, what the store's values read as (bad ones
// put right), a rebinding that swaps, and the settings sub-panel's script with its
// rows, on a small world built in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/flow/KeyBindings.hpp"

using namespace eng;

namespace {

keys::Map defaults() {
  keys::Map m{};
  for (int a = 0; a < keys::kActionCount; ++a) m[static_cast<size_t>(a)] = keys::info(a).default_code;
  return m;
}

TEST(Keys, NamesReadBackAndTheFixedKeysAreNotForBinding) {
  for (int code = 1; code < 256; ++code) {
    const std::string_view name = keys::key_name(code);
    if (name.empty()) continue;
    EXPECT_EQ(keys::key_code(name), code) << name;
  }
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {{"W", 26},        {"w", 26},   {"space", 44}, {"Return", 40}, {"Esc", 41}, {"leftshift", 225},
                        {"Keypad 0", 98}, {"F11", 68}, {"0", 39},     {"", 0},        {"Hyper", 0}};
  for (const Case& c : cases) EXPECT_EQ(keys::key_code(c.name), c.code) << c.name;
  for (int code : {keys::kEscape, keys::kEnter, keys::kTab, keys::kF11, keys::kUp, keys::kLeft})
    EXPECT_TRUE(keys::reserved(code)) << code;
  EXPECT_FALSE(keys::reserved(keys::kSpace));
}

TEST(Keys, StoredKeysAreReadAndBadOnesFallBackToTheDefault) {
  set_log_to_stderr(false);
  World w;
  EXPECT_EQ(keys::load(), defaults());  // a fresh store

  prefs::set_int("Key.Horn", keys::key_code("J"));
  prefs::set_int("Key.Pause", keys::kEscape);  // reserved
  prefs::set_int("Key.Brake", 250);            // no such key
  keys::Map want = defaults();
  want[keys::Horn] = keys::key_code("J");
  EXPECT_EQ(keys::load(), want);

  // A stored key that an earlier action has already (a store edited by hand) is not
  // shared: the later action keeps its default; one whose default is taken has none.
  prefs::set_int("Key.Right", keys::key_code("W"));  // Forward's default
  prefs::set_int("Key.Forward", keys::key_code("H"));
  want[keys::Forward] = keys::key_code("H");
  want[keys::Right] = keys::key_code("W");
  want[keys::Horn] = keys::key_code("J");
  EXPECT_EQ(keys::load(), want);
  prefs::set_int("Key.Horn", 0);  // Horn back to its default H, which Forward has
  want[keys::Horn] = 0;
  EXPECT_EQ(keys::load(), want);
}

TEST(Keys, AssigningATakenKeySwapsAndResetPutsTheDefaultsBack) {
  World w;
  const uint32_t rev = keys::revision();
  ASSERT_TRUE(keys::assign(keys::Use, keys::key_code("W")));
  keys::Map want = defaults();
  want[keys::Use] = keys::key_code("W");
  want[keys::Forward] = keys::key_code("E");
  EXPECT_EQ(keys::load(), want);
  EXPECT_NE(keys::revision(), rev);

  EXPECT_FALSE(keys::assign(keys::Use, keys::kTab));  // reserved
  EXPECT_FALSE(keys::assign(keys::Use, 250));         // unnamed
  EXPECT_FALSE(keys::assign(keys::kActionCount, keys::key_code("K")));
  EXPECT_EQ(keys::load(), want);

  keys::reset_all();
  EXPECT_EQ(keys::load(), defaults());
}

template <class T>
T& add_script(GameObject& o) {
  auto b = ScriptRegistry::instance().find(T::kTypeName)->create();
  T& ref = static_cast<T&>(*b);
  o.attach(std::move(b));
  return ref;
}

struct PanelTest : ::testing::Test {
  World w;
  KeyBindings* kb = nullptr;
  std::vector<Text*> labels;
  void SetUp() override {
    set_log_to_stderr(false);
    GameObject& panel = w.create_object("KeysPanel");
    panel.set_active(false);
    GameObject& o = w.create_object("KeyBindings");
    kb = &add_script<KeyBindings>(o);
    for (int a = 0; a < keys::kActionCount; ++a) {
      auto& row = w.create_object("Row", &panel);
      labels.push_back(&row.add_component<Text>());
      kb->Labels.items().emplace_back(labels.back());
    }
    kb->KeysPanel = &panel;
    w.run_frame();
  }
};

TEST_F(PanelTest, ARowWaitsForAKeyTakesItAndEscapeCancels) {
  EXPECT_EQ(labels[keys::Use]->text(), "Action / hold: E");
  EXPECT_EQ(labels[keys::Brake]->text(), "Brake (action on foot): Space");
  kb->ShowKeys();
  EXPECT_TRUE(kb->KeysPanel->active_self());

  kb->Rebind(keys::Use);
  EXPECT_EQ(kb->waiting(), keys::Use);
  EXPECT_EQ(labels[keys::Use]->text(), "Action / hold: press a key (Esc cancels)");
  EXPECT_FALSE(kb->capture(keys::kTab));  // refused: still waiting
  EXPECT_EQ(kb->waiting(), keys::Use);
  EXPECT_TRUE(kb->capture(keys::kEscape));  // cancelled, nothing stored
  EXPECT_EQ(kb->waiting(), -1);
  EXPECT_FALSE(prefs::has_key("Key.Action"));
  EXPECT_EQ(labels[keys::Use]->text(), "Action / hold: E");

  kb->Rebind(keys::Use);
  EXPECT_TRUE(kb->capture(keys::key_code("W")));
  EXPECT_EQ(labels[keys::Use]->text(), "Action / hold: W");
  EXPECT_EQ(labels[keys::Forward]->text(), "Forward / drive: E");
  EXPECT_EQ(prefs::get_int("Key.Action"), keys::key_code("W"));
  EXPECT_FALSE(kb->capture(keys::key_code("Q")));  // nothing waits now

  kb->ResetKeys();
  EXPECT_EQ(labels[keys::Use]->text(), "Action / hold: E");
  EXPECT_EQ(labels[keys::Forward]->text(), "Forward / drive: W");

  kb->Rebind(keys::kActionCount);  // no such row: logged, nothing waits
  EXPECT_EQ(kb->waiting(), -1);
  kb->HideKeys();
  EXPECT_FALSE(kb->KeysPanel->active_self());
}

}  // namespace
