// The drives of the career levels: the switch from walking into driving mode at the
// car (CarActive), the school drop of level index 1 (ChildDropPoint and the timed
// sequence WaitDropChild) and the drop-offs at the store, hospital, pharmacy and gym
// (ShopingCenterDrop and WaitShopingCenter). Each is one table row per level; a level
// without a row has no car zone or no drop-off zone, and its call does nothing (the
// fade image the press showed stays, and the flag stays true).
//
// The car itself is held by the car zones on entry (PlayerHandler_triggers.cpp) and
// stays held after a drop-off until the level's next drive releases it.
#include "engine/time/sequence.hpp"
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;
using Field = P::Obj P::*;

// ---------------------------------------------------------------------------
// Into driving mode

struct CarSwitch {
  int level;
  // Switch A enables the car controller with the other switches and leaves the
  // chase camera's target to the content; switch B enables it only after the
  // destination is lit, and points the chase camera at the car.
  bool switch_b;
  const char* text;
  Field destination;
  int tick = -1;  // a tick box set after the controller (level index 5 only)
};

const CarSwitch kCarSwitches[] = {
    {1, false, "Hurry Up Mom Drop her Child From School", &P::Level2TriggerChildDrop},
    {2, false, "Hurry Up Mom go to the Hospital", &P::Level3TriggerPoint3},
    {4, true, "Go to the Pharmacay", &P::Level5TriggerPoint2},
    {5, true, "Go to the School", &P::Level6TriggerPoint2, 0},
    {7, true, "Hurry,Up Go to the Hospital", &P::Level8TriggerPoint3},
    {8, true, "Hurry,Up Go to the Hospital", &P::Level9TriggerPoint2},
    {9, true, "Now Go to home", &P::Level10TriggerPoint2},
};

void CarActive(P& p) {
  const int L = P::level_index();
  const CarSwitch* row = nullptr;
  for (const CarSwitch& r : kCarSwitches)
    if (r.level == L) row = &r;
  if (!row) return;  // no car in this level: CarIn stays true

  p.FadeImageOff();
  p.Mother->set_active(false);  // the player sees and drives only the car
  p.PlayerControl->set_active(false);
  p.PlayerCamera->set_active(false);
  P::CarIn = false;
  if (!row->switch_b) p.car_controller(true);
  p.RccCanvas->set_active(true);
  p.RccCamera->set_active(true);
  P::text_note_show(row->text);
  (p.*row->destination)->set_active(true);
  if (row->switch_b) {
    p.car_controller(true);
    p.chase_camera_on_car();
  }
  if (row->tick >= 0) P::tick_box(row->tick);
  p.invoke("TextNoteOff", 4);
}

// ---------------------------------------------------------------------------
// The school drop (level index 1). The "ChildDrop" zone has set SchoolDrop and held
// the car already.

eng::Sequence WaitDropChild(P& p) {
  co_await eng::wait_seconds(2);
  p.FadeImageOff();
  p.release_car();
  p.SchoolDummyChild->set_active(true);
  p.ShopingMallTrigger->set_active(true);
  P::SchoolDrop = false;
  P::text_note_show("Now Reach The Shoping Groucery Store and Purchase Some Food & House Item");
  P::tick_box(1);
  p.invoke("TextNoteOff", 4);
}

void ChildDropPoint(P& p) {
  p.fade_on();
  p.Level2TriggerChildDrop->set_active(false);
  p.start_sequence("WaitDropChild", WaitDropChild(p));
}

// ---------------------------------------------------------------------------
// The drop-offs: leave the car at the destination and walk on.

struct DropOff {
  int level;
  Field zone;          // the drop-off zone, switched off
  Field marker;        // the footsteps to the next zone
  Field next;          // the next zone
  float x, y, z, yaw;  // where the character stands, facing (0, yaw, 0)
  const char* text;
  bool car_off;  // the car controller is disabled (the levels whose drive ends here)
  int tick;      // -1: none
  bool carry;    // animator flag "PickDish" true after the tick (level index 8)
  bool ad_timer;
};

const DropOff kDropOffs[] = {
    {1, &P::ShopingMallTrigger, &P::Level2FootSetp6, &P::TrollerTrigger, 99.46f, 0.274f, 87.06f, 90,
     "Hury,up Go Inside the market", true, -1, false, false},
    {2, &P::Level3TriggerPoint3, &P::Level3FootSetp3, &P::Level3TriggerPoint4, 100.52f, 0.274f, -175.09f, 90,
     "Hury,up Go Inside the Hospital", true, 0, false, true},
    {4, &P::Level5TriggerPoint2, &P::Level5FootSetp2, &P::Level5TriggerPoint3, 63.52f, 0.216f, -32.2f, -180,
     "Hury,up Go Inside the Pharmacy", true, 0, false, false},
    {5, &P::Level6TriggerPoint3, &P::Level6FootSetp2, &P::Level6TriggerPoint4, 156.8f, -0.01f, -108.99f, -90,
     "Hury,up Go Inside the Gym", true, 1, false, false},
    {7, &P::Level8TriggerPoint3, &P::Level8FootSetp3, &P::Level8TriggerPoint4, 100.52f, 0.274f, -175.09f, 90,
     "Hury,up meet the Doctor Urgent", false, 1, false, true},
    {8, &P::Level9TriggerPoint2, &P::Level9FootSetp2, &P::Level9TriggerPoint3, 100.52f, 0.274f, -175.09f, 90,
     "Hury,up Reach the Opration Room", false, 0, true, true},
};

eng::Sequence WaitShopingCenter(P& p) {
  co_await eng::wait_seconds(2);
  const int L = P::level_index();
  const DropOff* row = nullptr;
  for (const DropOff& r : kDropOffs)
    if (r.level == L) row = &r;
  // No drop-off in this level: ShopingDrop stays true, the fade image stays shown.
  if (!row) co_return;

  // Leave the car.
  (p.*row->zone)->set_active(false);
  P::ShopingDrop = false;
  p.FadeImageOff();
  p.PlayerControl->set_active(true);
  p.PlayerCamera->set_active(true);
  if (row->car_off) p.car_controller(false);
  p.RccCanvas->set_active(false);
  p.RccCamera->set_active(false);
  // Walk on from the destination.
  (p.*row->marker)->set_active(true);
  (p.*row->next)->set_active(true);
  p.Mother->set_active(true);
  p.move_mother(row->x, row->y, row->z, 0, row->yaw, 0);
  p.release();
  P::text_note_show(row->text);
  if (row->tick >= 0) P::tick_box(row->tick);
  if (row->carry) p.mother_flag("PickDish", true);
  p.invoke("TextNoteOff", 4);
  if (row->ad_timer) p.invoke("ADPenal", 3);
}

void ShopingCenterDrop(P& p) {
  p.fade_on();
  p.start_sequence("WaitShopingCenter", WaitShopingCenter(p));
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("CarActive", &CarActive);
  s.op("ChildDropPoint", &ChildDropPoint);
  s.op("ShopingCenterDrop", &ShopingCenterDrop);
}
