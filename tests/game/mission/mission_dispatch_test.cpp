// TakeAction: the first true task flag in the fixed order selects a row, whose opening
// steps run at once and whose task method is called by name a few seconds later.
#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using Lines = std::vector<std::string>;
using P = PlayerHandler;

namespace {

// The flags in dispatch order.
bool* const kOrder[] = {
    &P::WashRoomCheck,
    &P::Kids,
    &P::Kitchen,
    &P::FoodServe,
    &P::KitchenBack,
    &P::BoyCloth,
    &P::BoyCar,
    &P::GirlCloth,
    &P::GirlCar,
    &P::CarIn,
    &P::SchoolDrop,
    &P::ShopingDrop,
    &P::TrollyActive,
    &P::ItemActive,
    &P::ShopingOut,
    &P::MotherCloth,
    &P::VacumePick,
    &P::WashDish,
    &P::TrashPick,
    &P::TrashDrop,
    &P::LunchBaking,
    &P::LunchPick,
    &P::LunchServe,
    &P::PetPurchase,
    &P::BackHome,
    &P::MotherClothChange,
    &P::MomSleep,
    &P::GirlSleep,
    &P::ChildBad,
    &P::DoctorMetting,
    &P::DropChildEnd,
    &P::ExcersicePoint,
    &P::NursePoint,
    &P::UltraSound,
    &P::Pharmacy,
    &P::AfterPharmacyCar,
    &P::PharmacyHomeReach,
    &P::PhoneCall,
    &P::NursePhoneCall,
    &P::TvLounch,
    &P::TakeMedicine,
    &P::Diet,
    &P::Sleep,
    &P::UltraMachine,
    &P::Patient,
};
// Row n of kRows belongs to kOrder[n - 1], so a flag added or removed here renumbers the rows
// after it. This check catches a change of count but not two swapped flags; the tests below show
// those.
static_assert(std::size(kOrder) == 45);

// The expected strings are spelled exactly as short_line writes them: "on " or "off " for an
// active event, then the object's path. The fixture hides FadeImage at the start, so switching it
// on shows in the trace.
const char* const kFade = "on /FadeImage";
// short_line writes "hold" when a body becomes kinematic and "release" when it stops being so.
const char* const kHold = "hold /Player/Mother";

// One press of the action button: the row whose flag is set, the level stored beforehand and the
// trace lines expected from it. A row whose steps depend on the level has one case for each level
// tried.
struct RowCase {
  // Must lie between 1 and 45, because the test reads kOrder[row - 1].
  int row;    // 1-based, in dispatch order
  // Counts from 0 while the scene names count from 1: index 1 goes with /Level2TriggerPoint1,
  // index 9 with /Level10TriggerPoint1.
  int level;  // the level index read by the row
  Lines steps;
};

// The steps are compared as a whole list, so their order counts as much as their content. The two
// lines common to every press are left out and added by with_press. Where a level has no objects
// of its own to switch off, the case lists only the shared steps, as for row 10 with index 0, 3 or
// 6.
const RowCase kRows[] = {
    {1, 0, {kFade, "invoke WashRoom 2"}},
    {2,
     0,
     {"off /TriggerPoint2", "off /Level1FootSetp2", "on /ChildRoomCamera", "off /PlayerControl", "off /PlayerCamera",
      kHold, "on /TextNotePanel", "text WakeUp Child You are late for School",
      "anim /Player/Mother WakeUpInstruction=true", "move /Player/Mother pos=-94.18,0.23,186.40",
      "move /Player/Mother facing=0.00,0.00,1.00", "invoke ChildWake 2", "invoke TextNoteOff 3"}},
    {3,
     0,
     {kFade, "off /TriggerPoint3", "off /Level1FootSetp3", kHold, "on /TextNotePanel",
      "text Now Make Some Breakfast for your Child", "off /Child", "off /Girl", "invoke BakingFood 2",
      "invoke TextNoteOff 3"}},
    {4,
     0,
     {kFade, "off /TriggerPoint4", kHold, "on /TextNotePanel",
      "text Child Good Now BreakFast Ready Hurry Up Take Breakfast", "anim /Player/Mother PickDish=false",
      "anim /Player/Mother PlaceFoodServe=true", "invoke FoodServeTable 2"}},
    {5, 1, {kFade, "off /Level2TriggerPoint1", "off /Level2FootSetp1", kHold, "invoke KitchenFirst 2"}},
    {6, 1, {kFade, "off /Level2TriggerPoint2", "off /Level2FootSetp2", kHold, "invoke BoyClothChange 3"}},
    {6, 0, {kFade, kHold, "invoke BoyClothChange 3"}},
    {7, 1, {kFade, "off /Level2TriggerPoint3", "off /Level2FootSetp3", kHold, "invoke BoyCarDrop 3"}},
    {8, 1, {kFade, "off /Level2TriggerPoint4", "off /Level2FootSetp2", kHold, "invoke GirlClothChange 3"}},
    {8, 7, {kFade, "off /Level8TriggerPoint3", "off /Level8FootSetp1", kHold, "invoke GirlClothChange 3"}},
    {8, 4, {kFade, kHold, "invoke GirlClothChange 3"}},
    {9, 1, {kFade, "off /Level2TriggerPoint5", "off /Level2FootSetp3", kHold, "invoke GirlCarDrop 3"}},
    {10, 1, {kFade, "off /Level2TriggerPoint6", "off /Level2FootSetp5", kHold, "invoke CarActive 3"}},
    {10, 2, {kFade, "off /Level3TriggerPoint2", "off /Level3FootSetp2", kHold, "invoke CarActive 3"}},
    {10, 4, {kFade, "off /Level5TriggerPoint1", "off /Level5FootSetp1", kHold, "invoke CarActive 3"}},
    {10, 5, {kFade, "off /Level6TriggerPoint1", "off /Level6FootSetp1", kHold, "invoke CarActive 3"}},
    {10, 7, {kFade, "off /Level8TriggerPoint2", "off /Level8FootSetp2", kHold, "invoke CarActive 3"}},
    {10, 8, {kFade, "off /Level9TriggerPoint1", "off /Level9FootSetp1", kHold, "invoke CarActive 3"}},
    {10, 9, {kFade, "off /Level10TriggerPoint1", "off /Level10FootSetp1", kHold, "invoke CarActive 3"}},
    {10, 0, {kFade, kHold, "invoke CarActive 3"}},
    {10, 3, {kFade, kHold, "invoke CarActive 3"}},
    {10, 6, {kFade, kHold, "invoke CarActive 3"}},
    {11, 1, {kFade, "off /Level2TriggerChildDrop", "log What Happend", "invoke ChildDropPoint 3"}},
    {12, 1, {kFade, "invoke ShopingCenterDrop 3"}},
    {13, 1, {"off /TrollerTrigger", kHold, kFade, "off /Level2FootSetp6", "invoke TrollyPick 2"}},
    {14, 1, {"off /PurchaseItemTrigger", kHold, kFade, "off /Level2FootSetp7", "invoke ItemPick 2"}},
    {15, 1, {"off /ShopingOutTrigger", kFade, kHold, "invoke ShopingOutWait 2"}},
    {16, 2, {kFade, kHold, "off /Level3TriggerPoint1", "off /Level3FootSetp1", "invoke MotherClothWait 2"}},
    {17, 2, {kFade, kHold, "off /Level3TriggerPoint2", "off /Level3FootSetp2", "invoke VacumePickWait 2"}},
    {18, 2, {kFade, kHold, "off /Level3TriggerPoint3", "off /Level3FootSetp3", "invoke WashDishWait 2"}},
    {19, 2, {kFade, kHold, "off /Level3TriggerPoint4", "off /Level3FootSetp4", "invoke TrashPickWait 2"}},
    {20, 2, {kFade, kHold, "off /Level3TriggerPoint5", "invoke TrashDropWait 2"}},
    {21, 4, {"log LunchTime", kFade, kHold, "off /Level5FootSetp1", "off /Level5TriggerPoint1", "invoke LunchWait 2"}},
    {22, 4, {kFade, kHold, "off /Level5TriggerPoint5", "off /Level5FootSetp3", "invoke LunchPickWait 2"}},
    {23, 4, {kFade, kHold, "off /Level5TriggerPoint6", "off /Level5FootSetp4", "invoke LunchServeWait 2"}},
    {24, 5, {kFade, kHold, "off /Level6TriggerPoint3", "off /Level6FootSetp2", "invoke PetPurchaseWait 2"}},
    {25, 6, {kFade, "off /Level7TriggerPoint1", kHold, "invoke BackHomeWait 2"}},
    {25, 5, {kHold, "invoke BackHomeWait 2"}},
    {26, 7, {kFade, "off /Level8TriggerPoint1", "off /Level8FootSetp1", kHold, "invoke MotherClothChangeWait 2"}},
    {27, 7, {kFade, "off /Level8TriggerPoint2", "off /Level8FootSetp2", kHold, "invoke MomSleepWait 2"}},
    {28, 7, {kFade, "off /Level8TriggerPoint4", "off /Level8FootSetp3", kHold, "invoke GirlSleepWait 2"}},
    {29, 8, {kFade, "off /Level9TriggerPoint1", "off /Level9FootSetp1", kHold, "invoke ChildBadWait 2"}},
    {30, 2, {kFade, "off /Level3TriggerPoint5", "off /Level3FootSetp4", kHold, "invoke DoctorMettingWait 2"}},
    {30, 3, {kFade, "off /Level4FootSetp2", "off /Level4TriggerPoint2", kHold, "invoke DoctorCheckReportWait 2"}},
    {30, 5, {}},  // another level: nothing, and no later flag is tested
    {31, 9, {kFade, "off /Level10FootSetp1", "off /Level10TriggerPoint1", "invoke DropChildEndWait 2"}},
    {32, 6, {kFade, "off /Level7TriggerPoint2", "off /Level7FootSetp2", kHold, "invoke ExcersicePointWait 2"}},
    {33, 2, {kFade, "off /Level3TriggerPoint4", "off /Level3FootSetp3", kHold, "invoke NursePointWait 2"}},
    {34, 3, {kFade, "off /Level4TriggerPoint1", "off /Level4FootSetp1", kHold, "invoke UltraSoundWait 2"}},
    {35, 4, {kFade, "off /Level5FootSetp2", "off /Level5TriggerPoint3", kHold, "invoke PharmacyWait 2"}},
    {36, 4, {kFade, "off /Level5FootSetp3", "off /Level5TriggerPoint4", kHold, "invoke AfterPharmacyCarWait 2"}},
    {37, 4, {kFade, "off /Level5TriggerPoint5", "hold /Player/PlayerCar", "invoke PharmacyHomeReachWait 2"}},
    {38,
     4,
     {kFade, "off /Level5FootSetp4", "off /Level5TriggerPoint6", kHold, "anim /Player/Mother Report=false",
      "off /MadicineBox", "invoke PhoneCallWait 2"}},
    {39, 7, {kFade, "off /Level8FootSetp1", "off /Level8TriggerPoint1", kHold, "invoke PhoneCallNurseWait 2"}},
    {40, 5, {"off /Level6FootSetp2", "off /Level6TriggerPoint4", "invoke Complete 3"}},
    {41, 6, {"off /Level7FootSetp1", "off /Level7TriggerPoint1", kFade, kHold, "invoke TakeMedicineWait 2"}},
    {42, 6, {kFade, kHold, "off /Level7FootSetp3", "off /Level7TriggerPoint3", "invoke DietWait 2"}},
    {43, 6, {kFade, kHold, "off /Level7FootSetp4", "off /Level7TriggerPoint4", "invoke SleepWait 2"}},
    {44, 7, {kFade, kHold, "off /Level8FootSetp3", "off /Level8TriggerPoint4", "invoke UltraMachineWait 2"}},
    {45, 8, {kFade, kHold, "off /Level9FootSetp2", "off /Level9TriggerPoint3", "invoke PatientWait 2"}},
};

// Takes the steps by value, so the table entry stays unchanged.
Lines with_press(Lines steps) {
  // The sound and the hidden button come before any step of a row, which is why a row's own lines
  // start at index 2 of a press.
  steps.insert(steps.begin(), {"sound play /TriggerSound", "off /ActionPerformButton"});
  return steps;
}

}  // namespace

// Sets the flag of the row together with all flags after it, while the earlier ones stay false. If
// a later flag were tested first, the trace would show that row's steps instead.
TEST(MissionDispatch, EachRowWinsOverEveryLaterFlag) {
  for (const RowCase& c : kRows) {
    SCOPED_TRACE("row " + std::to_string(c.row) + ", level index " + std::to_string(c.level));
    // The flags are static and outlive a world. Building a new one for each case resets them, so
    // flags left true by the previous case cannot win here.
    MissionWorld m(c.level);
    // The mission starts in this first frame. Running it before mark() keeps the start's own
    // events out of the comparison.
    m.frame();
    // For row 44 this sets kOrder[43] and kOrder[44]; for row 45 only the last flag.
    for (size_t i = static_cast<size_t>(c.row) - 1; i < std::size(kOrder); ++i) *kOrder[i] = true;
    const size_t from = m.mark();
    // No frame runs after the press, so the delayed methods appear only as "invoke" lines and none
    // of their effects are in the trace.
    m.ph->TakeAction();
    EXPECT_EQ(m.lines(from), with_press(c.steps));
    // The row leaves its flag to the task method, except the TV lounge.
    EXPECT_EQ(*kOrder[c.row - 1], c.row != 40);
    // One press uses up at most its own row's flag; the later ones stay pending for further
    // presses.
    for (size_t i = static_cast<size_t>(c.row); i < std::size(kOrder); ++i) EXPECT_TRUE(*kOrder[i]);
  }
}

TEST(MissionDispatch, NoTrueFlagOnlySoundsAndHidesTheButton) {
  MissionWorld m(0);
  m.frame();
  // Flags of zones without a task are never dispatched.
  P::BoySleep = P::ManagerTalk = P::ParkReachHome = true;
  const size_t from = m.mark();
  m.ph->TakeAction();
  // Longer than the 3 s that is the longest delay in kRows, so a task scheduled by mistake would
  // have left its call in the trace.
  m.seconds(4);
  EXPECT_EQ(m.lines(from), with_press({}));
  EXPECT_TRUE(P::ManagerTalk);
}

// Leaving a zone hides the button but keeps the flag. WashRoomCheck comes before Kids, so the
// first press runs the washroom task although the character now stands in the Child zone. The
// second press reaches Kids.
TEST(MissionDispatch, AnOldFlagKeepsPrecedenceUntilItsTaskRuns) {
  MissionWorld m(0);
  m.frame();
  auto& wash = m.zone("WashRoom");
  m.enter(wash);
  m.exit(wash);  // left without pressing
  EXPECT_FALSE(m.action_button->active_self());
  m.enter(m.zone("Child"));
  const size_t from = m.mark();
  m.ph->TakeAction();
  // 126 frames, just past the 2 s delay of WashRoom, so the task method has run and cleared its
  // flag.
  m.seconds(2.1);
  Lines got = m.lines(from);
  // Single entries are checked because the trace now also holds what the task method did after the
  // delay.
  EXPECT_EQ(got[2], kFade);
  EXPECT_EQ(got[3], "invoke WashRoom 2");
  EXPECT_FALSE(P::WashRoomCheck);
  EXPECT_TRUE(P::Kids);
  m.enter(m.zone("Child"));  // still standing there: the button is shown again
  const size_t second = m.mark();
  m.ph->TakeAction();
  // Row 2 opens without a fade, so this line tells it apart from row 1, which would give kFade
  // here.
  EXPECT_EQ(m.lines(second)[2], "off /TriggerPoint2");
}

// Timeline from the first press: MomSleepWait is due at 2 s, ChildWake at 0.5 + 2 = 2.5 s and
// TextNoteOff at 0.5 + 3 = 3.5 s. The TextNoteOff that MomSleepWait schedules itself falls at 6 s,
// after the test ends, so just one is expected.
TEST(MissionDispatch, DelayedCallsFallDueInOrder) {
  MissionWorld m(1);
  m.frame();
  const size_t from = m.mark();
  P::MomSleep = true;  // MomSleepWait after 2 s, and its TextNoteOff 4 s after that
  m.ph->TakeAction();
  m.seconds(0.5);
  // MomSleep is still true, since its task has not run yet, but Kids stands earlier in the order
  // and wins the second press.
  P::Kids = true;  // ChildWake after 2 s, TextNoteOff after 3 s
  m.ph->TakeAction();
  // Brings the clock to 3.6 s, past the last expected call and well short of 6 s.
  m.seconds(3.1);
  Lines calls;
  // Keeps the lines of delayed calls as they come due. The "missing" ones are kept too, so a call
  // to an unregistered method fails the comparison instead of vanishing from it.
  for (auto& l : m.lines(from))
    if (l.rfind("call ", 0) == 0 || l.rfind("missing ", 0) == 0) calls.push_back(l);
  EXPECT_EQ(calls, (Lines{"call MomSleepWait", "call ChildWake", "call TextNoteOff"}));
  // Row 2 showed the panel at 0.5 s, and the TextNoteOff at 3.5 s has hidden it.
  EXPECT_FALSE(m.text_panel->active_self());
}
