// The fingers that the window hands to the scripts: a mouse drag is one finger, the
// first finger's movement is the frame's delta (in pixels, y up), the next finger
// takes over when the first lifts, and losing focus lets go of all.
#include "app/window/touch_feed.hpp"

#include <gtest/gtest.h>

using app::window::kMouse;
using app::window::TouchFeed;

namespace {
eng::Touches published(const TouchFeed& f, float ppp = 1) {
  eng::Touches t;
  f.publish(t, ppp);
  return t;
}
}  // namespace

TEST(TouchFeed, AMouseDragIsOneFingerMovingInPixels) {
  TouchFeed f;
  f.begin_frame();
  f.move(kMouse, 10, 10);  // hovering: no finger
  EXPECT_EQ(published(f).count, 0);
  f.down(kMouse, 100, 200);
  f.move(kMouse, 103, 198);
  f.move(kMouse, 107, 195);
  eng::Touches t = published(f, 2);  // a screen of two pixels a point
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.delta, glm::vec2(14, 10));  // y up
  f.begin_frame();                        // held still the next frame
  EXPECT_EQ(published(f).delta, glm::vec2(0, 0));
  EXPECT_EQ(published(f).count, 1);
  f.up(kMouse);
  EXPECT_EQ(published(f).count, 0);
}

TEST(TouchFeed, TheFirstFingerMovesTheDeltaAndTheNextTakesOver) {
  TouchFeed f;
  f.begin_frame();
  f.down(1, 0, 0);
  f.down(2, 50, 50);
  f.move(2, 90, 50);  // the second finger does not move the delta
  f.move(1, 5, 0);
  EXPECT_EQ(published(f).count, 2);
  EXPECT_EQ(published(f).delta, glm::vec2(5, 0));
  f.up(1);
  EXPECT_EQ(published(f).count, 1);
  EXPECT_EQ(published(f).delta, glm::vec2(0, 0));  // not a jump to the other finger
  f.move(2, 80, 50);
  EXPECT_EQ(published(f).delta, glm::vec2(-10, 0));
  f.up(7);  // a lift never counted changes nothing
  EXPECT_EQ(published(f).count, 1);
  f.cancel();
  EXPECT_EQ(published(f).count, 0);
  for (int i = 0; i < TouchFeed::kMaxFingers + 3; ++i) f.down(i, 0, 0);
  EXPECT_EQ(published(f).count, TouchFeed::kMaxFingers);
}
