// The player-paced dialogues: each press of a talk button runs its dialogue once and
// shows the next line in the text note; where the dialogue has viewpoints, the
// dialogue camera MotherCameraView takes the pose of the speaker's viewpoint (entry 0
// the other person, entry 1 the mother). The press after the last line closes the
// dialogue: control goes back to the player and the next zone lights or the level
// completes. The counters (N, B, H) are fields of the script, 0 at the scene start.
//
// A press adds one to the dialogue's counter C; the first press applies line 1, and
// every press from the second on applies lines 2 to min(C, L) in order, so the line
// left on screen is line C: one new line per press. The press after line L applies
// lines 2 to L once more and then closes the dialogue, and the closing hides the talk
// button, so no press follows. Every press, the closing one too, plays the HUD's
// click sound.
#include <algorithm>
#include <limits>
#include <span>

#include "game/level/Game_Play.hpp"
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

constexpr int kMother = 1;   // viewpoint entry of the mother's lines
constexpr int kOther = 0;    // viewpoint entry of the nurse's, doctor's, pharmacist's
constexpr int kNoView = -1;  // a text-only dialogue (the phone)

struct Line {
  int view;
  const char* text;
};

struct Dialogue {
  int P::*counter;
  P::ObjList P::*views;  // nullptr: text only
  std::span<const Line> lines;
  void (*close)(P&);
};

void apply(P& p, const Dialogue& d, const Line& l) {
  P::text_note_set(l.text);
  if (!d.views || l.view == kNoView) return;
  eng::GameObject& view = *(p.*d.views)[l.view];
  p.MotherCameraView->transform().set_position_and_rotation(view.transform().position(), view.transform().rotation());
}

void press(P& p, const Dialogue& d) {
  int& c = p.*d.counter;
  const int old = c;
  if (c < std::numeric_limits<int>::max()) ++c;
  const int count = static_cast<int>(d.lines.size());
  if (old == 0) apply(p, d, d.lines[0]);
  for (int line = 2; line <= std::min(c, count); ++line) apply(p, d, d.lines[static_cast<size_t>(line - 1)]);
  if (c >= count + 1) d.close(p);
  Game_Play::Game->buttonClicked();
}

// Back on foot after a dialogue at a desk or a counter.
void back_on_foot(P& p) {
  p.MotherCameraView->set_active(false);
  p.PlayerCamera->set_active(true);
  p.PlayerControl->set_active(true);
  p.release();
}

// ---------------------------------------------------------------------------
// Level index 2: the reception nurse, then the doctor.

const Line kNurse[] = {
    {kOther, "Nurse: what may i help you mam!"},
    {kMother, "Mother: i have an appoinment of 11 pm kindly process it "},
    {kOther, " Nurse: Okay take the reciept and go to the Doctor"},
    {kMother, " Mother: Thanks you So much"},
    {kOther, "Nurse:Welcome Mam! its my duty"},
    {kMother, "Mother: Okay i have a nice day"},
};

void close_nurse(P& p) {
  P::text_note_set("Reach the Doctor");
  back_on_foot(p);
  p.Level3FootSetp4->set_active(true);
  p.Level3TriggerPoint5->set_active(true);
  p.NurseTalkButton->set_active(false);
  P::tick_box(1);
}

const Line kDoctor[] = {
    {kOther, "Doctor: How can i help you mam!"},
    {kMother, "Mother: Actully! i am feeling nausea and a bit dizzy in the morning"},
    {kOther, " Doctor: Okay i am writting some test go to the CT Scane Department"},
    {kMother, " Mother: Okay! Sir Thanks for you "},
    {kOther, "Doctor: Ok mam, i wrote a some medience for recovery and feel better after he take the mediciene"},
    {kMother, "Mother: Thanks Doctor nice to meet you"},
};

// The last line stays in the text note under the completion panel.
void close_doctor(P& p) {
  back_on_foot(p);
  p.HospitalDummyMom->set_active(false);
  p.MotherBodyTransform->set_active(true);
  p.TalkButtonDoctor->set_active(false);
  p.invoke("Complete", 3);
}

// ---------------------------------------------------------------------------
// Level index 3: the doctor reads the scan report.

const Line kReport[] = {
    {kOther, "Doctor: So let me check the report!"},
    {kMother, "Mother: nice! I hope everything is right"},
    {kOther, " Doctor: oh i see a good news "},
    {kMother, " Mother: what is the good news for me?"},
    {kOther, "Doctor: You are having a baby!please buy these medicines"},
    {kMother, "Mother: Thanks Doctor nice to meet you"},
};

void close_report(P& p) {
  back_on_foot(p);
  p.AfterUltraHospitalDummyMom->set_active(false);
  p.MotherBodyTransform->set_active(true);
  p.DoctorTalkButton->set_active(false);
  p.invoke("Complete", 3);
}

// ---------------------------------------------------------------------------
// Level index 4: the pharmacist, then the husband on the phone.

const Line kPharmacist[] = {
    {kOther, "ShopKipper: Am Fine! Mam."},
    {kMother, "Mother: OK! I Want to buy Some Medicines!"},
    {kOther, " ShopKipper: Sure,Mam please Show me the reciept"},
    {kMother, " Mother:Okay"},
    {kOther, "ShopKipper: Okay!Please Wait"},
    {kMother, "Mother:Nice Tell me Total Amount "},
    {kOther, "ShopKipper: Mam Only 200$"},
    {kMother, "Mother: Thanks You so much"},
};

void close_pharmacist(P& p) {
  P::text_note_set("Oh So nice Hurry Up,Reach the Car");
  back_on_foot(p);
  p.Level5FootSetp3->set_active(true);
  p.Level5TriggerPoint4->set_active(true);
  p.PharmacyTalkButton->set_active(false);
  p.MadicineBox->set_active(true);
  p.mother_flag("Report", true);  // she carries the box
  P::tick_box(1);
  p.invoke("ADPenal", 3);
}

const Line kHusband[] = {
    {kNoView, "Husband: Am Fine!."},
    {kNoView, "Mother: OK! I have a good news for you"},
    {kNoView, " Husband: Amazing what is the good news hurry up tell him "},
    {kNoView, " Mother: I am having expect a baby in comming Month "},
    {kNoView, "Husband: Waho! i am coming Home "},
    {kNoView, "Mother:Okay am waiting for you and pick up the child from the school"},
    {kNoView, "Husband: Sure"},
    {kNoView, "Mother: Thanks!"},
};

// The phone cameras of the call stay on under the completion panel.
void close_husband(P& p) {
  p.release();
  p.PharmacyTalkButton->set_active(false);
  p.HusbandTalkButton->set_active(false);
  p.invoke("Complete", 3);
}

const Dialogue kNurseTalk{&P::N, &P::CameraViewNurse, kNurse, close_nurse};
const Dialogue kDoctorTalk{&P::B, &P::CameraViewHospital, kDoctor, close_doctor};
const Dialogue kReportTalk{&P::B, &P::CameraViewHospital, kReport, close_report};
const Dialogue kPharmacistTalk{&P::B, &P::PharmacyCameraPosition, kPharmacist, close_pharmacist};
const Dialogue kHusbandTalk{&P::H, nullptr, kHusband, close_husband};

void DiscussWithNurse(P& p) { press(p, kNurseTalk); }
void DiscussWithDoctor(P& p) { press(p, kDoctorTalk); }
void AfterUltraSoundDiscussDoctor(P& p) { press(p, kReportTalk); }
void DiscussWithPetShoper(P& p) { press(p, kPharmacistTalk); }
void DiscussWithHusBand(P& p) { press(p, kHusbandTalk); }

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("DiscussWithNurse", &DiscussWithNurse);
  s.op("DiscussWithDoctor", &DiscussWithDoctor);
  s.op("AfterUltraSoundDiscussDoctor", &AfterUltraSoundDiscussDoctor);
  s.op("DiscussWithPetShoper", &DiscussWithPetShoper);
  s.op("DiscussWithHusBand", &DiscussWithHusBand);
}
