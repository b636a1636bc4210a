// The mission's state: the content fields, the mission start per level index, and
// the small steps every task sequence is built from.
#include <fmt/format.h>

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/level/Game_Play.hpp"
#include "game/level/Level_Manager.hpp"
#include "game/mission/PlayerHandler.hpp"

using eng::world;

namespace {

// Shared lookup behind hold, release, hold_car and release_car. A missing rigid body is reported
// with the object's path, so the scene object at fault can be found. The dereference after the
// check relies on fault not returning.
eng::RigidBody& body_of(eng::GameObject& o) {
  auto* rb = o.get_component<eng::RigidBody>();
  if (!rb) eng::fault(fmt::format("{} has no rigid body", o.path()));
  return *rb;
}

}  // namespace

// ---------------------------------------------------------------------------
// Mission start

void PlayerHandler::on_start() {
  // Runs for every level index, overwriting whatever value the content gave this field.
  JumpValue = 0;
  // Published before any level set-up runs. ResetStaticsForTests puts it back to null.
  Instance = this;
  // A copy taken once at the start. level_index() reads the same preference afresh, so the two
  // differ if the preference changes while the mission runs.
  a = eng::prefs::get_int("Levels");
  // At most one case matches; indices 1 and 2 and anything outside 0..9 have no
  // set-up of their own.
  if (a == 0) {
    PlayerCar->set_active(false);  // level 0 is played on foot
  } else if (a == 3) {
    outfit(0);
  } else if (a == 4) {
    outfit(0);
    // Level index 9 parks the car at nearly the same spot (x 96.74 against 96.77, z -174.97
    // against -174.75) but turned by 180 degrees, so the two poses are not interchangeable.
    PlayerCar->transform().set_position({96.77f, 0.27f, -174.75f});
    PlayerCar->transform().set_euler_angles({0, 0, 0});
  } else if (a == 5) {
    // The player's object stays Mother, whoever is played. Becoming the husband means hiding her
    // body, showing his, and giving the shared animator his rig. Changing the body without the
    // rig, or the reverse, would leave model and skeleton mismatched.
    MotherBodyTransform->set_active(false);
    HusbandBodyTransform->set_active(true);
    mother_animator().set_avatar(PlayerHusband);
  } else if (a == 6) {
    outfit(10);
  } else if (a == 7) {
    outfit(2);
  } else if (a == 8) {
    // "PickDish" serves as the carrying pose in general: the breakfast tray uses it at level index
    // 0, and the baby at index 9.
    mother_flag("PickDish", true);
    // Switched on beside the pose flag, since the flag affects only the animator and shows no
    // carried figure.
    MotherPickHand->set_active(true);
    MotherBodyTransform->set_active(false);
    HusbandBodyTransform->set_active(true);
    mother_animator().set_avatar(PlayerHusband);
  } else if (a == 9) {
    PlayerCar->transform().set_position({96.74f, 0.27f, -174.97f});
    PlayerCar->transform().set_euler_angles({0, 180, 0});
    // The baby in her arms and the carrying pose below belong together. DropChildEndWait switches
    // both off again when she lays the baby down.
    ChildPlayerHand->set_active(true);
    mother_flag("PickDish", true);
    outfit(6);
  }
  // Outside the chain on purpose: these three flags are set for every index, including those
  // without a set-up of their own.
  ProgressStatus = true;
  First1 = true;
  Scecond1 = true;
}

// ---------------------------------------------------------------------------
// Common step operations

void PlayerHandler::FadeImageOff() { FadeImage->set_active(false); }

// A thin wrapper that exists so the note can be hidden by name after a delay: the task methods
// call invoke("TextNoteOff", 4) right after showing a text.
void PlayerHandler::TextNoteOff() { text_note_hide(); }

// Reached through invoke with a delay, 2 s after breakfast is served and 4 s after the last step
// of other levels, which leaves the closing text or picture on screen for a moment.
// Level_Manager::instance must be set by then.
void PlayerHandler::Complete() { Level_Manager::instance->Complete(); }

// Run by name 3 s after a step hands control back, as in Wait and close_appointment.
void PlayerHandler::ADPenal() { Game_Play::Game->ADTimerPenal(); }

// ---------------------------------------------------------------------------
// Step helpers

int PlayerHandler::level_index() { return eng::prefs::get_int("Levels"); }

// Counterpart of FadeImageOff. A caller that turns the fade on must also arrange its end:
// BackingCompleteEvent schedules FadeImageOff 2 s later.
void PlayerHandler::fade_on() { FadeImage->set_active(true); }

// A kinematic body is no longer moved by forces or collisions, so the player stays put while a
// task runs. It does not touch PlayerControl or the cameras; the tasks switch those themselves.
void PlayerHandler::hold() { body_of(*Mother).set_kinematic(true); }

// Holds are not counted: one release undoes any number of earlier holds, and releasing a body that
// is not held changes nothing.
void PlayerHandler::release() { body_of(*Mother).set_kinematic(false); }

// Acts on the car's body only. The driving script is a separate switch, car_controller.
void PlayerHandler::hold_car() { body_of(*PlayerCar).set_kinematic(true); }

void PlayerHandler::release_car() { body_of(*PlayerCar).set_kinematic(false); }

// Looked up again on each call, on the Mother object itself and not on the visible body model. The
// same animator therefore serves whichever family member is being played.
eng::Animator& PlayerHandler::mother_animator() {
  auto* an = Mother->get_component<eng::Animator>();
  if (!an) eng::fault(fmt::format("{} has no animation controller", Mother->path()));
  return *an;
}

// Changes the rig only. The caller also swaps the body models, as MomSleepWait does when it turns
// the player from the mother into the daughter.
void PlayerHandler::set_avatar(const std::string& rig) { mother_animator().set_avatar(rig); }

// The flag keeps its value until it is set again, so a step that raises one needs a later step to
// lower it: PhoneCallNurseWait sets "Phone" and close_appointment clears it.
void PlayerHandler::mother_flag(std::string_view flag, bool v) { mother_animator().set_bool(flag, v); }

// Places the player at once, with the rotation in degrees. It neither holds nor releases the body,
// so callers decide whether she can move afterwards. It moves the played figure whoever that is;
// MomSleepWait uses it for the daughter.
void PlayerHandler::move_mother(float x, float y, float z, float rx, float ry, float rz) {
  Mother->transform().set_position({x, y, z});
  Mother->transform().set_euler_angles({rx, ry, rz});
}

// Shows outfit k and hides outfit 3, leaving the other outfits untouched. It thus presumes that 3
// is the one showing: outfit(2) turns child 2 on and child 3 off, but a following outfit(6) would
// leave 2 and 6 both visible.
void PlayerHandler::outfit(int k) {
  // Children are found by position, so reordering them in the scene changes which outfit a number
  // selects. Child 1 is the body container that UltraMachineWait hides as a whole.
  eng::GameObject& body = Mother->child_at(1);
  body.child_at(k).set_active(true);
  // Comes after the switch-on, so outfit(3) would end with child 3 hidden.
  body.child_at(3).set_active(false);
}

void PlayerHandler::text_note_show(const std::string& text) { Level_Manager::instance->ShowTextNote(text); }

// Hands over new text through SetTextNote, apart from ShowTextNote. Wait turns the panel on with
// text_note_panel_on before calling this.
void PlayerHandler::text_note_set(const std::string& text) { Level_Manager::instance->SetTextNote(text); }

void PlayerHandler::text_note_hide() { Level_Manager::instance->HideTextNote(); }

// Switches on the panel that holds the text, which is the note's parent object; the note's own
// active state is left alone.
void PlayerHandler::text_note_panel_on() {
  eng::GameObject& note = *Level_Manager::instance->TextNote;
  if (!note.parent()) eng::fault(fmt::format("the text note {} has no parent panel", note.path()));
  note.parent()->set_active(true);
}

// Boxes count from 0, and i must be a valid index into TickBox, as no range check is made here.
// Ticking a box twice has no further effect.
void PlayerHandler::tick_box(int i) { Game_Play::Game->TickBox[i]->set_active(true); }

// Enables or disables the driving component alone; the car object stays active and visible either
// way.
void PlayerHandler::car_controller(bool on) {
  auto* car = PlayerCar->get_component<eng::CarController>();
  if (!car) eng::fault(fmt::format("{} has no car controller (a \"vehicle\" component)", PlayerCar->path()));
  car->set_enabled(on);
}

// Only sets the target. Showing the RccCamera object is left to the caller.
void PlayerHandler::chase_camera_on_car() {
  eng::GameObject& car = *PlayerCar;
  auto* cam = RccCamera->get_component<eng::ChaseCamera>();
  if (!cam) eng::fault(fmt::format("{} has no chase camera (a \"chase_camera\" component)", RccCamera->path()));
  cam->set_target(&car);
}

// Runs an operation immediately by its registered name, where invoke waits for a delay. The names
// are the strings given to s.op in the ENG_SCRIPT blocks, so renaming one there also means
// changing the callers that use it.
void PlayerHandler::run_now(std::string_view op) {
  const eng::ScriptClass* cls = script_class();
  // A missing script class and an unknown name both end up as null and take the same path below.
  const eng::OpInfo* info = cls ? cls->find_op(op) : nullptr;
  if (!info) {
    // Logged rather than passed to eng::fault, and the call returns without running anything.
    eng::log_fault(fmt::format("PlayerHandler has no operation {}", op));
    return;
  }
  // Operations started this way receive an empty argument.
  info->call(*this, eng::OpArg{});
}

// ---------------------------------------------------------------------------

void PlayerHandler::ResetStaticsForTests() {
// The flag list is expanded with this macro, turning an entry into a plain assignment of its
// initial value; the tag is unused here. A flag added to the list is thus reset without a change
// to this method. Fields outside the list are not reset, apart from Instance below.
#define ENG_TASK_FLAG(name, initial, tag) name = initial;
  PLAYER_HANDLER_TASK_FLAGS(ENG_TASK_FLAG)
#undef ENG_TASK_FLAG
  Instance = nullptr;
}

// Fields in declaration order, and the operations of this file.
ENG_SCRIPT(PlayerHandler) {
  using P = PlayerHandler;
  // Core.
  s.field("Mother", &P::Mother);
  s.field("PlayerControl", &P::PlayerControl);
  s.field("PlayerCamera", &P::PlayerCamera);
  s.field("PlayerCar", &P::PlayerCar);
  s.field("RccCanvas", &P::RccCanvas);
  s.field("RccCamera", &P::RccCamera);
  s.field("ProgressBar", &P::ProgressBar);
  s.field("TriggerSound", &P::TriggerSound);
  s.field("ProgressValue", &P::ProgressValue);
  s.field("FadeImage", &P::FadeImage);
  // PlayerGirl and PlayerHusband are rigs handed to set_avatar, not scene objects. The matching
  // models are the BodyTransform fields below.
  s.field("PlayerGirl", &P::PlayerGirl);
  s.field("PlayerBoy", &P::PlayerBoy);
  s.field("PlayerMother", &P::PlayerMother);
  s.field("PlayerHusband", &P::PlayerHusband);
  s.field("MotherBodyTransform", &P::MotherBodyTransform);
  s.field("BoyBodyTransform", &P::BoyBodyTransform);
  s.field("GirlBodyTransform", &P::GirlBodyTransform);
  s.field("HusbandBodyTransform", &P::HusbandBodyTransform);
  // A content value here does not last: on_start replaces it with the "Levels" preference.
  s.field("a", &P::a);
  s.field("N", &P::N);
  // Level index 0.
  s.field("Level1FootSetp1", &P::Level1FootSetp1);
  s.field("Level1FootSetp2", &P::Level1FootSetp2);
  s.field("Level1FootSetp3", &P::Level1FootSetp3);
  s.field("Level1FootSetp4", &P::Level1FootSetp4);
  s.field("TriggerPoint1", &P::TriggerPoint1);
  s.field("TriggerPoint2", &P::TriggerPoint2);
  s.field("TriggerPoint3", &P::TriggerPoint3);
  s.field("TriggerPoint4", &P::TriggerPoint4);
  // Child and Girl are played directly by ChildWake, which starts "Getting Up" on both before the
  // timed sequence Wait.
  s.field("Child", &P::Child);
  s.field("Girl", &P::Girl);
  s.field("DummyTableTray", &P::DummyTableTray);
  s.field("PlayerHandTray", &P::PlayerHandTray);
  s.field("PlayerBursh", &P::PlayerBursh);
  s.field("WashRoomCamera", &P::WashRoomCamera);
  s.field("ChildRoomCamera", &P::ChildRoomCamera);
  s.field("KitchenCamera", &P::KitchenCamera);
  s.field("BurshButton", &P::BurshButton);
  s.field("BakingButton", &P::BakingButton);
  s.field("BackingAssest", &P::BackingAssest);
  // Level index 1.
  s.field("Level2FootSetp1", &P::Level2FootSetp1);
  s.field("Level2FootSetp2", &P::Level2FootSetp2);
  s.field("Level2FootSetp3", &P::Level2FootSetp3);
  s.field("Level2FootSetp4", &P::Level2FootSetp4);
  s.field("Level2FootSetp5", &P::Level2FootSetp5);
  s.field("Level2FootSetp6", &P::Level2FootSetp6);
  s.field("Level2FootSetp7", &P::Level2FootSetp7);
  s.field("Level2FootSetp8", &P::Level2FootSetp8);
  s.field("Level2TriggerPoint1", &P::Level2TriggerPoint1);
  s.field("Level2TriggerPoint2", &P::Level2TriggerPoint2);
  s.field("Level2TriggerPoint3", &P::Level2TriggerPoint3);
  s.field("Level2TriggerPoint4", &P::Level2TriggerPoint4);
  s.field("Level2TriggerPoint5", &P::Level2TriggerPoint5);
  s.field("Level2TriggerPoint6", &P::Level2TriggerPoint6);
  s.field("Level2TriggerChildDrop", &P::Level2TriggerChildDrop);
  s.field("ShopingMallTrigger", &P::ShopingMallTrigger);
  s.field("TrollerTrigger", &P::TrollerTrigger);
  s.field("PurchaseItemTrigger", &P::PurchaseItemTrigger);
  s.field("ShopingOutTrigger", &P::ShopingOutTrigger);
  s.field("HomeTrigger", &P::HomeTrigger);
  s.field("SchoolDummyChild", &P::SchoolDummyChild);
  s.field("DummyTrolly", &P::DummyTrolly);
  s.field("PlayerHandTrolly", &P::PlayerHandTrolly);
  s.field("TrollyItem", &P::TrollyItem);
  s.field("ChildSetting", &P::ChildSetting);
  // Level index 2.
  s.field("Level3TriggerPoint1", &P::Level3TriggerPoint1);
  s.field("Level3TriggerPoint2", &P::Level3TriggerPoint2);
  s.field("Level3TriggerPoint3", &P::Level3TriggerPoint3);
  s.field("Level3TriggerPoint4", &P::Level3TriggerPoint4);
  s.field("Level3TriggerPoint5", &P::Level3TriggerPoint5);
  s.field("Level3FootSetp1", &P::Level3FootSetp1);
  s.field("Level3FootSetp2", &P::Level3FootSetp2);
  s.field("Level3FootSetp3", &P::Level3FootSetp3);
  s.field("Level3FootSetp4", &P::Level3FootSetp4);
  s.field("PlayerHandVacume", &P::PlayerHandVacume);
  s.field("DummyVacumeclener", &P::DummyVacumeclener);
  s.field("KitchenCameraFocus", &P::KitchenCameraFocus);
  s.field("DummyWashDish", &P::DummyWashDish);
  s.field("SinkWashDish", &P::SinkWashDish);
  s.field("PlayerHandDish", &P::PlayerHandDish);
  s.field("PickDummyTrash", &P::PickDummyTrash);
  s.field("DropDummyTrash", &P::DropDummyTrash);
  s.field("PlayerHandTrash", &P::PlayerHandTrash);
  s.field("NurseTalkButton", &P::NurseTalkButton);
  s.field("GarbageValue", &P::GarbageValue);
  s.field("TotalTrashCount", &P::TotalTrashCount);
  s.field("CameraViewNurse", &P::CameraViewNurse);
  s.field("CameraViewHospital", &P::CameraViewHospital);
  s.field("HospitalDummyMom", &P::HospitalDummyMom);
  s.field("TalkButtonDoctor", &P::TalkButtonDoctor);
  // Level index 3.
  s.field("Level4TriggerPoint1", &P::Level4TriggerPoint1);
  s.field("Level4TriggerPoint2", &P::Level4TriggerPoint2);
  s.field("Level4FootSetp1", &P::Level4FootSetp1);
  s.field("Level4FootSetp2", &P::Level4FootSetp2);
  s.field("UltraSoundButton", &P::UltraSoundButton);
  s.field("DummyUltraCamera", &P::DummyUltraCamera);
  s.field("DummyUltraMachineCamera", &P::DummyUltraMachineCamera);
  s.field("DummyLayingMother", &P::DummyLayingMother);
  s.field("DummyOuterMoherMachine", &P::DummyOuterMoherMachine);
  s.field("UltraBedMother", &P::UltraBedMother);
  s.field("CutSceneUltraMachine", &P::CutSceneUltraMachine);
  s.field("DoctorTalkButton", &P::DoctorTalkButton);
  s.field("AfterUltraHospitalDummyMom", &P::AfterUltraHospitalDummyMom);
  s.field("TestReportHand", &P::TestReportHand);
  s.field("MotherCameraView", &P::MotherCameraView);
  s.field("B", &P::B);
  // Level index 4.
  s.field("Level5TriggerPoint1", &P::Level5TriggerPoint1);
  s.field("Level5TriggerPoint2", &P::Level5TriggerPoint2);
  s.field("Level5TriggerPoint3", &P::Level5TriggerPoint3);
  s.field("Level5TriggerPoint4", &P::Level5TriggerPoint4);
  s.field("Level5TriggerPoint5", &P::Level5TriggerPoint5);
  s.field("Level5TriggerPoint6", &P::Level5TriggerPoint6);
  s.field("Level5FootSetp1", &P::Level5FootSetp1);
  s.field("Level5FootSetp2", &P::Level5FootSetp2);
  s.field("Level5FootSetp3", &P::Level5FootSetp3);
  s.field("Level5FootSetp4", &P::Level5FootSetp4);
  s.field("PlayerHandLunchTry", &P::PlayerHandLunchTry);
  s.field("DropLunchTeray", &P::DropLunchTeray);
  s.field("ChildTableDummy", &P::ChildTableDummy);
  s.field("KitchenLunchCamera", &P::KitchenLunchCamera);
  s.field("FirePot", &P::FirePot);
  s.field("DummyCarChild", &P::DummyCarChild);
  s.field("MadicineBox", &P::MadicineBox);
  // PhoneHand and PhoneCamaera are listed under index 4 but are also used by the nurse call of
  // index 7, so changing them affects both levels.
  s.field("PhoneHand", &P::PhoneHand);
  s.field("PhoneCamaera", &P::PhoneCamaera);
  s.field("PhoneHusband", &P::PhoneHusband);
  s.field("HusbandCamera", &P::HusbandCamera);
  s.field("PharmacyTalkButton", &P::PharmacyTalkButton);
  s.field("HusbandTalkButton", &P::HusbandTalkButton);
  s.field("PharmacyCameraPosition", &P::PharmacyCameraPosition);
  s.field("H", &P::H);
  // Level index 5.
  s.field("Level6TriggerPoint1", &P::Level6TriggerPoint1);
  s.field("Level6TriggerPoint2", &P::Level6TriggerPoint2);
  s.field("Level6TriggerPoint3", &P::Level6TriggerPoint3);
  s.field("Level6TriggerPoint4", &P::Level6TriggerPoint4);
  s.field("Level6FootSetp1", &P::Level6FootSetp1);
  s.field("Level6FootSetp2", &P::Level6FootSetp2);
  s.field("ChildDummyPick", &P::ChildDummyPick);
  s.field("ChildDummyDrop", &P::ChildDummyDrop);
  s.field("TalkPetShopButton", &P::TalkPetShopButton);
  // Level index 6.
  s.field("Level7TriggerPoint1", &P::Level7TriggerPoint1);
  s.field("Level7TriggerPoint2", &P::Level7TriggerPoint2);
  s.field("Level7TriggerPoint3", &P::Level7TriggerPoint3);
  s.field("Level7TriggerPoint4", &P::Level7TriggerPoint4);
  s.field("Level7FootSetp1", &P::Level7FootSetp1);
  s.field("Level7FootSetp2", &P::Level7FootSetp2);
  s.field("Level7FootSetp3", &P::Level7FootSetp3);
  s.field("Level7FootSetp4", &P::Level7FootSetp4);
  s.field("PlayerHandMedicineObject", &P::PlayerHandMedicineObject);
  s.field("PlayerHandGlassObject", &P::PlayerHandGlassObject);
  s.field("DietMother", &P::DietMother);
  s.field("SleepCutScene", &P::SleepCutScene);
  s.field("JumpValue", &P::JumpValue);
  s.field("FillBar1", &P::FillBar1);
  s.field("MotherExcersice", &P::MotherExcersice);
  s.field("ExcersiceButton", &P::ExcersiceButton);
  s.field("ExcersiceButton2", &P::ExcersiceButton2);
  s.field("Dumple", &P::Dumple);
  // Level index 7.
  s.field("Level8TriggerPoint1", &P::Level8TriggerPoint1);
  // Lit by both chains of this level: by close_appointment after the nurse call and by
  // MotherClothChangeWait after the clothes change. Its marker, Level8FootSetp2, is lit with it
  // each time.
  s.field("Level8TriggerPoint2", &P::Level8TriggerPoint2);
  s.field("Level8TriggerPoint3", &P::Level8TriggerPoint3);
  s.field("Level8TriggerPoint4", &P::Level8TriggerPoint4);
  s.field("Level8FootSetp1", &P::Level8FootSetp1);
  s.field("Level8FootSetp2", &P::Level8FootSetp2);
  s.field("Level8FootSetp3", &P::Level8FootSetp3);
  s.field("NurseTalkPhone", &P::NurseTalkPhone);
  s.field("NursePhoneCamera", &P::NursePhoneCamera);
  s.field("NurseAppoinmentTalkButton", &P::NurseAppoinmentTalkButton);
  // The idle figure replaces the laying one: UltraMachineWait shows LayingMotherUltraMachince, and
  // 4 s later UltraMachineWaitEnd swaps in this one.
  s.field("IdleLayingMotherUltraMachince", &P::IdleLayingMotherUltraMachince);
  s.field("LayingMotherUltraMachince", &P::LayingMotherUltraMachince);
  s.field("UltraMachineCamera", &P::UltraMachineCamera);
  s.field("UltraMachineResultPic", &P::UltraMachineResultPic);
  s.field("UltraPicChangeButton", &P::UltraPicChangeButton);
  s.field("UltraMachineAnim", &P::UltraMachineAnim);
  s.field("NurseCount", &P::NurseCount);
  // Level index 8.
  s.field("Level9TriggerPoint1", &P::Level9TriggerPoint1);
  s.field("Level9TriggerPoint2", &P::Level9TriggerPoint2);
  s.field("Level9TriggerPoint3", &P::Level9TriggerPoint3);
  s.field("Level9FootSetp1", &P::Level9FootSetp1);
  s.field("Level9FootSetp2", &P::Level9FootSetp2);
  // Same pairing as the scan: PatientWait shows LayingPatientMother, and after 5 s PatientWaitEnd
  // swaps in this figure.
  s.field("IdlePatientMother", &P::IdlePatientMother);
  s.field("LayingPatientMother", &P::LayingPatientMother);
  s.field("PatientCamera", &P::PatientCamera);
  // Must carry both an Animator and a PathMover, since PatientWaitEnd faults without either.
  s.field("NurseStaff", &P::NurseStaff);
  s.field("MotherPickHand", &P::MotherPickHand);
  // Level index 9.
  s.field("Level10TriggerPoint1", &P::Level10TriggerPoint1);
  s.field("Level10TriggerPoint2", &P::Level10TriggerPoint2);
  s.field("Level10FootSetp1", &P::Level10FootSetp1);
  s.field("Level10FootSetp2", &P::Level10FootSetp2);
  s.field("ChildPlayerHand", &P::ChildPlayerHand);

  // These names are what invoke and run_now refer to, from the level files as well. Each of those
  // files adds its own operations to the same class in an ENG_SCRIPT block.
  s.op("FadeImageOff", &P::FadeImageOff);
  s.op("TextNoteOff", &P::TextNoteOff);
  s.op("Complete", &P::Complete);
  s.op("ADPenal", &P::ADPenal);
}
