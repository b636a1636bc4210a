// Level index 9, the drive home with the baby: the car zone ("CarActive") switches
// into driving (PlayerHandler_driving.cpp) and the home zone ("End") completes the
// level (PlayerHandler_triggers.cpp); no task method of its own.
//
// The same first zone carries the second chain ("DropChildEnd"): the mother, home
// already, lays the baby down in the bedroom and the level completes.
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

// Row 31 showed the fade and switched the zone off without holding her. The baby
// leaves her arms and the level completes 4 s later.
void DropChildEndWait(P& p) {
  p.FadeImageOff();
  P::DropChildEnd = false;
  p.ChildPlayerHand->set_active(false);
  p.mother_flag("PickDish", false);
  P::text_note_show("Well Done! Your Baby is Sleeping at Home");
  P::tick_box(0);
  p.invoke("TextNoteOff", 4);
  p.invoke("Complete", 4);
}

}  // namespace

ENG_SCRIPT(PlayerHandler) { s.op("DropChildEndWait", &DropChildEndWait); }
