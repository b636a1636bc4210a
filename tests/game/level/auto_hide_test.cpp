/*
 * Steps a world at 60 frames a second to check that AutoHide switches its panel off after Seconds,
 * counted afresh from each show.
 */
#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "game/level/AutoHide.hpp"

TEST(HudAutoHide, HidesItsObjectSecondsAfterEachShow) {
  eng::World w;
  auto& panel = w.create_object("AdTimerPenal");
  panel.set_active(false);
  auto b = eng::ScriptRegistry::instance().find("AutoHide")->create();
  static_cast<AutoHide&>(*b).Seconds = 3;
  panel.attach(std::move(b));
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      w.begin_frame(1.0 / 60);
      w.run_frame();
    }
  };
  frames(10);
  EXPECT_FALSE(panel.active_self());  // nothing shows it by itself
  panel.set_active(true);
  // 3 s is 180 frames, so the panel must survive 179 and go on the next.
  frames(179);
  EXPECT_TRUE(panel.active_self());
  frames(1);
  EXPECT_FALSE(panel.active_self());  // 3 s after it was shown
  panel.set_active(true);             // shown again: counts again
  // A count carried over from the first show would hide the panel before these 120 frames end.
  frames(120);
  EXPECT_TRUE(panel.active_self());
  frames(60);
  EXPECT_FALSE(panel.active_self());
}
