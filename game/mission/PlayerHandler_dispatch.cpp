// TakeAction, the action button: the task flags are tested in one fixed order and
// the first true one wins. Its row plays the task's opening steps at once and hands
// the rest to the task method by a delayed call. The row does not clear its flag
// (only TvLounch does): the task method does, so a flag whose task never ran keeps
// winning over every flag tested after it.
//
// Rows 27, 28, 29 and 31 call task methods of second level chains that this game
// does not play ("MomSleepWait", "GirlSleepWait", "ChildBadWait",
// "DropChildEndWait"); while no file registers them, those calls are traced as
// missing and do nothing.
#include "engine/core/log.hpp"
#include "game/level/Game_Play.hpp"
#include "game/mission/PlayerHandler.hpp"

void PlayerHandler::TakeAction() {
  TriggerSound->play();
  Game_Play::Game->ActionButtonOff();

  // 1..4: morning routine.
  if (WashRoomCheck) {
    fade_on();
    invoke("WashRoom", 2);
  } else if (Kids) {
    // A camera cut instead of the fade image.
    TriggerPoint2->set_active(false);
    Level1FootSetp2->set_active(false);
    ChildRoomCamera->set_active(true);
    PlayerControl->set_active(false);
    PlayerCamera->set_active(false);
    hold();
    text_note_show("WakeUp Child You are late for School");
    mother_flag("WakeUpInstruction", true);
    move_mother(-94.17851f, 0.2319299f, 186.3965f, 0, 0, 0);
    invoke("ChildWake", 2);
    invoke("TextNoteOff", 3);
  } else if (Kitchen) {
    fade_on();
    TriggerPoint3->set_active(false);
    Level1FootSetp3->set_active(false);
    hold();
    text_note_show("Now Make Some Breakfast for your Child");
    Child->game_object().set_active(false);
    Girl->game_object().set_active(false);
    invoke("BakingFood", 2);
    invoke("TextNoteOff", 3);
  } else if (FoodServe) {
    fade_on();
    TriggerPoint4->set_active(false);
    hold();
    text_note_show("Child Good Now BreakFast Ready Hurry Up Take Breakfast");
    mother_flag("PickDish", false);
    mother_flag("PlaceFoodServe", true);
    invoke("FoodServeTable", 2);
  }
  // 5..9: kitchen and the children's clothes (level index 1, and 7 for the daughter).
  else if (KitchenBack) {
    fade_on();
    Level2TriggerPoint1->set_active(false);
    Level2FootSetp1->set_active(false);
    hold();
    invoke("KitchenFirst", 2);
  } else if (BoyCloth) {
    fade_on();
    if (level_index() == 1) {
      Level2TriggerPoint2->set_active(false);
      Level2FootSetp2->set_active(false);
    }
    hold();
    invoke("BoyClothChange", 3);
  } else if (BoyCar) {
    fade_on();
    Level2TriggerPoint3->set_active(false);
    Level2FootSetp3->set_active(false);
    hold();
    invoke("BoyCarDrop", 3);
  } else if (GirlCloth) {
    fade_on();
    const int L = level_index();
    if (L == 1) {
      Level2TriggerPoint4->set_active(false);
      Level2FootSetp2->set_active(false);
    }
    if (L == 7) {
      Level8TriggerPoint3->set_active(false);
      Level8FootSetp1->set_active(false);
    }
    hold();
    invoke("GirlClothChange", 3);
  } else if (GirlCar) {
    fade_on();
    Level2TriggerPoint5->set_active(false);
    Level2FootSetp3->set_active(false);
    hold();
    invoke("GirlCarDrop", 3);
  }
  // 10..12: the car and the drop-offs.
  else if (CarIn) {
    fade_on();
    // The level's car zone, then its marker; levels 0, 3 and 6 have none.
    switch (level_index()) {
      case 1:
        Level2TriggerPoint6->set_active(false);
        Level2FootSetp5->set_active(false);
        break;
      case 2:
        Level3TriggerPoint2->set_active(false);
        Level3FootSetp2->set_active(false);
        break;
      case 4:
        Level5TriggerPoint1->set_active(false);
        Level5FootSetp1->set_active(false);
        break;
      case 5:
        Level6TriggerPoint1->set_active(false);
        Level6FootSetp1->set_active(false);
        break;
      case 7:
        Level8TriggerPoint2->set_active(false);
        Level8FootSetp2->set_active(false);
        break;
      case 8:
        Level9TriggerPoint1->set_active(false);
        Level9FootSetp1->set_active(false);
        break;
      case 9:
        Level10TriggerPoint1->set_active(false);
        Level10FootSetp1->set_active(false);
        break;
      default:
        break;
    }
    hold();
    invoke("CarActive", 3);
  } else if (SchoolDrop) {
    fade_on();
    Level2TriggerChildDrop->set_active(false);
    eng::log_info("What Happend");
    invoke("ChildDropPoint", 3);
  } else if (ShopingDrop) {
    fade_on();
    invoke("ShopingCenterDrop", 3);
  }
  // 13..15: the store.
  else if (TrollyActive) {
    TrollerTrigger->set_active(false);
    hold();
    fade_on();
    Level2FootSetp6->set_active(false);
    invoke("TrollyPick", 2);
  } else if (ItemActive) {
    PurchaseItemTrigger->set_active(false);
    hold();
    fade_on();
    Level2FootSetp7->set_active(false);
    invoke("ItemPick", 2);
  } else if (ShopingOut) {
    ShopingOutTrigger->set_active(false);
    fade_on();
    hold();
    invoke("ShopingOutWait", 2);
  }
  // 16..20: wardrobe and housework (level index 2).
  else if (MotherCloth) {
    fade_on();
    hold();
    Level3TriggerPoint1->set_active(false);
    Level3FootSetp1->set_active(false);
    invoke("MotherClothWait", 2);
  } else if (VacumePick) {
    fade_on();
    hold();
    Level3TriggerPoint2->set_active(false);
    Level3FootSetp2->set_active(false);
    invoke("VacumePickWait", 2);
  } else if (WashDish) {
    fade_on();
    hold();
    Level3TriggerPoint3->set_active(false);
    Level3FootSetp3->set_active(false);
    invoke("WashDishWait", 2);
  } else if (TrashPick) {
    fade_on();
    hold();
    Level3TriggerPoint4->set_active(false);
    Level3FootSetp4->set_active(false);
    invoke("TrashPickWait", 2);
  } else if (TrashDrop) {
    fade_on();
    hold();
    Level3TriggerPoint5->set_active(false);
    invoke("TrashDropWait", 2);
  }
  // 21..26: lunch, pet shop, the father's drive, bedtime wardrobe.
  else if (LunchBaking) {
    eng::log_info("LunchTime");
    fade_on();
    hold();
    Level5FootSetp1->set_active(false);
    Level5TriggerPoint1->set_active(false);
    invoke("LunchWait", 2);
  } else if (LunchPick) {
    fade_on();
    hold();
    Level5TriggerPoint5->set_active(false);
    Level5FootSetp3->set_active(false);
    invoke("LunchPickWait", 2);
  } else if (LunchServe) {
    fade_on();
    hold();
    Level5TriggerPoint6->set_active(false);
    Level5FootSetp4->set_active(false);
    invoke("LunchServeWait", 2);
  } else if (PetPurchase) {
    fade_on();
    hold();
    Level6TriggerPoint3->set_active(false);
    Level6FootSetp2->set_active(false);
    invoke("PetPurchaseWait", 2);
  } else if (BackHome) {
    if (level_index() == 6) {
      fade_on();
      Level7TriggerPoint1->set_active(false);
    }
    hold();
    invoke("BackHomeWait", 2);
  } else if (MotherClothChange) {
    fade_on();
    Level8TriggerPoint1->set_active(false);
    Level8FootSetp1->set_active(false);
    hold();
    invoke("MotherClothChangeWait", 2);
  }
  // 27..31: second chains, and the doctor's desk of level indices 2 and 3.
  else if (MomSleep) {
    fade_on();
    Level8TriggerPoint2->set_active(false);
    Level8FootSetp2->set_active(false);
    hold();
    invoke("MomSleepWait", 2);
  } else if (GirlSleep) {
    fade_on();
    Level8TriggerPoint4->set_active(false);
    Level8FootSetp3->set_active(false);
    hold();
    invoke("GirlSleepWait", 2);
  } else if (ChildBad) {
    fade_on();
    Level9TriggerPoint1->set_active(false);
    Level9FootSetp1->set_active(false);
    hold();
    invoke("ChildBadWait", 2);
  } else if (DoctorMetting) {
    // In any other level this row does nothing, and still ends the dispatch.
    const int L = level_index();
    if (L == 2) {
      fade_on();
      Level3TriggerPoint5->set_active(false);
      Level3FootSetp4->set_active(false);
      hold();
      invoke("DoctorMettingWait", 2);
    } else if (L == 3) {
      fade_on();
      Level4FootSetp2->set_active(false);
      Level4TriggerPoint2->set_active(false);
      hold();
      invoke("DoctorCheckReportWait", 2);
    }
  } else if (DropChildEnd) {
    fade_on();
    Level10FootSetp1->set_active(false);
    Level10TriggerPoint1->set_active(false);
    invoke("DropChildEndWait", 2);
  }
  // 32..39: exercise, hospital, pharmacy, phone calls.
  else if (ExcersicePoint) {
    fade_on();
    Level7TriggerPoint2->set_active(false);
    Level7FootSetp2->set_active(false);
    hold();
    invoke("ExcersicePointWait", 2);
  } else if (NursePoint) {
    fade_on();
    Level3TriggerPoint4->set_active(false);
    Level3FootSetp3->set_active(false);
    hold();
    invoke("NursePointWait", 2);
  } else if (UltraSound) {
    fade_on();
    Level4TriggerPoint1->set_active(false);
    Level4FootSetp1->set_active(false);
    hold();
    invoke("UltraSoundWait", 2);
  } else if (Pharmacy) {
    fade_on();
    Level5FootSetp2->set_active(false);
    Level5TriggerPoint3->set_active(false);
    hold();
    invoke("PharmacyWait", 2);
  } else if (AfterPharmacyCar) {
    fade_on();
    Level5FootSetp3->set_active(false);
    Level5TriggerPoint4->set_active(false);
    hold();
    invoke("AfterPharmacyCarWait", 2);
  } else if (PharmacyHomeReach) {
    fade_on();
    Level5TriggerPoint5->set_active(false);
    hold_car();
    invoke("PharmacyHomeReachWait", 2);
  } else if (PhoneCall) {
    fade_on();
    Level5FootSetp4->set_active(false);
    Level5TriggerPoint6->set_active(false);
    hold();
    mother_flag("Report", false);
    MadicineBox->set_active(false);
    invoke("PhoneCallWait", 2);
  } else if (NursePhoneCall) {
    fade_on();
    Level8FootSetp1->set_active(false);
    Level8TriggerPoint1->set_active(false);
    hold();
    invoke("PhoneCallNurseWait", 2);
  }
  // 40: the TV lounge completes level index 5 without a task method.
  else if (TvLounch) {
    Level6FootSetp2->set_active(false);
    Level6TriggerPoint4->set_active(false);
    TvLounch = false;
    invoke("Complete", 3);
  }
  // 41..45: medicine, diet, sleep, the ultrasound machine, the delivery.
  else if (TakeMedicine) {
    Level7FootSetp1->set_active(false);
    Level7TriggerPoint1->set_active(false);
    fade_on();
    hold();
    invoke("TakeMedicineWait", 2);
  } else if (Diet) {
    fade_on();
    hold();
    Level7FootSetp3->set_active(false);
    Level7TriggerPoint3->set_active(false);
    invoke("DietWait", 2);
  } else if (Sleep) {
    fade_on();
    hold();
    Level7FootSetp4->set_active(false);
    Level7TriggerPoint4->set_active(false);
    invoke("SleepWait", 2);
  } else if (UltraMachine) {
    fade_on();
    hold();
    Level8FootSetp3->set_active(false);
    Level8TriggerPoint4->set_active(false);
    invoke("UltraMachineWait", 2);
  } else if (Patient) {
    fade_on();
    hold();
    Level9FootSetp2->set_active(false);
    Level9TriggerPoint3->set_active(false);
    invoke("PatientWait", 2);
  }
  // No true flag: only the sound and the hidden button.
}

ENG_SCRIPT(PlayerHandler) { s.op("TakeAction", &PlayerHandler::TakeAction); }
