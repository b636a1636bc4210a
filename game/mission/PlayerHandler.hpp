#pragma once
// The mission script of the career gameplay scene: one per scene, on the player rig,
// reached through `Instance`.
//
// [SECTION] Scene references and counters (instance fields, in content order)
// [SECTION] Task flags (static: they belong to the app's run, not to a mission)
// [SECTION] Operations reached by the engine, buttons, clip events and delayed calls
// [SECTION] Step helpers shared by every task sequence
//
// The class is split over several files, one per concern:
//   PlayerHandler_state.cpp     fields, mission start, the common step operations
//   PlayerHandler_triggers.cpp  trigger zones and the action button
//   PlayerHandler_dispatch.cpp  TakeAction: the first true task flag wins
//   PlayerHandler_update.cpp    the frame update and the hold-to-fill controls
//   PlayerHandler_flags.hpp     the task flags, each written once
//   PlayerHandler_driving.cpp   the switch into driving mode and the drop-offs (all levels)
//   PlayerHandler_level0.cpp    the morning routine of level index 0
//   PlayerHandler_level1.cpp    the school run and shopping of level index 1
//   PlayerHandler_level2.cpp    the wardrobe and the hospital check-up of level index 2
//   PlayerHandler_level3.cpp    the scan and the report of level index 3
//   PlayerHandler_level4.cpp    the pharmacy errand and the phone call of level index 4
//   PlayerHandler_level5.cpp .. PlayerHandler_level9.cpp  the later levels
// A level file also holds the task methods of the level's second chain, the one
// played when the content tags the level's zones for it (the housework in level
// index 2, the lunch in 4, bedtime in 7, ...).
//   PlayerHandler_dialogue.cpp  the talk-button dialogues of those three levels
//   Player.hpp                  the passenger seats of the family car
// The task methods of a level are free functions in the level's own file, which
// registers them as operations of this class with its own ENG_SCRIPT(PlayerHandler)
// block (the registry merges the blocks and refuses a name registered twice). Adding
// a level touches its file and the content, not this header. Until a task method is
// registered, a delayed call to its name does nothing and is traced as missing.
#include <string>
#include <string_view>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/components.hpp"
#include "engine/ui/widgets.hpp"
#include "game/mission/PlayerHandler_flags.hpp"

class PlayerHandler : public eng::Behaviour {
  ENG_SCRIPT_CLASS(PlayerHandler)
 public:
  // -------------------------------------------------------------------------
  // [SECTION] Scene references and counters
  // -------------------------------------------------------------------------
  using Obj = eng::Ref<eng::GameObject>;
  using ObjList = eng::List<eng::Ref<eng::GameObject>>;

  // Core.
  Obj Mother;  // child 1: body container of the outfits; children 2 and 5: see the tasks
  Obj PlayerControl;
  Obj PlayerCamera;
  Obj PlayerCar;
  Obj RccCanvas;
  Obj RccCamera;
  eng::Ref<eng::Slider> ProgressBar;
  eng::Ref<eng::AudioSource> TriggerSound;
  float ProgressValue = 0;
  Obj FadeImage;
  // Avatars are rig names handed to the animation controller of Mother.
  std::string PlayerGirl = "PlayerGirl";
  std::string PlayerBoy = "PlayerBoy";
  std::string PlayerMother = "PlayerMother";
  std::string PlayerHusband = "PlayerHusband";
  Obj MotherBodyTransform;
  Obj BoyBodyTransform;
  Obj GirlBodyTransform;
  Obj HusbandBodyTransform;
  int a = 0;
  int N = 0;

  // Level index 0: morning routine.
  Obj Level1FootSetp1, Level1FootSetp2, Level1FootSetp3, Level1FootSetp4;
  Obj TriggerPoint1, TriggerPoint2, TriggerPoint3, TriggerPoint4;
  eng::Ref<eng::Animator> Child;
  eng::Ref<eng::Animator> Girl;
  Obj DummyTableTray;
  Obj PlayerHandTray;
  Obj PlayerBursh;
  Obj WashRoomCamera;
  Obj ChildRoomCamera;
  Obj KitchenCamera;
  Obj BurshButton;
  Obj BakingButton;
  Obj BackingAssest;

  // Level index 1: school run and shopping.
  Obj Level2FootSetp1, Level2FootSetp2, Level2FootSetp3, Level2FootSetp4, Level2FootSetp5, Level2FootSetp6,
      Level2FootSetp7, Level2FootSetp8;
  Obj Level2TriggerPoint1, Level2TriggerPoint2, Level2TriggerPoint3, Level2TriggerPoint4, Level2TriggerPoint5,
      Level2TriggerPoint6;
  Obj Level2TriggerChildDrop;
  Obj ShopingMallTrigger;
  Obj TrollerTrigger;
  Obj PurchaseItemTrigger;
  Obj ShopingOutTrigger;
  Obj HomeTrigger;
  Obj SchoolDummyChild;
  Obj DummyTrolly;
  Obj PlayerHandTrolly;
  Obj TrollyItem;
  Obj ChildSetting;

  // Level index 2: hospital check-up; housework.
  Obj Level3TriggerPoint1, Level3TriggerPoint2, Level3TriggerPoint3, Level3TriggerPoint4, Level3TriggerPoint5;
  Obj Level3FootSetp1, Level3FootSetp2, Level3FootSetp3, Level3FootSetp4;
  Obj PlayerHandVacume;
  Obj DummyVacumeclener;
  Obj KitchenCameraFocus;
  Obj DummyWashDish;
  Obj SinkWashDish;
  Obj PlayerHandDish;
  Obj PickDummyTrash;
  Obj DropDummyTrash;
  Obj PlayerHandTrash;
  Obj NurseTalkButton;
  int GarbageValue = 0;
  eng::Ref<eng::Text> TotalTrashCount;
  ObjList CameraViewNurse;
  ObjList CameraViewHospital;
  Obj HospitalDummyMom;
  Obj TalkButtonDoctor;

  // Level index 3: scan and report.
  Obj Level4TriggerPoint1, Level4TriggerPoint2;
  Obj Level4FootSetp1, Level4FootSetp2;
  Obj UltraSoundButton, DummyUltraCamera, DummyUltraMachineCamera, DummyLayingMother, DummyOuterMoherMachine,
      UltraBedMother, CutSceneUltraMachine, DoctorTalkButton, AfterUltraHospitalDummyMom, TestReportHand;
  Obj MotherCameraView;
  int B = 0;

  // Level index 4: pharmacy; lunch.
  Obj Level5TriggerPoint1, Level5TriggerPoint2, Level5TriggerPoint3, Level5TriggerPoint4, Level5TriggerPoint5,
      Level5TriggerPoint6;
  Obj Level5FootSetp1, Level5FootSetp2, Level5FootSetp3, Level5FootSetp4;
  Obj PlayerHandLunchTry;
  Obj DropLunchTeray;
  Obj ChildTableDummy;
  Obj KitchenLunchCamera;
  Obj FirePot;
  Obj DummyCarChild;
  Obj MadicineBox;
  Obj PhoneHand, PhoneCamaera, PhoneHusband, HusbandCamera;
  Obj PharmacyTalkButton, HusbandTalkButton;
  ObjList PharmacyCameraPosition;
  int H = 0;

  // Level index 5: school pick-up with the father.
  Obj Level6TriggerPoint1, Level6TriggerPoint2, Level6TriggerPoint3, Level6TriggerPoint4;
  Obj Level6FootSetp1, Level6FootSetp2;
  Obj ChildDummyPick;
  Obj ChildDummyDrop;
  Obj TalkPetShopButton;

  // Level index 6: medicine, exercise, diet, sleep.
  Obj Level7TriggerPoint1, Level7TriggerPoint2, Level7TriggerPoint3, Level7TriggerPoint4;
  Obj Level7FootSetp1, Level7FootSetp2, Level7FootSetp3, Level7FootSetp4;
  Obj PlayerHandMedicineObject, PlayerHandGlassObject, DietMother, SleepCutScene;
  float JumpValue = 0;
  eng::Ref<eng::Image> FillBar1;
  eng::Ref<eng::Animator> MotherExcersice;
  Obj ExcersiceButton;
  Obj ExcersiceButton2;
  Obj Dumple;

  // Level index 7: phone call and ultrasound machine.
  Obj Level8TriggerPoint1, Level8TriggerPoint2, Level8TriggerPoint3, Level8TriggerPoint4;
  Obj Level8FootSetp1, Level8FootSetp2, Level8FootSetp3;
  Obj NurseTalkPhone, NursePhoneCamera, NurseAppoinmentTalkButton, IdleLayingMotherUltraMachince,
      LayingMotherUltraMachince, UltraMachineCamera;
  Obj UltraMachineResultPic;
  Obj UltraPicChangeButton, UltraMachineAnim;
  int NurseCount = 0;

  // Level index 8: delivery.
  Obj Level9TriggerPoint1, Level9TriggerPoint2, Level9TriggerPoint3;
  Obj Level9FootSetp1, Level9FootSetp2;
  Obj IdlePatientMother, LayingPatientMother, PatientCamera, NurseStaff;
  Obj MotherPickHand;

  // Level index 9: drive home with the baby.
  Obj Level10TriggerPoint1, Level10TriggerPoint2;
  Obj Level10FootSetp1;
  Obj Level10FootSetp2;
  Obj ChildPlayerHand;

  // -------------------------------------------------------------------------
  // [SECTION] Task flags
  // -------------------------------------------------------------------------
  // Process-wide: a gameplay scene reload does not reset them. Only the mission start
  // sets ProgressStatus, First1, Scecond1 and Instance again. A flag whose zone was
  // entered but whose task never ran stays true and keeps precedence in TakeAction.
#define ENG_TASK_FLAG(name, initial, tag) static inline bool name = initial;
  PLAYER_HANDLER_TASK_FLAGS(ENG_TASK_FLAG)
#undef ENG_TASK_FLAG
  static inline eng::WorldStatic<eng::Ref<PlayerHandler>> Instance;

  // Puts every static field back to its value at app start (test fixtures only: the
  // game itself never resets them).
  static void ResetStaticsForTests();

  // -------------------------------------------------------------------------
  // [SECTION] Operations
  // -------------------------------------------------------------------------
  // Engine lifecycle.
  void on_start() override;   // the mission start
  void on_update() override;  // bars, completions, litter count
  void on_trigger_enter(eng::Collider& other) override;
  void on_trigger_exit(eng::Collider& other) override;

  // The action button.
  void TakeAction();

  // Hold controls (button press and release bindings).
  void PressDown();
  void PressUp();
  void PressDownFirstExcersice();
  void PressUpFirstExcersice();
  void PressDownSecondExcersice();
  void PressUpSecondExcersice();
  void PressDownThirdExcersice();
  void PressUpThirdExcersice();

  // The housework's hand-back from the vacuum script, once enough litter is collected.
  void GarbageCollect();

  // Common steps, mostly reached by delayed calls.
  void FadeImageOff();
  void TextNoteOff();
  void Complete();
  void ADPenal();

  // -------------------------------------------------------------------------
  // [SECTION] Step helpers
  // -------------------------------------------------------------------------
  // The level index as the task steps read it: the preference "Levels" read again
  // at each use (missing reads 0).
  static int level_index();

  void fade_on();      // show the fade image
  void hold();         // Mother's rigid body kinematic
  void release();      // Mother's rigid body not kinematic
  void hold_car();     // PlayerCar's rigid body kinematic
  void release_car();  // PlayerCar's rigid body not kinematic
  eng::Animator& mother_animator();
  void mother_flag(std::string_view flag, bool v);  // an animator flag of Mother
  void move_mother(float x, float y, float z, float rx, float ry, float rz);
  // Under child 1 of Mother (the body container): child k on, child 3 off.
  void outfit(int k);
  // Text note: show with text (panel on, then text), set text, hide (panel off).
  static void text_note_show(const std::string& text);
  static void text_note_set(const std::string& text);
  static void text_note_hide();
  static void text_note_panel_on();
  // Marks task line i of the HUD done.
  static void tick_box(int i);
  // Enables or disables the car controller of PlayerCar.
  void car_controller(bool on);
  // Points the chase camera of RccCamera at PlayerCar.
  void chase_camera_on_car();
  // Gives the animation controller of Mother another rig (the character swap).
  void set_avatar(const std::string& rig);
  // Runs one of this script's registered operations now, by name. Task methods of
  // other levels are reached this way so that this code does not depend on them; a
  // name that is not registered is a logged error and does nothing else.
  void run_now(std::string_view op);

 private:
  void brushing_complete();
  void first_exercise_complete();
  void second_exercise_complete();
};
