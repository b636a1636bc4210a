// Levels 2, 3 and 4 (the hospital check-up, the scan and report, the pharmacy and the
// phone call), read against their chains: the steps each press leads to and their
// delays, the zones lit, the mother's place, and the talk-button dialogues, one line
// and one click sound per press, the dialogue camera on the speaker.
#include <glm/geometric.hpp>

#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using Lines = std::vector<std::string>;
using P = PlayerHandler;

namespace {

// Matches whole trace lines, so a longer line that merely begins with the text isn't counted.
long count_of(const Lines& ls, const std::string& l) { return std::count(ls.begin(), ls.end(), l); }

// Yaw is in degrees about the y axis: 0 looks along +z, 90 along +x. Comparing forward vectors
// rather than angles makes -180 and 180 the same heading, (0, 0, -1), and spares any wrap-around
// handling.
void expect_at(eng::GameObject& o, glm::vec3 pos, float yaw) {
  EXPECT_LT(glm::length(o.transform().position() - pos), 1e-3f);
  const glm::vec3 fwd = o.transform().rotation() * glm::vec3(0, 0, 1);
  const float r = glm::radians(yaw);
  EXPECT_LT(glm::length(fwd - glm::vec3(std::sin(r), 0, std::cos(r))), 1e-3f);
}

// The HUD's click sound, so that each press can be counted.
void with_click_sound(MissionWorld& m) { m.hud->game_object().add_component<eng::AudioSource>().set_clip("Click"); }

// Enters the zone with its tag, presses the action button and lets `delay` pass; the
// fade shows until the task method runs.
void press_in(MissionWorld& m, const char* zone, const char* tag, double delay) {
  // A failed ASSERT in here returns from this helper alone; the calling test runs on, so its later
  // failures may stem from this one.
  m.enter(m.zone_of(zone, tag));
  ASSERT_TRUE(m.action_button->active_self()) << zone;
  m.ph->TakeAction();
  // The two waits bracket the delay: for a delay of 2 the fade is checked at 1.95 s and again at
  // 2.05 s. Callers therefore get control back 0.05 s after the task method's due time, and their
  // own waits start from there.
  m.seconds(delay - 0.05);
  EXPECT_TRUE(m.obj("FadeImage").active_self()) << zone;
  m.seconds(0.1);
  EXPECT_FALSE(m.obj("FadeImage").active_self()) << zone;
  EXPECT_FALSE(m.obj(zone).active_self()) << zone;
}

// One dialogue as data: the level it belongs to, the operation each press runs, the button that
// carries it, the list of two viewpoints (index 0 the other speaker, index 1 the mother) and the
// lines in press order. The lines are compared exactly, so their spelling and leading spaces must
// match what the game shows.
struct Talk {
  int level;
  const char* op;
  const char* button;
  P::ObjList P::*views;  // nullptr for a phone call
  std::vector<const char*> lines;
};

const Talk kTalks[] = {
    {2,
     "DiscussWithNurse",
     "NurseTalkButton",
     &P::CameraViewNurse,
     {"Nurse: what may i help you mam!", "Mother: i have an appoinment of 11 pm kindly process it ",
      " Nurse: Okay take the reciept and go to the Doctor", " Mother: Thanks you So much",
      "Nurse:Welcome Mam! its my duty", "Mother: Okay i have a nice day"}},
    {2,
     "DiscussWithDoctor",
     "TalkButtonDoctor",
     &P::CameraViewHospital,
     {"Doctor: How can i help you mam!", "Mother: Actully! i am feeling nausea and a bit dizzy in the morning",
      " Doctor: Okay i am writting some test go to the CT Scane Department", " Mother: Okay! Sir Thanks for you ",
      "Doctor: Ok mam, i wrote a some medience for recovery and feel better after he take the mediciene",
      "Mother: Thanks Doctor nice to meet you"}},
    {3,
     "AfterUltraSoundDiscussDoctor",
     "DoctorTalkButton",
     &P::CameraViewHospital,
     {"Doctor: So let me check the report!", "Mother: nice! I hope everything is right",
      " Doctor: oh i see a good news ", " Mother: what is the good news for me?",
      "Doctor: You are having a baby!please buy these medicines", "Mother: Thanks Doctor nice to meet you"}},
    {4,
     "DiscussWithPetShoper",
     "PharmacyTalkButton",
     &P::PharmacyCameraPosition,
     {"ShopKipper: Am Fine! Mam.", "Mother: OK! I Want to buy Some Medicines!",
      " ShopKipper: Sure,Mam please Show me the reciept", " Mother:Okay", "ShopKipper: Okay!Please Wait",
      "Mother:Nice Tell me Total Amount ", "ShopKipper: Mam Only 200$", "Mother: Thanks You so much"}},
    {4,
     "DiscussWithHusBand",
     "HusbandTalkButton",
     nullptr,
     {"Husband: Am Fine!.", "Mother: OK! I have a good news for you",
      " Husband: Amazing what is the good news hurry up tell him ",
      " Mother: I am having expect a baby in comming Month ", "Husband: Waho! i am coming Home ",
      "Mother:Okay am waiting for you and pick up the child from the school", "Husband: Sure", "Mother: Thanks!"}},
};

// The texts a label traces when it shows `shown` and is set to each of `set` in turn.
Lines changes(std::string shown, const Lines& set) {
  // With "A" shown and the set {A, B, B, C} the result is {B, C}: a text equal to the one before
  // it is dropped. `shown` is taken by value, so the caller's copy stays as it was.
  Lines out;
  for (const std::string& s : set)
    if (s != shown) out.push_back(shown = s);
  return out;
}

}  // namespace

// Runs each row of the table in a MissionWorld of its own, calling the operation directly instead
// of walking into the zone first. A talk of L lines takes L + 1 presses: the loop checks the first
// L, the part after it the closing one.
TEST(MissionHospital, EachTalkPressShowsOneLineOnTheSpeakersViewpointAndThePressAfterTheLastCloses) {
  for (const Talk& t : kTalks) {
    SCOPED_TRACE(t.op);
    MissionWorld m(t.level);
    with_click_sound(m);
    m.frame();
    // No zone press comes before the talk here, so the button and the text panel are switched on
    // by hand. The closing check that the button goes dark would prove nothing had it never been
    // lit.
    m.obj(t.button).set_active(true);
    m.text_panel->set_active(true);
    eng::GameObject& cam = m.obj("MotherCameraView");
    const glm::vec3 cam_before = cam.transform().position();
    if (t.views) {
      // Two distinct viewpoints, so that the speaker's one can be told.
      (m.ph->*t.views)[0]->transform().set_position({1, 2, 3});
      (m.ph->*t.views)[1]->transform().set_position({4, 5, 6});
    }
    std::string shown;
    for (size_t k = 0; k < t.lines.size(); ++k) {
      // Taken anew before each press, so that the texts and sounds read back below belong to that
      // press alone.
      const size_t from = m.mark();
      m.ph->run_now(t.op);
      // Press 1 applies line 1; press k (k >= 2) lines 2 to k in order, leaving line k.
      // A text set to what the label already shows is no change and is not traced.
      const Lines want = k == 0 ? Lines{t.lines[0]} : changes(shown, {t.lines.begin() + 1, t.lines.begin() + k + 1});
      EXPECT_EQ(m.texts(from), want) << "press " << k + 1;
      shown = t.lines[k];
      EXPECT_EQ(m.text_note->text(), t.lines[k]);
      EXPECT_EQ(count_of(m.lines(from), "sound play /Managers"), 1) << "press " << k + 1;
      // The other person's lines are the odd presses, the mother's the even ones.
      if (t.views) {
        const glm::vec3 want = k % 2 == 0 ? glm::vec3(1, 2, 3) : glm::vec3(4, 5, 6);
        EXPECT_LT(glm::length(cam.transform().position() - want), 1e-4f) << "press " << k + 1;
      } else {
        // Exact equality, with no tolerance: the position must be untouched, not merely close.
        EXPECT_EQ(cam.transform().position(), cam_before) << "a phone call moves no camera";
      }
      EXPECT_TRUE(m.obj(t.button).active_self());
    }
    // This is press L + 1, the seventh for a talk of six lines and the ninth for one of eight. The
    // later tests use those counts to run a dialogue through to its end.
    const size_t from = m.mark();
    m.ph->run_now(t.op);
    EXPECT_FALSE(m.obj(t.button).active_self()) << "the closing press hides the talk button";
    EXPECT_EQ(count_of(m.lines(from), "sound play /Managers"), 1);
    EXPECT_FALSE(m.kinematic(*m.mother));
    // The closing press applies lines 2 to L once more, then the closing's own text.
    const Lines texts = m.texts(from);
    const Lines again = changes(shown, {t.lines.begin() + 1, t.lines.end()});
    // Must stop the test when it fails, since the next line steps an iterator `again.size()`
    // places into `texts`.
    ASSERT_GE(texts.size(), again.size());
    EXPECT_EQ(Lines(texts.begin(), texts.begin() + static_cast<long>(again.size())), again);
    // The closing's own text differs from talk to talk and may be absent, so it is checked just
    // for not being a dialogue line.
    for (size_t i = again.size(); i < texts.size(); ++i)
      EXPECT_EQ(std::find(t.lines.begin(), t.lines.end(), texts[i]), t.lines.end()) << texts[i];
  }
}

// Plays the level as one chain, in which each step lights the zone the next one enters, so the
// steps can't be reordered. Times are counted from the end of the step before.
TEST(MissionHospital, LevelTwoDressesDrivesSeesTheNurseAndCompletesThreeSecondsAfterTheDoctor) {
  MissionWorld m(2);
  with_click_sound(m);
  // What the chain is to light is put out beforehand; otherwise the checks for active objects
  // would pass without the game doing anything.
  for (const char* f : {"Level3TriggerPoint2", "Level3TriggerPoint3", "Level3TriggerPoint4", "Level3TriggerPoint5",
                        "Level3FootSetp2", "Level3FootSetp3", "Level3FootSetp4", "MotherCameraView", "NurseTalkButton",
                        "TalkButtonDoctor", "HospitalDummyMom"})
    m.obj(f).set_active(false);
  m.frame();
  eng::GameObject& body = m.obj("MotherBodyTransform");

  const size_t start = m.mark();
  press_in(m, "Level3TriggerPoint1", "MotherCloth", 2);
  // The outfits are told apart by child index, so this depends on the order of the children under
  // the body.
  EXPECT_TRUE(body.child_at(0).active_self());
  EXPECT_FALSE(body.child_at(3).active_self());
  EXPECT_TRUE(m.obj("Level3TriggerPoint2").active_self());
  EXPECT_TRUE(m.obj("Level3FootSetp2").active_self());
  EXPECT_FALSE(P::MotherCloth);
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_EQ(m.texts(start), Lines{"Looking Good,Reach the Car"});
  m.seconds(4);
  EXPECT_FALSE(m.text_panel->active_self()) << "the note goes 4 s later";

  // The car and the hospital drop-off are the drives' own (tested with level 1).
  press_in(m, "Level3TriggerPoint2", "CarActive", 3);
  // The drop-off takes no action press: driving in and letting the time pass is enough to light
  // the next zone.
  m.enter_by_car(m.zone_of("Level3TriggerPoint3", "ShopingDrop"));
  m.seconds(2.1);
  ASSERT_TRUE(m.obj("Level3TriggerPoint4").active_self());
  EXPECT_TRUE(m.ticks[0]->active_self());

  press_in(m, "Level3TriggerPoint4", "Nurse", 2);
  expect_at(*m.mother, {111.32f, 0.216f, -175.13f}, -180);
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_FALSE(m.obj("PlayerControl").active_self());
  EXPECT_FALSE(m.obj("PlayerCamera").active_self());
  EXPECT_TRUE(m.obj("MotherCameraView").active_self());
  EXPECT_TRUE(m.obj("NurseTalkButton").active_self());
  EXPECT_EQ(m.text_note->text(), "Hello!");
  // Checked before the talk, so that finding the zone lit after it shows that the closing press
  // did it.
  EXPECT_FALSE(m.obj("Level3TriggerPoint5").active_self());
  // Six lines and the closing press.
  for (int i = 0; i < 7; ++i) m.ph->run_now("DiscussWithNurse");
  EXPECT_EQ(m.text_note->text(), "Reach the Doctor");
  EXPECT_TRUE(m.obj("Level3TriggerPoint5").active_self());
  EXPECT_TRUE(m.obj("Level3FootSetp4").active_self());
  EXPECT_TRUE(m.obj("PlayerControl").active_self());
  EXPECT_TRUE(m.obj("PlayerCamera").active_self());
  EXPECT_FALSE(m.obj("MotherCameraView").active_self());
  EXPECT_TRUE(m.ticks[1]->active_self());

  // Moves the doctor's viewpoint to a place of its own, so the camera check below shows that the
  // zone's task puts the camera there before any talk press.
  m.ph->CameraViewHospital[0]->transform().set_position({7, 8, 9});
  press_in(m, "Level3TriggerPoint5", "DoctorMetting", 2);
  EXPECT_FALSE(P::DoctorMetting);
  // Her body is hidden while the dummy is shown in its place; the closing press swaps them back.
  EXPECT_FALSE(body.active_self());
  EXPECT_TRUE(m.obj("HospitalDummyMom").active_self());
  EXPECT_TRUE(m.obj("TalkButtonDoctor").active_self());
  EXPECT_TRUE(m.obj("PlayerControl").active_self()) << "the walking controls stay";
  EXPECT_FALSE(m.obj("PlayerCamera").active_self());
  EXPECT_TRUE(m.kinematic(*m.mother)) << "she stays held";
  EXPECT_LT(glm::length(m.obj("MotherCameraView").transform().position() - glm::vec3(7, 8, 9)), 1e-4f);
  EXPECT_EQ(m.text_note->text(), "Hello Doctor!");
  for (int i = 0; i < 7; ++i) m.ph->run_now("DiscussWithDoctor");
  EXPECT_TRUE(body.active_self());
  EXPECT_FALSE(m.obj("HospitalDummyMom").active_self());
  // Brackets the completion delay, at 2.95 s and then 3.05 s after the closing press.
  m.seconds(2.95);
  EXPECT_FALSE(m.complete_panel->active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.complete_panel->active_self()) << "3 s after the last press";
  EXPECT_EQ(m.text_note->text(), "Mother: Thanks Doctor nice to meet you") << "the last line stays";
}

// The scan has two operations, one that starts it and one that ends it. The test calls both
// itself, so the wait between them can be of any length.
TEST(MissionHospital, LevelThreeWaitsForTheScansEndAndLightsTheDoctorSixSecondsLater) {
  MissionWorld m(3);
  // Starts disabled, so that finding it enabled later shows the scan's start switched it on.
  m.obj("CutSceneUltraMachine").add_component<eng::Animator>().set_enabled_quiet(false);
  for (const char* f : {"Level4TriggerPoint2", "Level4FootSetp2", "UltraSoundButton", "DummyUltraCamera",
                        "DummyUltraMachineCamera", "DummyLayingMother", "UltraBedMother", "DummyOuterMoherMachine",
                        "TestReportHand", "AfterUltraHospitalDummyMom", "DoctorTalkButton"})
    m.obj(f).set_active(false);
  m.frame();
  press_in(m, "Level4TriggerPoint1", "UltraSound", 2);
  // This child of the mother is hidden for the scan and must be back once the next zone lights.
  EXPECT_FALSE(m.mother->child_at(1).active_self());
  EXPECT_TRUE(m.obj("DummyLayingMother").active_self());
  EXPECT_TRUE(m.obj("UltraSoundButton").active_self());
  EXPECT_FALSE(P::UltraSound);

  m.ph->run_now("UltraMachineFunction");
  EXPECT_TRUE(m.obj("CutSceneUltraMachine").get_component<eng::Animator>()->enabled());
  EXPECT_TRUE(m.obj("UltraBedMother").active_self());
  EXPECT_FALSE(m.obj("UltraSoundButton").active_self());
  // A long wait rules out a timer started by the scan's beginning; the six seconds run from the
  // end operation below.
  m.seconds(30);
  EXPECT_FALSE(m.obj("Level4TriggerPoint2").active_self()) << "nothing moves on until the scan ends";

  m.ph->run_now("UltraMachineFunctionOut");
  EXPECT_TRUE(m.obj("DummyOuterMoherMachine").active_self());
  m.seconds(5.95);
  EXPECT_FALSE(m.obj("Level4TriggerPoint2").active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.obj("Level4TriggerPoint2").active_self());
  EXPECT_TRUE(m.obj("Level4FootSetp2").active_self());
  EXPECT_TRUE(m.mother->child_at(1).active_self());
  EXPECT_TRUE(m.obj("TestReportHand").active_self());
  // The animator's flag and the report in her hand go on together here and off together at the
  // doctor's zone.
  EXPECT_TRUE(m.mother->get_component<eng::Animator>()->get_bool("Report"));
  EXPECT_FALSE(m.kinematic(*m.mother));

  // The tag is the one level 2 uses for its doctor, but the outcome depends on the level: another
  // dummy and talk button, and a player camera that stays on.
  press_in(m, "Level4TriggerPoint2", "DoctorMetting", 2);
  EXPECT_TRUE(m.obj("AfterUltraHospitalDummyMom").active_self());
  EXPECT_TRUE(m.obj("DoctorTalkButton").active_self());
  EXPECT_FALSE(m.obj("TestReportHand").active_self());
  EXPECT_FALSE(m.mother->get_component<eng::Animator>()->get_bool("Report"));
  EXPECT_TRUE(m.obj("PlayerCamera").active_self()) << "the on-foot camera stays";
  EXPECT_EQ(m.text_note->text(), "Hello Doctor!");
}

// Joins the chain at zone 3, the pharmacy, and follows it through two dialogues with the drive
// home between them. Control passes from the mother to the car and back, and the kinematic flags
// show which of them is held.
TEST(MissionHospital, LevelFourDrivesHomeLeavesTheCarHeldAndPhonesTheHusband) {
  MissionWorld m(4);
  // The phone call sets this parameter and the test reads it back at the end, so it has to exist
  // on her animator first.
  m.mother->get_component<eng::Animator>()->declare_param("Phone");
  for (const char* f : {"Level5TriggerPoint4", "Level5TriggerPoint5", "Level5TriggerPoint6", "Level5FootSetp3",
                        "Level5FootSetp4", "PharmacyTalkButton", "HusbandTalkButton", "MadicineBox", "PhoneHand",
                        "PhoneCamaera", "PhoneHusband", "HusbandCamera", "MotherCameraView"})
    m.obj(f).set_active(false);
  m.frame();
  eng::GameObject& car = m.obj("PlayerCar");

  press_in(m, "Level5TriggerPoint3", "Pharmacy", 2);
  expect_at(*m.mother, {63.77f, 0.216f, -42.97f}, -180);
  EXPECT_TRUE(m.kinematic(*m.mother)) << "held until the dialogue ends";
  EXPECT_EQ(m.text_note->text(), "Mother:Hello!");
  // Eight lines and the closing press.
  for (int i = 0; i < 9; ++i) m.ph->run_now("DiscussWithPetShoper");
  EXPECT_TRUE(m.obj("MadicineBox").active_self());
  EXPECT_TRUE(m.obj("Level5TriggerPoint4").active_self());
  // The same flag that goes with the report in level 3 is set here along with the medicine box.
  EXPECT_TRUE(m.mother->get_component<eng::Animator>()->get_bool("Report"));

  press_in(m, "Level5TriggerPoint4", "AfterPharmacyCar", 2);
  // The hand-over to the car: part of the mother is hidden, the driving canvas comes on, and the
  // car is both enabled and released.
  EXPECT_FALSE(m.mother->child_at(1).active_self());
  EXPECT_TRUE(m.obj("RccCanvas").active_self());
  EXPECT_TRUE(m.obj("Level5TriggerPoint5").active_self());
  EXPECT_TRUE(car.get_component<eng::CarController>()->enabled());
  EXPECT_FALSE(m.kinematic(car));

  // The home zone takes the action button in the car; the car is held meanwhile.
  m.enter_by_car(m.zone_of("Level5TriggerPoint5", "PharmacyHomeReach"));
  ASSERT_TRUE(m.action_button->active_self());
  m.ph->TakeAction();
  // Checked before any time passes: the press itself holds the car, not the task method two
  // seconds later.
  EXPECT_TRUE(m.kinematic(car));
  m.seconds(2.05);
  EXPECT_EQ(m.text_note->text(), "Reach the Home!");
  expect_at(*m.mother, {-88.08f, 0.216f, 208.72f}, -180);
  EXPECT_TRUE(m.kinematic(car)) << "the car stays where it stopped";
  EXPECT_FALSE(car.get_component<eng::CarController>()->enabled());
  EXPECT_TRUE(m.obj("Level5TriggerPoint6").active_self());
  m.seconds(4);
  EXPECT_FALSE(m.text_panel->active_self());

  press_in(m, "Level5TriggerPoint6", "PhoneCall", 2);
  EXPECT_FALSE(m.obj("MadicineBox").active_self()) << "the medicine is on the table";
  EXPECT_TRUE(m.obj("PhoneCamaera").active_self());
  EXPECT_TRUE(m.obj("HusbandTalkButton").active_self());
  EXPECT_TRUE(m.ticks[2]->active_self());
  EXPECT_TRUE(m.mother->get_component<eng::Animator>()->get_bool("Phone"));
  for (int i = 0; i < 9; ++i) m.ph->run_now("DiscussWithHusBand");
  EXPECT_FALSE(m.obj("HusbandTalkButton").active_self());
  EXPECT_TRUE(m.obj("PhoneCamaera").active_self()) << "the phone cameras stay on";
  // Just past the three-second delay; that the panel stays dark until then is checked in level 2.
  m.seconds(3.05);
  EXPECT_TRUE(m.complete_panel->active_self());
}

// A press that fails partway must still be counted, or the dialogue would stay on the same press
// for good.
TEST(MissionHospital, AMissingViewpointStopsThatPressOnlyAndTheGameGoesOn) {
  MissionWorld m(2);
  m.frame();
  // With the list empty, the press finds no viewpoint to put the camera on.
  m.ph->CameraViewNurse.items().clear();
  // Through a delayed call, as the engine runs an operation: the fault is caught there.
  const size_t from = m.mark();
  m.ph->invoke("DiscussWithNurse", 0);
  m.frame();
  // The count has reached 1 although the press failed, so it goes up before the viewpoint is
  // needed.
  EXPECT_EQ(m.ph->N, 1);
  bool logged = false;
  // Compares the beginning alone, so the wording of the fault after the operation's name is free
  // to change.
  for (const std::string& l : m.lines(from)) logged = logged || l.starts_with("error DiscussWithNurse");
  EXPECT_TRUE(logged);
  // The list is still empty, so this shows the count moving on even without the viewpoints being
  // restored.
  m.ph->invoke("DiscussWithNurse", 0);
  m.frame();
  EXPECT_EQ(m.ph->N, 2) << "the next press goes on";
}
