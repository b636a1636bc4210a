// Trigger zones: the zone's tag names the task. Most tags set their task flag and
// show the action button; six car tags act at once. Leaving a zone whose tag is on
// the exit list hides the button again; leaving never clears a flag.
#include <iterator>
#include <string_view>
#include <utility>

#include "engine/core/world.hpp"
#include "game/level/Game_Play.hpp"
#include "game/mission/PlayerHandler.hpp"

using eng::world;
using P = PlayerHandler;

namespace {

struct FlagTag {
  std::string_view tag;
  bool* flag;
};

// Tag -> task flag, from the one list of flags (flags without a tag have "", which
// no zone carries: an untagged zone is turned away before the lookup). Entering sets
// the flag and shows the button, nothing more. Several of these ("GirlCar",
// "LunchPick", "LunchServe", "DogPick", "BackHome", "MotherCloth1", the bedtime tags)
// are not on the exit list: leaving such a zone keeps the button on screen.
const FlagTag kFlagTags[] = {
#define ENG_TASK_FLAG(name, initial, tag) {tag, &P::name},
    PLAYER_HANDLER_TASK_FLAGS(ENG_TASK_FLAG)
#undef ENG_TASK_FLAG
};

// Leaving a zone with one of these tags hides the action button. "Home", "ChildDrop",
// "ShopingDrop" and "ChildPick" are car tags that never show it, and the three office
// tags have no zone behaviour on entry at all; they are on the list all the same.
const std::string_view kExitTags[] = {
    "WashRoom",
    "Child",
    "Baking",
    "FoodServe",
    "Home",
    "Kitchen",
    "BoyCloth",
    "BoyCar",
    "GirlCloth",
    "CarActive",
    "ChildDrop",
    "ShopingDrop",
    "Trolly",
    "ItemPick",
    "ShopingOut",
    "MotherCloth",
    "VacumePick",
    "WashDish",
    "TrashPick",
    "TrashDrop",
    "ManagerTalk",
    "AtmCash",
    "CarBuy",
    "Lunch",
    "ChildPick",
    "DoctorMetting",
    "FatherOfficeCloth",
    "OfficeMarkAttendance",
    "OfficeSit",
    "ExcersicePoint",
    "Nurse",
    "UltraSound",
    "Pharmacy",
    "AfterPharmacyCar",
    "PharmacyHomeReach",
    "PhoneCall",
    "NursePhoneCall",
    "TvLounch",
    "TakeMedicine",
    "Diet",
    "Sleep",
    "UltraMachine",
    "Patient",
};
static_assert(std::size(kExitTags) == 43);

// The engine gives every object a tag; "Untagged" is its way of saying there is none.
bool has_tag(const eng::GameObject& o) { return !o.tag().empty() && o.tag() != "Untagged"; }

}  // namespace

void PlayerHandler::on_trigger_enter(eng::Collider& other) {
  eng::GameObject& zone = other.game_object();
  if (!has_tag(zone)) return;
  const std::string& tag = zone.tag();

  for (const FlagTag& row : kFlagTags) {
    if (tag == row.tag) {
      *row.flag = true;
      Game_Play::Game->ActionOn();
      return;
    }
  }

  // Car stops and arrivals: no button, the steps run at once. The car is held
  // within this event, before any follow-up step.
  if (tag == "ChildDrop") {
    SchoolDrop = true;
    hold_car();
    run_now("ChildDropPoint");
  } else if (tag == "ShopingDrop") {
    ShopingDrop = true;
    run_now("ShopingCenterDrop");
    hold_car();
  } else if (tag == "ChildPick") {
    ChildPick = true;
    hold_car();
    fade_on();
    Level6TriggerPoint2->set_active(false);
    invoke("ChildPickWait", 2);
    invoke("FadeImageOff", 3);
  } else if (tag == "ChildHomeDrop") {
    hold_car();
    car_controller(false);
    fade_on();
    Level6TriggerPoint3->set_active(false);
    Level6FootSetp2->set_active(true);
    invoke("FadeImageOff", 3);
    invoke("ChildHomeDropWait", 2);
  } else if (tag == "Home") {
    world().destroy(zone);  // it cannot fire again
    hold_car();
    fade_on();
    invoke("Complete", 5);
    invoke("FadeImageOff", 2);
    text_note_show("God Job");
  } else if (tag == "End") {
    hold_car();
    Level10TriggerPoint2->set_active(false);
    invoke("Complete", 4);
  }
}

void PlayerHandler::on_trigger_exit(eng::Collider& other) {
  const std::string& tag = other.game_object().tag();
  for (std::string_view t : kExitTags) {
    if (tag == t) {
      Game_Play::Game->ActionButtonOff();
      return;
    }
  }
}
