// TakeAction, the action button: the task flags are tested in one fixed order and
// the first true one wins. Its row plays the task's opening steps at once and hands
// the rest to the task method by a delayed call. The row does not clear its flag
// (only TvLounch does): the task method does, so a flag whose task never ran keeps
// winning over every flag tested after it.
//
// The order is the table below, one row per flag and level condition. A flag with
// rows for single levels tries them in order and then its row for any level; when
// none of its rows fits the level (DoctorMetting outside level indices 2 and 3), the
// press ends there and the flags after it are not tested.
//
// Rows 27, 28, 29 and 31 call the task methods of second level chains: MomSleepWait
// and GirlSleepWait (bedtime, PlayerHandler_level7.cpp), ChildBadWait
// (PlayerHandler_level8.cpp) and DropChildEndWait (PlayerHandler_level9.cpp).
#include <cassert>
#include <optional>

#include "engine/base/log.hpp"
#include "game/level/Game_Play.hpp"
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;
using Field = P::Obj P::*;
using Extra = void (*)(P&);

constexpr int kAnyLevel = -1;

// One row of the dispatch. `steps` spells the opening steps in their order, one
// letter each:
//   f  show the fade image          z  switch `zone` off     m  switch `marker` off
//   h  hold the character           c  hold the car          x  the row's `extra` step
struct Row {
  bool* flag;
  int level;  // kAnyLevel, or the one level index in which the row applies
  const char* steps;
  Field zone = nullptr;
  Field marker = nullptr;
  const char* op = nullptr;
  float delay = 0;
  Extra extra = nullptr;
  const char* then_op = nullptr;  // a second delayed call, placed after the first
  float then_delay = 0;
};

// The steps that only one row has.
void kids_room(P& p) {
  // A camera cut instead of the fade image.
  p.ChildRoomCamera->set_active(true);
  p.PlayerControl->set_active(false);
  p.PlayerCamera->set_active(false);
  p.hold();
  P::text_note_show("WakeUp Child You are late for School");
  p.mother_flag("WakeUpInstruction", true);
  p.move_mother(-94.17851f, 0.2319299f, 186.3965f, 0, 0, 0);
}
void kitchen(P& p) {
  P::text_note_show("Now Make Some Breakfast for your Child");
  p.Child->game_object().set_active(false);
  p.Girl->game_object().set_active(false);
}
void food_serve(P& p) {
  P::text_note_show("Child Good Now BreakFast Ready Hurry Up Take Breakfast");
  p.mother_flag("PickDish", false);
  p.mother_flag("PlaceFoodServe", true);
}
void school_drop(P&) { eng::log_info("What Happend"); }
void lunch_time(P&) { eng::log_info("LunchTime"); }
void phone_call(P& p) {
  p.mother_flag("Report", false);
  p.MadicineBox->set_active(false);
}
void tv_lounge(P&) { P::TvLounch = false; }

// clang-format off
const Row kRows[] = {
    // 1..4: morning routine (level index 0).
    {&P::WashRoomCheck, kAnyLevel, "f", nullptr, nullptr, "WashRoom", 2},
    {&P::Kids, kAnyLevel, "zmx", &P::TriggerPoint2, &P::Level1FootSetp2, "ChildWake", 2, kids_room, "TextNoteOff", 3},
    {&P::Kitchen, kAnyLevel, "fzmhx", &P::TriggerPoint3, &P::Level1FootSetp3, "BakingFood", 2, kitchen, "TextNoteOff", 3},
    {&P::FoodServe, kAnyLevel, "fzhx", &P::TriggerPoint4, nullptr, "FoodServeTable", 2, food_serve},
    // 5..9: kitchen and the children's clothes (level index 1, and 7 for the daughter).
    {&P::KitchenBack, kAnyLevel, "fzmh", &P::Level2TriggerPoint1, &P::Level2FootSetp1, "KitchenFirst", 2},
    {&P::BoyCloth, 1, "fzmh", &P::Level2TriggerPoint2, &P::Level2FootSetp2, "BoyClothChange", 3},
    {&P::BoyCloth, kAnyLevel, "fh", nullptr, nullptr, "BoyClothChange", 3},
    {&P::BoyCar, kAnyLevel, "fzmh", &P::Level2TriggerPoint3, &P::Level2FootSetp3, "BoyCarDrop", 3},
    {&P::GirlCloth, 1, "fzmh", &P::Level2TriggerPoint4, &P::Level2FootSetp2, "GirlClothChange", 3},
    {&P::GirlCloth, 7, "fzmh", &P::Level8TriggerPoint3, &P::Level8FootSetp1, "GirlClothChange", 3},
    {&P::GirlCloth, kAnyLevel, "fh", nullptr, nullptr, "GirlClothChange", 3},
    {&P::GirlCar, kAnyLevel, "fzmh", &P::Level2TriggerPoint5, &P::Level2FootSetp3, "GirlCarDrop", 3},
    // 10..12: the car and the drop-offs. The car zone and marker are the level's;
    // level indices 0, 3 and 6 have none.
    {&P::CarIn, 1, "fzmh", &P::Level2TriggerPoint6, &P::Level2FootSetp5, "CarActive", 3},
    {&P::CarIn, 2, "fzmh", &P::Level3TriggerPoint2, &P::Level3FootSetp2, "CarActive", 3},
    {&P::CarIn, 4, "fzmh", &P::Level5TriggerPoint1, &P::Level5FootSetp1, "CarActive", 3},
    {&P::CarIn, 5, "fzmh", &P::Level6TriggerPoint1, &P::Level6FootSetp1, "CarActive", 3},
    {&P::CarIn, 7, "fzmh", &P::Level8TriggerPoint2, &P::Level8FootSetp2, "CarActive", 3},
    {&P::CarIn, 8, "fzmh", &P::Level9TriggerPoint1, &P::Level9FootSetp1, "CarActive", 3},
    {&P::CarIn, 9, "fzmh", &P::Level10TriggerPoint1, &P::Level10FootSetp1, "CarActive", 3},
    {&P::CarIn, kAnyLevel, "fh", nullptr, nullptr, "CarActive", 3},
    {&P::SchoolDrop, kAnyLevel, "fzx", &P::Level2TriggerChildDrop, nullptr, "ChildDropPoint", 3, school_drop},
    {&P::ShopingDrop, kAnyLevel, "f", nullptr, nullptr, "ShopingCenterDrop", 3},
    // 13..15: the store.
    {&P::TrollyActive, kAnyLevel, "zhfm", &P::TrollerTrigger, &P::Level2FootSetp6, "TrollyPick", 2},
    {&P::ItemActive, kAnyLevel, "zhfm", &P::PurchaseItemTrigger, &P::Level2FootSetp7, "ItemPick", 2},
    {&P::ShopingOut, kAnyLevel, "zfh", &P::ShopingOutTrigger, nullptr, "ShopingOutWait", 2},
    // 16..20: wardrobe and housework (level index 2).
    {&P::MotherCloth, kAnyLevel, "fhzm", &P::Level3TriggerPoint1, &P::Level3FootSetp1, "MotherClothWait", 2},
    {&P::VacumePick, kAnyLevel, "fhzm", &P::Level3TriggerPoint2, &P::Level3FootSetp2, "VacumePickWait", 2},
    {&P::WashDish, kAnyLevel, "fhzm", &P::Level3TriggerPoint3, &P::Level3FootSetp3, "WashDishWait", 2},
    {&P::TrashPick, kAnyLevel, "fhzm", &P::Level3TriggerPoint4, &P::Level3FootSetp4, "TrashPickWait", 2},
    {&P::TrashDrop, kAnyLevel, "fhz", &P::Level3TriggerPoint5, nullptr, "TrashDropWait", 2},
    // 21..26: lunch, pet shop, the father's drive, bedtime wardrobe.
    {&P::LunchBaking, kAnyLevel, "xfhmz", &P::Level5TriggerPoint1, &P::Level5FootSetp1, "LunchWait", 2, lunch_time},
    {&P::LunchPick, kAnyLevel, "fhzm", &P::Level5TriggerPoint5, &P::Level5FootSetp3, "LunchPickWait", 2},
    {&P::LunchServe, kAnyLevel, "fhzm", &P::Level5TriggerPoint6, &P::Level5FootSetp4, "LunchServeWait", 2},
    {&P::PetPurchase, kAnyLevel, "fhzm", &P::Level6TriggerPoint3, &P::Level6FootSetp2, "PetPurchaseWait", 2},
    {&P::BackHome, 6, "fzh", &P::Level7TriggerPoint1, nullptr, "BackHomeWait", 2},
    {&P::BackHome, kAnyLevel, "h", nullptr, nullptr, "BackHomeWait", 2},
    {&P::MotherClothChange, kAnyLevel, "fzmh", &P::Level8TriggerPoint1, &P::Level8FootSetp1, "MotherClothChangeWait", 2},
    // 27..31: second chains, and the doctor's desk of level indices 2 and 3 (in any
    // other level that row does nothing and still ends the dispatch).
    {&P::MomSleep, kAnyLevel, "fzmh", &P::Level8TriggerPoint2, &P::Level8FootSetp2, "MomSleepWait", 2},
    {&P::GirlSleep, kAnyLevel, "fzmh", &P::Level8TriggerPoint4, &P::Level8FootSetp3, "GirlSleepWait", 2},
    {&P::ChildBad, kAnyLevel, "fzmh", &P::Level9TriggerPoint1, &P::Level9FootSetp1, "ChildBadWait", 2},
    {&P::DoctorMetting, 2, "fzmh", &P::Level3TriggerPoint5, &P::Level3FootSetp4, "DoctorMettingWait", 2},
    {&P::DoctorMetting, 3, "fmzh", &P::Level4TriggerPoint2, &P::Level4FootSetp2, "DoctorCheckReportWait", 2},
    {&P::DropChildEnd, kAnyLevel, "fmz", &P::Level10TriggerPoint1, &P::Level10FootSetp1, "DropChildEndWait", 2},
    // 32..39: exercise, hospital, pharmacy, phone calls.
    {&P::ExcersicePoint, kAnyLevel, "fzmh", &P::Level7TriggerPoint2, &P::Level7FootSetp2, "ExcersicePointWait", 2},
    {&P::NursePoint, kAnyLevel, "fzmh", &P::Level3TriggerPoint4, &P::Level3FootSetp3, "NursePointWait", 2},
    {&P::UltraSound, kAnyLevel, "fzmh", &P::Level4TriggerPoint1, &P::Level4FootSetp1, "UltraSoundWait", 2},
    {&P::Pharmacy, kAnyLevel, "fmzh", &P::Level5TriggerPoint3, &P::Level5FootSetp2, "PharmacyWait", 2},
    {&P::AfterPharmacyCar, kAnyLevel, "fmzh", &P::Level5TriggerPoint4, &P::Level5FootSetp3, "AfterPharmacyCarWait", 2},
    {&P::PharmacyHomeReach, kAnyLevel, "fzc", &P::Level5TriggerPoint5, nullptr, "PharmacyHomeReachWait", 2},
    {&P::PhoneCall, kAnyLevel, "fmzhx", &P::Level5TriggerPoint6, &P::Level5FootSetp4, "PhoneCallWait", 2, phone_call},
    {&P::NursePhoneCall, kAnyLevel, "fmzh", &P::Level8TriggerPoint1, &P::Level8FootSetp1, "PhoneCallNurseWait", 2},
    // 40: the TV lounge completes level index 5 without a task method.
    {&P::TvLounch, kAnyLevel, "mzx", &P::Level6TriggerPoint4, &P::Level6FootSetp2, "Complete", 3, tv_lounge},
    // 41..45: medicine, diet, sleep, the ultrasound machine, the delivery.
    {&P::TakeMedicine, kAnyLevel, "mzfh", &P::Level7TriggerPoint1, &P::Level7FootSetp1, "TakeMedicineWait", 2},
    {&P::Diet, kAnyLevel, "fhmz", &P::Level7TriggerPoint3, &P::Level7FootSetp3, "DietWait", 2},
    {&P::Sleep, kAnyLevel, "fhmz", &P::Level7TriggerPoint4, &P::Level7FootSetp4, "SleepWait", 2},
    {&P::UltraMachine, kAnyLevel, "fhmz", &P::Level8TriggerPoint4, &P::Level8FootSetp3, "UltraMachineWait", 2},
    {&P::Patient, kAnyLevel, "fhmz", &P::Level9TriggerPoint3, &P::Level9FootSetp2, "PatientWait", 2},
};
// clang-format on

void run_row(P& p, const Row& r) {
  for (const char* c = r.steps; *c; ++c) {
    switch (*c) {
      case 'f':
        p.fade_on();
        break;
      case 'z':
        (p.*r.zone)->set_active(false);
        break;
      case 'm':
        (p.*r.marker)->set_active(false);
        break;
      case 'h':
        p.hold();
        break;
      case 'c':
        p.hold_car();
        break;
      case 'x':
        r.extra(p);
        break;
      default:
        assert(!"a dispatch row spells a step with an unknown letter");
    }
  }
  p.invoke(r.op, r.delay);
  if (r.then_op) p.invoke(r.then_op, r.then_delay);
}

}  // namespace

void PlayerHandler::TakeAction() {
  TriggerSound->play();
  Game_Play::Game->ActionButtonOff();

  const bool* chosen = nullptr;  // the first true flag; only its rows are tried
  std::optional<int> level;      // read at the first row that depends on it
  for (const Row& r : kRows) {
    if (chosen) {
      if (r.flag != chosen) return;  // none of the chosen flag's rows fits the level
    } else if (!*r.flag) {
      continue;
    }
    chosen = r.flag;
    if (r.level != kAnyLevel) {
      if (!level) level = level_index();
      if (r.level != *level) continue;
    }
    run_row(*this, r);
    return;
  }
  // No true flag: only the sound and the hidden button.
}

ENG_SCRIPT(PlayerHandler) { s.op("TakeAction", &PlayerHandler::TakeAction); }

// The HUD's action button reaches the mission through this hook: the HUD's layer is
// below the mission's and cannot name it.
[[maybe_unused]] static const bool kActionHook = (
    Game_Play::action_handler = [] { PlayerHandler::Instance->TakeAction(); }, true);
