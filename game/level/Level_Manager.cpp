/*
 * Stages the career level whose index is stored in the preference "Levels", and shows how it ends.
 * At start it turns on that level's cut scene, then its objects, and puts the mother at the
 * level's start pose. Other scripts reach it through the static instance to write the text note
 * and to end the level. The index is read from the preferences again at each use, so the per-level
 * lists need an entry at that index.
 */
#include "game/level/Level_Manager.hpp"

#include <fmt/format.h>

#include "engine/base/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/AdManager.hpp"
#include "game/level/Dialough.hpp"

eng::WorldStatic<eng::Ref<Level_Manager>> Level_Manager::instance;

namespace {

eng::Text& label_on(eng::GameObject& o) {
  auto* t = o.get_component<eng::Text>();
  if (!t) eng::fault(fmt::format("{} has no text label", o.path()));
  return *t;
}

// The visible note is the parent panel, so showing and hiding act on the parent while the text
// goes to the child label.
eng::GameObject& text_note_panel(eng::GameObject& note) {
  eng::GameObject* panel = note.parent();
  if (!panel) eng::fault(fmt::format("the text note {} has no parent panel", note.path()));
  return *panel;
}

}  // namespace

void enable_gameplay_camera(eng::GameObject& camera_root) {
  if (auto* cam = camera_root.get_component_in_children<eng::Camera>()) {
    // Sets only the component's flag; an inactive object is not turned on here.
    cam->enabled = true;
    return;
  }
  // Without a camera the hand-over still gives the player the mother and the controls.
  eng::log_fault(fmt::format("no camera on {} or its active children to switch on", camera_root.path()));
}

void request_interstitial() {
  if (AdManager::instance) {
    AdManager::instance->ShowInterstitial();
    return;
  }
  eng::log_fault("no ad manager in reach: interstitial not requested");
}

void Level_Manager::on_start() {
  instance = this;
  const int L = eng::prefs::get_int("Levels");
  eng::log_info(fmt::format("a ={}", L));
  CutScene[L]->set_active(true);
  StartGame();
}

void Level_Manager::StartGame() {
  // StartGame is also registered as an operation, so it reads the index itself instead of relying
  // on on_start.
  const int L = eng::prefs::get_int("Levels");
  Levels[L]->set_active(true);
  const eng::Transform& start = StartPosition[L]->transform();
  Mother->transform().set_position(start.position());
  Mother->transform().set_rotation(start.rotation());
}

void Level_Manager::InstructionOk() {
  const int L = eng::prefs::get_int("Levels");
  // The text is looked up at the call, so an instruction that a ChainLink wrote into DiaLoughText
  // beforehand is the one typed.
  Instruction->ShowDlgBar(DiaLoughText[L]);
}

void Level_Manager::CutSceneOff() {
  // Covers the whole list, so it needs no level index.
  for (auto& c : CutScene) c->set_active(false);
}

void Level_Manager::Fail() {
  FailPenal->set_active(true);
  request_interstitial();
}

void Level_Manager::Complete() {
  request_interstitial();
  // TimeController checks whether its level manager's CompletePenal is active and stops counting
  // down once it is.
  CompletePenal->set_active(true);
  // The reward is added on each call: 500 stored coins become 750.
  eng::prefs::set_int("Coins", eng::prefs::get_int("Coins") + 250);
  eng::prefs::set_int("Unlock", eng::prefs::get_int("Levels") + 1);
}

void Level_Manager::ShowTextNote(std::string text) {
  text_note_panel(*TextNote).set_active(true);
  label_on(*TextNote).set_text(std::move(text));
}

// Leaves the panel as it is, so text set while the panel is hidden shows only once ShowTextNote
// turns it on.
void Level_Manager::SetTextNote(std::string text) { label_on(*TextNote).set_text(std::move(text)); }

void Level_Manager::HideTextNote() { text_note_panel(*TextNote).set_active(false); }

ENG_SCRIPT(Level_Manager) {
  s.field("Levels", &Level_Manager::Levels);
  s.field("CutScene", &Level_Manager::CutScene);
  s.field("StartPosition", &Level_Manager::StartPosition);
  s.field("DiaLoughText", &Level_Manager::DiaLoughText);
  s.field("Mother", &Level_Manager::Mother);
  s.field("CompletePenal", &Level_Manager::CompletePenal);
  s.field("FailPenal", &Level_Manager::FailPenal);
  s.field("Instruction", &Level_Manager::Instruction);
  s.field("TextNote", &Level_Manager::TextNote);
  s.field("FirstCamera", &Level_Manager::FirstCamera);
  s.op("StartGame", &Level_Manager::StartGame);
  s.op("InstructionOk", &Level_Manager::InstructionOk);
  s.op("CutSceneOff", &Level_Manager::CutSceneOff);
  s.op("Fail", &Level_Manager::Fail);
  s.op("Complete", &Level_Manager::Complete);
  s.op("ShowTextNote", &Level_Manager::ShowTextNote);
  s.op("SetTextNote", &Level_Manager::SetTextNote);
  s.op("HideTextNote", &Level_Manager::HideTextNote);
}
