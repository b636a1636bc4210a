// Level index 1, the school run and shopping. The player is the mother, then the son
// while he changes and walks to the car, then the daughter while she changes and
// waits in the TV lounge, then the mother again, who drives to school and to the
// store, shops and drives home:
//   kitchen ("Kitchen")         -> KitchenFirst: the son's body
//   wash room ("BoyCloth")      -> BoyClothChange: his clothes
//   the car ("BoyCar")          -> BoyCarDrop: the daughter's body
//   her room ("GirlCloth")      -> GirlClothChange: her clothes (also level index 7)
//   TV lounge ("GirlCar")       -> GirlCarDrop: the mother's body, tick box 0
//   the car ("CarActive")       -> CarActive, driving (PlayerHandler_driving.cpp)
//   school gate ("ChildDrop")   -> by car: the school drop, tick box 1
//   the store ("ShopingDrop")   -> by car: the drop-off at the store
//   trolleys ("Trolly")         -> TrollyPick
//   goods ("ItemPick")          -> ItemPick
//   check-out ("ShopingOut")    -> ShopingOutWait: back into the car, tick box 2
//   home ("Home")               -> by car: the level completes 5 s later
// The markers Level2FootSetp2 and Level2FootSetp3 are lit twice, once for each child.
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

void KitchenFirst(P& p) {
  p.FadeImageOff();
  P::KitchenBack = false;
  p.release();
  p.Level2TriggerPoint2->set_active(true);
  p.Level2FootSetp2->set_active(true);
  // Swap to the son.
  p.set_avatar(p.PlayerBoy);
  p.BoyBodyTransform->set_active(true);
  p.MotherBodyTransform->set_active(false);
  p.move_mother(-85.16f, 0.274f, 197.9f, 0, -180, 0);
  P::text_note_show("Hurry,Up Child Go to the WashRoom Change The Cloth You are Late For School");
  p.invoke("TextNoteOff", 3);
}

void BoyClothChange(P& p) {
  p.FadeImageOff();
  P::BoyCloth = false;
  // In another level nothing more: the character stays held.
  if (P::level_index() == 1) {
    p.release();
    p.BoyBodyTransform->child_at(2).set_active(false);  // his clothes before the change
    p.BoyBodyTransform->child_at(3).set_active(true);   // and after
    p.Level2TriggerPoint3->set_active(true);
    p.Level2FootSetp3->set_active(true);
    P::text_note_show("Now Go to the Car and Wait For Mom Coming");
  }
  p.invoke("TextNoteOff", 3);
  p.invoke("ADPenal", 3);
}

void BoyCarDrop(P& p) {
  p.FadeImageOff();
  P::BoyCar = false;
  p.release();
  // Swap to the daughter.
  p.GirlBodyTransform->set_active(true);
  p.set_avatar(p.PlayerGirl);
  p.move_mother(-85.16f, 0.274f, 197.9f, 0, -180, 0);
  p.BoyBodyTransform->set_active(false);
  p.Level2TriggerPoint4->set_active(true);
  p.Level2FootSetp2->set_active(true);
  p.ChildSetting->set_active(false);
}

void GirlClothChange(P& p) {
  p.FadeImageOff();
  P::GirlCloth = false;
  // Her clothes are children 2 -> 3 of her body in level index 1, 0 -> 1 at bedtime
  // in level index 7; in any other level the character stays held.
  const int L = P::level_index();
  if (L == 1) {
    p.release();
    p.GirlBodyTransform->child_at(2).set_active(false);
    p.GirlBodyTransform->child_at(3).set_active(true);
    p.Level2TriggerPoint5->set_active(true);
    p.Level2FootSetp3->set_active(true);
    P::text_note_show("Now Go to Tv Lounch Hall and Wait For Mom Coming");
  }
  if (L == 7) {
    p.release();
    p.GirlBodyTransform->child_at(1).set_active(true);
    p.GirlBodyTransform->child_at(0).set_active(false);
    p.Level8TriggerPoint4->set_active(true);
    p.Level8FootSetp3->set_active(true);
    P::text_note_show("Go to the Room and take rest with Good Sleeping");
  }
  p.invoke("TextNoteOff", 3);
}

void GirlCarDrop(P& p) {
  p.FadeImageOff();
  P::GirlCar = false;
  p.release();
  // Swap back to the mother, in her outfit 0.
  p.GirlBodyTransform->set_active(false);
  p.MotherBodyTransform->set_active(true);
  p.set_avatar(p.PlayerMother);
  p.MotherBodyTransform->child_at(0).set_active(true);
  p.MotherBodyTransform->child_at(3).set_active(false);
  p.move_mother(-84.467f, 0.274f, 191.89f, 0, -180, 0);
  p.Level2TriggerPoint6->set_active(true);
  p.Level2FootSetp5->set_active(true);
  P::tick_box(0);
  p.invoke("ADPenal", 3);
}

void TrollyPick(P& p) {
  p.FadeImageOff();
  p.release();
  P::TrollyActive = false;
  p.Level2FootSetp7->set_active(true);
  p.PurchaseItemTrigger->set_active(true);
  p.PlayerHandTrolly->set_active(true);
  p.DummyTrolly->set_active(false);
  p.mother_flag("ShopingCart", true);  // stays true to the end of the level
  P::text_note_show("Now Collect the Item You Want to Purchase in Groucery Store");
  p.invoke("TextNoteOff", 4);
  p.invoke("ADPenal", 3);
}

void ItemPick(P& p) {
  p.FadeImageOff();
  p.release();
  P::ItemActive = false;
  p.Level2FootSetp8->set_active(true);  // stays lit to the end of the level
  p.ShopingOutTrigger->set_active(true);
  p.TrollyItem->set_active(true);
  P::text_note_show("Now Check out the Groucery Store");
  p.invoke("TextNoteOff", 4);
}

void ShopingOutWait(P& p) {
  p.FadeImageOff();
  p.Mother->child_at(2).set_active(false);  // what she carried while shopping
  p.release();
  p.PlayerHandTrolly->set_active(false);
  P::ShopingOut = false;
  // Back into the car; the chase camera keeps the target it had on the way here.
  p.PlayerControl->set_active(false);
  p.PlayerCamera->set_active(false);
  p.car_controller(true);
  p.release_car();
  p.RccCanvas->set_active(true);
  p.RccCamera->set_active(true);
  p.HomeTrigger->set_active(true);
  p.Mother->set_active(false);
  P::text_note_show("Hurry Up Reach the Home");
  P::tick_box(2);
  p.invoke("TextNoteOff", 4);
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("KitchenFirst", &KitchenFirst);
  s.op("BoyClothChange", &BoyClothChange);
  s.op("BoyCarDrop", &BoyCarDrop);
  s.op("GirlClothChange", &GirlClothChange);
  s.op("GirlCarDrop", &GirlCarDrop);
  s.op("TrollyPick", &TrollyPick);
  s.op("ItemPick", &ItemPick);
  s.op("ShopingOutWait", &ShopingOutWait);
}
