// Trigger zones: the tag of the zone the rig enters sets a task flag and shows the
// action button, or runs a car stop at once; leaving a zone of the exit list hides
// the button.
#include <algorithm>

#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using Lines = std::vector<std::string>;
using P = PlayerHandler;

namespace {

// One row for a tag that waits for the action button: entering sets the flag, and the press acts
// on it later.
struct FlagTagCase {
  const char* tag;
  bool* flag;
  // False for a tag that is not in the exit list, so the button stays on screen after leaving its
  // zone.
  bool exit_hides;
};

// Tag and flag are paired by hand because their names often differ: Child sets Kids, and DogPick
// sets PetPurchase. A new tag of this kind needs a row here, which also adds its flag to the
// cross-check below.
const FlagTagCase kFlagTags[] = {
    {"WashRoom", &P::WashRoomCheck, true},
    {"Child", &P::Kids, true},
    {"Baking", &P::Kitchen, true},
    {"FoodServe", &P::FoodServe, true},
    {"Kitchen", &P::KitchenBack, true},
    {"BoyCloth", &P::BoyCloth, true},
    {"BoyCar", &P::BoyCar, true},
    {"GirlCloth", &P::GirlCloth, true},
    {"GirlCar", &P::GirlCar, false},
    {"CarActive", &P::CarIn, true},
    {"Trolly", &P::TrollyActive, true},
    {"ItemPick", &P::ItemActive, true},
    {"ShopingOut", &P::ShopingOut, true},
    {"MotherCloth", &P::MotherCloth, true},
    {"VacumePick", &P::VacumePick, true},
    {"WashDish", &P::WashDish, true},
    {"TrashPick", &P::TrashPick, true},
    {"TrashDrop", &P::TrashDrop, true},
    {"Nurse", &P::NursePoint, true},
    {"DoctorMetting", &P::DoctorMetting, true},
    {"UltraSound", &P::UltraSound, true},
    {"Lunch", &P::LunchBaking, true},
    {"LunchPick", &P::LunchPick, false},
    {"LunchServe", &P::LunchServe, false},
    {"Pharmacy", &P::Pharmacy, true},
    {"AfterPharmacyCar", &P::AfterPharmacyCar, true},
    {"PharmacyHomeReach", &P::PharmacyHomeReach, true},
    {"PhoneCall", &P::PhoneCall, true},
    {"DogPick", &P::PetPurchase, false},
    {"TvLounch", &P::TvLounch, true},
    {"BackHome", &P::BackHome, false},
    {"TakeMedicine", &P::TakeMedicine, true},
    {"ExcersicePoint", &P::ExcersicePoint, true},
    {"Diet", &P::Diet, true},
    {"Sleep", &P::Sleep, true},
    {"NursePhoneCall", &P::NursePhoneCall, true},
    {"MotherCloth1", &P::MotherClothChange, false},
    {"MomSleep", &P::MomSleep, false},
    {"GirlSleep", &P::GirlSleep, false},
    {"UltraMachine", &P::UltraMachine, true},
    {"ChildBad", &P::ChildBad, false},
    {"Patient", &P::Patient, true},
    {"DropChildEnd", &P::DropChildEnd, false},
    {"BoySleep", &P::BoySleep, false},
    {"ManagerTalk", &P::ManagerTalk, true},
    {"AtmCash", &P::AtmCash, true},
    {"CarBuy", &P::CarBuy, true},
    {"PetShopOut", &P::PetShopOut, false},
    {"ParkStay", &P::ParkStay, false},
    {"ParkCutScene", &P::ParkCutScene, false},
    {"WatchTv", &P::WatchTv, false},
    {"HomeWork", &P::HomeWork, false},
    {"ParkReachHome", &P::ParkReachHome, false},
};

// Every flag a zone can set, to check that a tag sets its own flag and no other.
std::vector<bool*> zone_flags() {
  std::vector<bool*> out;
  for (const auto& c : kFlagTags) out.push_back(c.flag);
  // These three are set by car tags that act without the button, so they have no row in the table
  // above.
  for (bool* f : {&P::SchoolDrop, &P::ShopingDrop, &P::ChildPick}) out.push_back(f);
  return out;
}

}  // namespace

// Each row gets a new world, because the flags are static: one left set by an earlier row would
// fail the check that no other flag is set.
TEST(MissionTriggers, FlagTagSetsItsFlagAndShowsTheButton) {
  for (const FlagTagCase& c : kFlagTags) {
    SCOPED_TRACE(c.tag);
    MissionWorld m(0);
    m.frame();
    // Switched off first, so that the button can only be on because the zone showed it.
    m.action_button->set_active(false);
    auto& z = m.zone(c.tag);
    m.enter(z);
    EXPECT_TRUE(*c.flag);
    EXPECT_TRUE(m.action_button->active_self());
    for (bool* f : zone_flags()) {
      // Compares addresses, not values, to pass over the row's own flag.
      if (f != c.flag) {
        EXPECT_FALSE(*f);
      }
    }
    // Leaving hides the button only for the tags of the exit list; the flag stays.
    m.exit(z);
    // WashRoom is in the exit list, so its button must now be off; LunchPick is not, so its button
    // must still be on.
    EXPECT_EQ(m.action_button->active_self(), !c.exit_hides);
    EXPECT_TRUE(*c.flag);
    // Entering again with the flag already set shows the button again.
    m.action_button->set_active(false);
    m.enter(z);
    EXPECT_TRUE(m.action_button->active_self());
  }
}

TEST(MissionTriggers, ExitListBeyondTheFlagTags) {
  // Car tags and three office tags hide the button on exit though they never show
  // it; the other immediate tags, unknown tags and untagged zones leave it alone.
  const std::pair<const char*, bool> cases[] = {
      {"Home", true},      {"ChildDrop", true},         {"ShopingDrop", true},
      {"ChildPick", true}, {"FatherOfficeCloth", true}, {"OfficeMarkAttendance", true},
      {"OfficeSit", true}, {"ChildHomeDrop", false},    {"End", false},
      {"Untagged", false}, {"washroom", false},         {"Ghost", false},
  };
  for (const auto& [tag, hides] : cases) {
    SCOPED_TRACE(tag);
    MissionWorld m(0);
    m.frame();
    m.exit(m.zone(tag));
    // No zone was entered and nothing here switches the button on: the rows that expect it to stay
    // rely on it being active after the first frame.
    EXPECT_EQ(m.action_button->active_self(), !hides);
  }
}

TEST(MissionTriggers, UnknownAndUntaggedZonesDoNothing) {
  // The lower-case washroom shows that tags are compared with their case. FatherOfficeCloth does
  // nothing on entry although leaving its zone hides the button.
  for (const char* tag : {"Untagged", "", "washroom", "FatherOfficeCloth", "Ghost"}) {
    SCOPED_TRACE(tag);
    MissionWorld m(0);
    m.frame();
    m.action_button->set_active(false);
    const size_t from = m.mark();
    m.enter(m.zone(tag));
    // Two more frames, to catch a step that an entry might put off. The trace must stay empty
    // through them, so an unchanged litter count may add no line either.
    m.frames(2);
    EXPECT_EQ(m.lines(from), Lines{});
    for (bool* f : zone_flags()) EXPECT_FALSE(*f);
  }
}

// One row for a tag that acts on entry, without a press.
struct ImmediateCase {
  const char* tag;
  bool* flag;  // null: the tag sets none
  Lines steps;
};

// Entering is the whole action here, so the steps are compared before any frame runs.
TEST(MissionTriggers, CarTagsActAtOnce) {
  const ImmediateCase cases[] = {
      // The school drop and the drop-offs start their 2-second waits at once.
      {"ChildDrop", &P::SchoolDrop, {"hold /Player/PlayerCar", "on /FadeImage", "off /Level2TriggerChildDrop"}},
      {"ShopingDrop", &P::ShopingDrop, {"on /FadeImage", "hold /Player/PlayerCar"}},
      {"ChildPick",
       &P::ChildPick,
       {"hold /Player/PlayerCar", "on /FadeImage", "off /Level6TriggerPoint2", "invoke ChildPickWait 2",
        "invoke FadeImageOff 3"}},
      {"ChildHomeDrop",
       nullptr,
       {"hold /Player/PlayerCar", "car /Player/PlayerCar controller=off", "on /FadeImage", "off /Level6TriggerPoint3",
        "on /Level6FootSetp2", "invoke FadeImageOff 3", "invoke ChildHomeDropWait 2"}},
      {"End", nullptr, {"hold /Player/PlayerCar", "off /Level10TriggerPoint2", "invoke Complete 4"}},
  };
  for (const ImmediateCase& c : cases) {
    SCOPED_TRACE(c.tag);
    MissionWorld m(0);
    m.frame();
    // Off beforehand, because the ChildHomeDrop row expects the entry to light this marker.
    m.obj("Level6FootSetp2").set_active(false);
    m.action_button->set_active(false);
    const size_t from = m.mark();
    m.enter(m.zone(c.tag));
    // Nothing has waited yet, so delayed work shows only as its invoke line. For ChildPick, the
    // wait is due at 2 s and the fade goes off at 3 s, which keeps the change hidden behind the
    // fade.
    EXPECT_EQ(m.lines(from), c.steps);
    if (c.flag) {
      EXPECT_TRUE(*c.flag);
    }
    for (bool* f : zone_flags()) {
      // For a row with a null flag this is true of every entry, so the loop then demands that no
      // flag at all is set.
      if (f != c.flag) {
        EXPECT_FALSE(*f);
      }
    }
    // It was switched off before the entry and must stay so: these tags leave nothing for the
    // player to press.
    EXPECT_FALSE(m.action_button->active_self());
  }
}

TEST(MissionTriggers, HomeZoneCompletesTheLevel) {
  MissionWorld m(1);
  m.frame();
  auto& z = m.zone("Home");
  // Copied before the entry, because the zone destroys itself and z must not be used after that.
  const std::string zone_path = z.game_object().path();
  const size_t from = m.mark();
  m.enter(z);
  EXPECT_EQ(m.lines(from), (Lines{"destroy " + zone_path, "hold /Player/PlayerCar", "on /FadeImage",
                                  "invoke Complete 5", "invoke FadeImageOff 2", "on /TextNotePanel", "text God Job"}));
  // The trace shows the destroy at once, but the object is looked up only after a frame has passed
  // to carry it out.
  m.frame();
  EXPECT_EQ(m.w.find_path(zone_path), nullptr);  // destroyed: it cannot fire again
  // Enough for the fade, due 2 s after the entry, and too short for the completion, due at 5 s.
  // The 3 s below reach that as well.
  m.seconds(2);
  EXPECT_FALSE(m.obj("FadeImage").active_self());
  EXPECT_FALSE(m.complete_panel->active_self());
  m.seconds(3);
  EXPECT_TRUE(m.complete_panel->active_self());
  EXPECT_EQ(eng::prefs::get_int("Coins"), 250);
}

TEST(MissionTriggers, ZonesEnteredByTheCarReachTheMission) {
  MissionWorld m(5);
  m.frame();
  eng::GameObject& car = m.obj("PlayerCar");
  auto& body = car.add_component<eng::Collider>();
  // The event below is delivered to the car's own collider, and this relay on the same object is
  // what passes it on to the mission.
  add_script<PlayerTriggerRelay>(car);
  m.w.deliver_trigger(body, m.zone("ChildPick"), true);
  EXPECT_TRUE(PlayerHandler::ChildPick);
  // The hold is the first step of the ChildPick row, so the entry ran its steps and did not just
  // set the flag.
  EXPECT_TRUE(m.kinematic(car));
}
