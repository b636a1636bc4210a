#pragma once
// A gameplay world built in code for the mission script: the player rig with its
// bodies and outfits, one object per scene field of PlayerHandler (named after the
// field, at the root), the HUD and the level manager on an inactive object (they
// are called, never started), and the trace of what the mission does written as
// short lines ("on /FadeImage", "invoke WashRoom 2", "hold /Player/Mother").
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/base/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/trace/trace.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/level/Game_Play.hpp"
#include "game/level/Level_Manager.hpp"
#include "game/mission/PlayerHandler.hpp"
#include "game/mission/PlayerRig.hpp"
#include "tests/support/trace_capture.hpp"

namespace mission_test {

// A rigid body without gravity. Its settings must be made before it is attached: the
// physics world takes them when the body joins it.
inline std::unique_ptr<eng::RigidBody> floating_body() {
  auto rb = std::make_unique<eng::RigidBody>();
  rb->use_gravity = false;
  return rb;
}

template <class T>
T& add_script(eng::GameObject& o) {
  const eng::ScriptClass* cls = eng::ScriptRegistry::instance().find(T::kTypeName);
  EXPECT_NE(cls, nullptr) << T::kTypeName;
  auto b = cls->create();
  T& ref = static_cast<T&>(*b);
  o.attach(std::move(b));
  return ref;
}

using TraceCapture = test_support::TraceCapture;

// One short line per event that a task step makes; events of no interest to the
// mission (prefs, values, triggers, input) give none.
inline std::string short_line(const nlohmann::json& e) {
  const std::string kind = e["e"];
  auto obj = [&] { return e.value("obj", std::string()); };
  auto v3 = [](const nlohmann::json& a) {
    char b[96];
    std::snprintf(b, sizeof b, "%.2f,%.2f,%.2f", a[0].get<double>(), a[1].get<double>(), a[2].get<double>());
    return std::string(b);
  };
  if (kind == "active") return (e["v"].get<bool>() ? "on " : "off ") + obj();
  if (kind == "invoke") {
    char b[32];
    std::snprintf(b, sizeof b, "%g", e["delay"].get<double>());
    return "invoke " + e["method"].get<std::string>() + " " + b;
  }
  if (kind == "call") return (e.value("missing", false) ? "missing " : "call ") + e["method"].get<std::string>();
  if (kind == "anim") {
    if (e.contains("param"))
      return "anim " + obj() + " " + e["param"].get<std::string>() + "=" + (e["v"].get<bool>() ? "true" : "false");
    if (e.contains("play")) return "play " + obj() + " " + e["play"].get<std::string>();
    if (e.contains("avatar")) return "avatar " + obj() + " " + e["avatar"].get<std::string>();
    return "anim " + obj();
  }
  if (kind == "move") {
    std::string s = "move " + obj();
    if (e.contains("pos")) s += " pos=" + v3(e["pos"]);
    // A turn reads as the way the object then faces: Euler angles have more than one
    // spelling of the same rotation.
    if (e.contains("rot")) {
      const glm::vec3 fwd =
          eng::quat_from_euler({e["rot"][0].get<float>(), e["rot"][1].get<float>(), e["rot"][2].get<float>()}) *
          glm::vec3(0, 0, 1);
      s += " facing=" +
           v3(nlohmann::json::array({std::abs(fwd.x) < 5e-3f ? 0.0f : fwd.x, std::abs(fwd.y) < 5e-3f ? 0.0f : fwd.y,
                                     std::abs(fwd.z) < 5e-3f ? 0.0f : fwd.z}));
    }
    return s;
  }
  if (kind == "body") return (e["kinematic"].get<bool>() ? "hold " : "release ") + obj();
  // The text note's lines read "text ..."; other labels name themselves.
  if (kind == "text") {
    if (obj() == "/TextNotePanel/TextNote" || obj() == "/Canvas/TextNotePanel/TextNote")
      return "text " + e["v"].get<std::string>();
    return "label " + obj() + " " + e["v"].get<std::string>();
  }
  if (kind == "audio") return "sound " + e["op"].get<std::string>() + " " + obj();
  if (kind == "log") {
    // The engine's warning when a delayed call names an operation that is not
    // registered (yet): the call itself is still read as its "invoke" line.
    if (e["msg"].get<std::string>().find(": a delayed call of ") != std::string::npos) return "";
    return "log " + e["msg"].get<std::string>();
  }
  if (kind == "destroy") return "destroy " + obj();
  if (kind == "car") {
    if (e.contains("controller")) return "car " + obj() + " controller=" + (e["controller"].get<bool>() ? "on" : "off");
    if (e.contains("camera_target")) return "car " + obj() + " camera_target=" + e["camera_target"].get<std::string>();
    return "car " + obj();
  }
  if (kind == "error") return "error " + e["method"].get<std::string>() + ": " + e["msg"].get<std::string>();
  return "";
}

class MissionWorld {
 public:
  eng::World w;
  TraceCapture cap;
  eng::GameObject* player = nullptr;
  eng::GameObject* mother = nullptr;
  PlayerHandler* ph = nullptr;
  Game_Play* hud = nullptr;
  Level_Manager* lm = nullptr;
  eng::GameObject* action_button = nullptr;
  eng::GameObject* text_panel = nullptr;
  eng::Text* text_note = nullptr;
  eng::GameObject* complete_panel = nullptr;
  eng::GameObject* ad_timer = nullptr;
  std::vector<eng::GameObject*> ticks;

  // Builds the world; the mission starts with the first frame(), for level index L.
  // A fresh run puts the task flags back to their values at app start.
  explicit MissionWorld(int level = 0, bool fresh_run = true) {
    eng::set_log_to_stderr(false);
    if (fresh_run) PlayerHandler::ResetStaticsForTests();
    eng::prefs::set_int("Levels", level);
    build_hud();
    build_player();
    bind_remaining_fields();
    obj("RccCamera").add_component<eng::ChaseCamera>();
    hide_shown_later();
    w.set_trace(&cap.writer);
  }
  ~MissionWorld() {
    w.set_trace(nullptr);
    Game_Play::Game = nullptr;
    Level_Manager::instance = nullptr;
  }

  // Frame 0 runs without advancing the clock; every later frame is 1/60 s.
  void frame() {
    if (started_) w.begin_frame(1.0 / 60);
    started_ = true;
    w.run_frame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }

  eng::GameObject& obj(const std::string& field) {
    auto it = by_field_.find(field);
    if (it == by_field_.end()) ADD_FAILURE() << "no fixture object for " << field;
    return *it->second;
  }

  // The short lines of the trace from event `from` on (see mark()).
  std::vector<std::string> lines(size_t from = 0) {
    std::vector<std::string> out;
    auto all = cap.all();
    for (size_t i = from; i < all.size(); ++i)
      if (auto s = short_line(all[i]); !s.empty()) out.push_back(s);
    return out;
  }
  size_t mark() { return cap.all().size(); }
  // The texts the text note showed, in order.
  std::vector<std::string> texts(size_t from = 0) {
    std::vector<std::string> out;
    auto all = cap.all();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i]["e"] == "text" && all[i]["obj"] == "/TextNotePanel/TextNote") out.push_back(all[i]["v"]);
    return out;
  }

  // A trigger zone with a tag, entered or left by the walking character; the event
  // goes through the engine and the rig's relay, as physics would deliver it.
  eng::Collider& zone(const std::string& tag) {
    eng::GameObject& z = w.create_object("Zone" + std::to_string(++zones_));
    z.set_tag(tag);
    // Far from the character, so that physics itself never reports a touch.
    z.transform().set_world_pose_quiet({1000.0f + 10.0f * static_cast<float>(zones_), 0, 0}, {1, 0, 0, 0});
    auto c = std::make_unique<eng::Collider>();
    c->trigger = true;  // before attaching: the physics world takes it then
    eng::Collider& ref = *c;
    z.attach(std::move(c));
    return ref;
  }
  void enter(eng::Collider& z) { w.deliver_trigger(*mother->get_component<eng::CharacterBody>(), z, true); }
  void exit(eng::Collider& z) { w.deliver_trigger(*mother->get_component<eng::CharacterBody>(), z, false); }

  // The object of a zone field made a trigger zone with that tag, far from the rigs.
  eng::Collider& zone_of(const std::string& field, const std::string& tag) {
    eng::GameObject& z = obj(field);
    z.set_tag(tag);
    if (auto* c = z.get_component<eng::Collider>()) return *c;
    z.transform().set_world_pose_quiet({1000.0f + 10.0f * static_cast<float>(++zones_), 0, 0}, {1, 0, 0, 0});
    auto c = std::make_unique<eng::Collider>();
    c->trigger = true;
    eng::Collider& ref = *c;
    z.attach(std::move(c));
    return ref;
  }
  // The zone entered by the car, through its own relay, as driving into it would.
  void enter_by_car(eng::Collider& z) {
    eng::GameObject& car = obj("PlayerCar");
    if (!car.get_component<eng::Collider>()) {
      car.transform().set_world_pose_quiet({-1000, 0, 0}, {1, 0, 0, 0});
      car.attach(std::make_unique<eng::Collider>());
      add_script<PlayerTriggerRelay>(car);
    }
    w.deliver_trigger(*car.get_component<eng::Collider>(), z, true);
  }

  bool kinematic(eng::GameObject& o) { return o.get_component<eng::RigidBody>()->is_kinematic(); }

 private:
  eng::GameObject& make(const std::string& name, eng::GameObject* parent = nullptr) {
    return w.create_object(name, parent);
  }

  void build_hud() {
    eng::GameObject& managers = make("Managers");
    managers.set_active(false);  // called by the tests, never started
    hud = &add_script<Game_Play>(managers);
    lm = &add_script<Level_Manager>(managers);
    action_button = &make("ActionPerformButton");
    hud->ActionPerformButton = action_button;
    for (int i = 0; i < 3; ++i) {
      ticks.push_back(&make("Tick" + std::to_string(i)));
      ticks.back()->set_active(false);
      hud->TickBox.items().emplace_back(ticks.back());
    }
    ad_timer = &make("AdTimerPenal");
    ad_timer->set_active(false);
    hud->AdTimerPenal = ad_timer;
    text_panel = &make("TextNotePanel");
    text_panel->set_active(false);
    eng::GameObject& note = make("TextNote", text_panel);
    text_note = &note.add_component<eng::Text>();
    lm->TextNote = &note;
    complete_panel = &make("CompletePenal");
    complete_panel->set_active(false);
    lm->CompletePenal = complete_panel;
    Game_Play::Game = hud;
    Level_Manager::instance = lm;
  }

  void build_player() {
    player = &make("Player");
    ph = &add_script<PlayerHandler>(*player);
    mother = &make("Mother", player);
    mother->set_tag("Player");
    mother->add_component<eng::CharacterBody>();
    mother->attach(floating_body());
    auto& an = mother->add_component<eng::Animator>();
    for (const char* p : {"Bursh", "WakeUpInstruction", "WashDish", "PickDish", "PlaceFoodServe", "Report",
                          "ShopingCart", "TakeMedicine", "Phone", "Vacume"})
      an.declare_param(p);
    an.declare_state("Idle");
    add_script<PlayerTriggerRelay>(*mother);
    ph->Mother = mother;
    make("Hands", mother);
    eng::GameObject& body = make("MotherBody", mother);
    for (int i = 0; i < 11; ++i) make("Outfit" + std::to_string(i), &body).set_active(i == 3);
    make("Grip", mother);
    eng::GameObject& husband = make("HusbandBody", mother);
    husband.set_active(false);
    eng::GameObject& boy = make("BoyBody", mother);
    boy.set_active(false);
    make("Extras", mother);
    eng::GameObject& girl = make("GirlBody", mother);
    girl.set_active(false);
    // Clothes variants: the even ones are worn before a change, the odd ones after.
    for (int i = 0; i < 4; ++i) {
      make("Clothes" + std::to_string(i), &boy).set_active(i % 2 == 0);
      make("Clothes" + std::to_string(i), &girl).set_active(i % 2 == 0);
    }
    ph->MotherBodyTransform = &body;
    ph->HusbandBodyTransform = &husband;
    ph->BoyBodyTransform = &boy;
    ph->GirlBodyTransform = &girl;
    by_field_["Mother"] = mother;
    by_field_["MotherBodyTransform"] = &body;
    by_field_["HusbandBodyTransform"] = &husband;
    by_field_["BoyBodyTransform"] = &boy;
    by_field_["GirlBodyTransform"] = &girl;

    eng::GameObject& car = make("PlayerCar", player);
    car.attach(floating_body());
    car.add_component<eng::CarController>();
    ph->PlayerCar = &car;
    by_field_["PlayerCar"] = &car;
  }

  // Every other scene field gets an object of its own, named after it, carrying the
  // component the field wants; list fields get two entries.
  void bind_remaining_fields() {
    const eng::ScriptClass* cls = ph->script_class();
    for (const eng::FieldInfo& f : cls->fields) {
      if (!f.references()) continue;
      std::vector<eng::ObjectId> now;
      f.ids(*ph, now);
      bool set = false;
      for (auto id : now) set = set || id.valid();
      if (set) continue;
      eng::FieldValue v;
      const int count = f.is_list() ? 2 : 1;
      for (int i = 0; i < count; ++i) {
        const std::string name = f.is_list() ? f.name + std::to_string(i) : f.name;
        eng::GameObject& o = make(name);
        if (f.kind == eng::FieldKind::Component || f.kind == eng::FieldKind::ComponentList) add_component(o, f);
        v.ids.push_back(o.id());
        if (i == 0) by_field_[f.name] = &o;
      }
      f.set(*ph, v);
    }
  }

  void add_component(eng::GameObject& o, const eng::FieldInfo& f) {
    if (f.component == "Slider") {
      o.add_component<eng::Slider>().init(0, 1, 0, false);
    } else if (f.component == "AudioSource") {
      o.add_component<eng::AudioSource>().set_clip("Ding");
    } else if (f.component == "Animator") {
      auto& an = o.add_component<eng::Animator>();
      an.declare_state("Sleeping");
      an.declare_state("Getting Up");
      for (const char* p : {"First", "Second", "Third"}) an.declare_param(p);
    } else if (f.component == "Text") {
      o.add_component<eng::Text>();
    } else if (f.component == "Image") {
      o.add_component<eng::Image>().set_fill_amount_quiet(0);
    } else {
      ADD_FAILURE() << "no fixture component for " << f.name << " (" << f.component << ")";
    }
  }

  // Objects the scene content keeps hidden until a task step shows them. Zones and
  // markers stay on, so that the steps that switch them off show in the trace.
  void hide_shown_later() {
    for (const char* f :
         {"FadeImage", "ChildRoomCamera", "WashRoomCamera", "KitchenCamera", "BurshButton", "BakingButton",
          "BackingAssest", "ProgressBar", "FillBar1", "PlayerBursh", "PlayerHandTray", "DummyTableTray",
          "ExcersiceButton2", "Dumple", "MotherPickHand", "ChildPlayerHand", "RccCanvas", "RccCamera"})
      obj(f).set_active(false);
  }

  std::map<std::string, eng::GameObject*> by_field_;
  int zones_ = 0;
  bool started_ = false;
};

}  // namespace mission_test
