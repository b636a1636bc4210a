// `expecting autoplay`: the built-in player. It looks at what a person would see
// (which panels and buttons are showing, which zone is lit) and answers with the
// input script's own verbs (click, down/up, walk, drive), so it plays through exactly the
// input paths a script or a person uses, never by calling task methods.
#include "app/autoplay.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/common.hpp"
#include "app/frame_driver.hpp"
#include "app/harness.hpp"
#include "engine/physics/components.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/sdk/ads.hpp"
#include "engine/sdk/services.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace app {

using namespace eng;

namespace {

bool trigger_zone(const GameObject& o) {
  if (!o.active_in_hierarchy()) return false;  // most zones are off: the cheap test first
  auto* c = o.get_component<Collider>();
  return c && c->trigger;
}

constexpr const char* kAdScreen = "/AdManager/Canvas/Ads/FullScreen";

class Bot {
 public:
  Bot(World& w, const AutoplayOptions& o) : w_(w), o_(o), level_(o.career ? 0 : o.level) {}

  // The next line to play, or empty to let a few frames pass.
  std::string next() {
    // A full-screen ad covers everything: close it as a player would, a rewarded video
    // once its countdown is over (so the reward is earned).
    if (showing(w_, kAdScreen)) {
      const eng::sdk::FullScreenAd* ad = eng::sdk::ads().full_screen();
      if (ad && ad->seconds_left > 0) {
        where_ = "watching a rewarded video";
        return {};
      }
      where_ = "closing a test ad";
      return std::string("click ") + kAdScreen + "/CloseButton";
    }
    // Nothing can be touched behind a loading panel: wait for the scene to change.
    if (showing(w_, "LoadingManager.LoadingPanel")) {
      where_ = "waiting for the loading panel";
      return {};
    }
    const std::string& scene = w_.active_scene();
    if (scene == "FreeDrive") return course();
    if (scene == "Menu" && back_to_menu_) {
      done_ = true;
      return {};
    }
    if (scene == "Menu") return menu();
    if (scene == "Gameplay") return gameplay();
    return {};
  }

  bool done() const { return done_; }
  bool stuck() const { return stuck_; }

  // What the bot reads off the scripts' fields ("Script.Field" targets, the zone fields)
  // stays right while no reference is written and no script comes or goes; the bot looks
  // at the screen many times between such changes, so it keeps what it read till then.
  void forget_fields_if_stale() {
    if (writes_seen_ == RefWrites::count() && scripts_seen_ == w_.scripts_epoch()) return;
    writes_seen_ = RefWrites::count();
    scripts_seen_ = w_.scripts_epoch();
    targets_.clear();
    zone_fields_.clear();
  }
  const std::string& where() const { return where_; }
  int level() const { return level_; }

 private:
  bool showing(World& w, const std::string& target) {
    GameObject* o = nullptr;
    if (target[0] == '@' || target[0] == '/') {
      std::string err;  // which buttons are bound and active is looked up afresh
      o = resolve_target(w, target, err);
    } else {
      forget_fields_if_stale();
      auto at = std::find_if(targets_.begin(), targets_.end(), [&](const auto& t) { return t.first == target; });
      if (at == targets_.end()) {
        std::string err;
        GameObject* found = resolve_target(w, target, err);
        at = targets_.emplace(targets_.end(), target, found ? found->id() : ObjectId{});
      }
      o = w.get(at->second);
    }
    return o && o->active_in_hierarchy();
  }

  std::string click_if(const std::string& target) {
    if (!showing(w_, target)) return {};
    where_ = target;
    return "click " + target;
  }

  std::string menu() {
    if (free_drive()) return garage();
    for (const std::string& target :
         {std::string("@Main_Menu.PrivacyAccept"), fmt::format("@Main_Menu.SelelctLevel({})", level_),
          std::string("@Main_Menu.CareerMode"), std::string("@Main_Menu.Play")}) {
      if (auto line = click_if(target); !line.empty()) return line;
    }
    where_ = "the menu, waiting for a panel";
    return {};
  }

  bool free_drive() const { return o_.course >= 0; }

  // The menu in free mode: the garage (step to the vehicle, buy it when it is not
  // owned, select it), then the course.
  std::string garage() {
    if (auto line = click_if("@Main_Menu.PrivacyAccept"); !line.empty()) return line;
    if (auto line = click_if(fmt::format("@LevelSelection.LevelSelect({})", o_.course)); !line.empty()) return line;
    if (showing(w_, "BusSelection._BusSelectionPenal")) {
      if (showing(w_, "BusSelection._notEnoughPanel")) {
        where_ = "the garage: not enough coins for vehicle " + std::to_string(o_.car);
        stuck_ = true;
        return {};
      }
      if (!showing(w_, fmt::format("BusSelection._Bus[{}]", o_.car))) return click_if("@BusSelection.right");
      if (auto line = click_if("@BusSelection.buy"); !line.empty()) return line;
      return click_if("@BusSelection.select");
    }
    for (const char* target : {"@Main_Menu.FreeMode", "@Main_Menu.Play"})
      if (auto line = click_if(target); !line.empty()) return line;
    where_ = "the menu, waiting for a panel";
    return {};
  }

  // The course: drive through the checkpoints in order, then into the finish.
  std::string course() {
    if (showing(w_, "Level_CompleteStunt.complete")) {
      done_ = true;
      return {};
    }
    std::string err;
    GameObject* c = resolve_target(w_, fmt::format("LevelManager.Levels[{}]", o_.course), err);
    if (!c) {
      where_ = "the free-drive scene: " + err;
      return {};
    }
    for (GameObject* child : c->children()) {
      bool checkpoint = child->name().rfind("CheckPoint", 0) == 0;
      if ((checkpoint || child->name() == "Finish") && !child->destroy_pending() && child->active_in_hierarchy()) {
        if (child->path() == last_walk_ && w_.clock().time() - last_walk_time_ < 2) return {};
        last_walk_ = child->path();
        last_walk_time_ = w_.clock().time();
        where_ = "driving to " + child->path();
        return "drive " + child->path();
      }
    }
    where_ = "the course, waiting for the finish";
    return {};
  }

  std::string gameplay() {
    if (showing(w_, "Level_Manager.CompletePenal")) {
      if (!o_.career) {
        done_ = true;
        return {};
      }
      // After the tenth level NEXT goes back to the menu, where the career ends.
      if (level_ >= 9) {
        back_to_menu_ = true;
        return click_if("@Game_Play.NextLevel");
      }
      ++level_;
      return click_if("@Game_Play.NextLevel");
    }
    if (!holding_.empty()) {
      // Keep a hold button down until the task takes it away.
      if (showing(w_, holding_)) return {};
      // The task took the button away under the finger: there is nothing to release.
      // From a finished dance the finger is lifted before the next dance is held, as
      // a person moves it from button to button (the hidden button takes no release).
      const std::string lifted = std::exchange(holding_, {});
      if (lifted.starts_with("Dance.")) {
        where_ = "lifting the finger from " + lifted;
        return "up " + lifted;
      }
    }
    // The talk buttons move a dialogue on one line per tap; the scan button starts the scan.
    for (const char* target :
         {"@Game_Play.SkipOk", "Game_Play.ActionPerformButton", "PlayerHandler.BakingButton",
          "PlayerHandler.NurseTalkButton", "PlayerHandler.TalkButtonDoctor", "PlayerHandler.DoctorTalkButton",
          "PlayerHandler.PharmacyTalkButton", "PlayerHandler.HusbandTalkButton", "PlayerHandler.UltraSoundButton"}) {
      if (auto line = click_if(target); !line.empty()) return line;
    }
    if (auto line = late_level_buttons(); !line.empty()) return line;
    // Hold buttons: the brush, the exercises and the four dances, each until it goes.
    for (const char* target :
         {"PlayerHandler.BurshButton", "PlayerHandler.ExcersiceButton", "PlayerHandler.ExcersiceButton2",
          "Dance.jazzButton", "Dance.flokButton", "Dance.hiphopButton", "Dance.irishButton"}) {
      if (!showing(w_, target)) continue;
      holding_ = target;
      where_ = "holding " + holding_;
      return "down " + holding_;
    }
    if (auto line = vacuum(); !line.empty()) return line;
    // Walk to the lit zone: the first active trigger zone the mission script holds,
    // else one that a link of a second chain lit (the gym's drop-off).
    if (auto* ph = w_.find_script("PlayerHandler"))
      if (auto line = to_zone_of(*ph); !line.empty()) return line;
    for (Behaviour* b : w_.behaviours())
      if (b->type_name() == "ChainLink" && !b->game_object().destroy_pending())
        if (auto line = to_zone_of(*b); !line.empty()) return line;
    where_ = "the level, with no zone lit, no button showing";
    return {};
  }

  // A walk or drive to the first lit trigger zone among the object fields (single or
  // list) of `script`, by the path a person would read off the screen.
  std::string to_zone_of(Behaviour& script) {
    for (const ZoneField& f : zone_fields_of(script)) {
      for (ObjectId id : f.ids) {
        GameObject* o = w_.get(id);
        if (!o || !trigger_zone(*o)) continue;
        std::string target = f.single ? std::string(script.type_name()) + "." + *f.name : o->path();
        if (target == last_walk_ && w_.clock().time() - last_walk_time_ < 3) continue;  // reached; give it time to act
        last_walk_ = target;
        last_walk_time_ = w_.clock().time();
        // In the car (the character hidden, the car the rig): drive there instead,
        // by the same built-in driver as the script's `drive`.
        GameObject* rig = player_rig(w_);
        CarController* car = vehicle::live_car(w_);
        const bool driving = car && rig == &car->game_object();
        where_ = (driving ? "driving to " : "walking to ") + target;
        return (driving ? "drive " : "walk ") + target;
      }
    }
    return {};
  }

  // The object fields (single or list) of a script, in field order, with what they hold.
  struct ZoneField {
    const std::string* name;
    bool single;
    std::vector<ObjectId> ids;
  };
  const std::vector<ZoneField>& zone_fields_of(Behaviour& script) {
    forget_fields_if_stale();
    for (const auto& [who, fields] : zone_fields_)
      if (who == &script) return fields;
    std::vector<ZoneField> fields;
    for (const FieldInfo& f : script.script_class()->fields) {
      if (f.kind != FieldKind::Object && f.kind != FieldKind::ObjectList) continue;
      ZoneField z{&f.name, f.kind == FieldKind::Object, {}};
      f.ids(script, z.ids);
      fields.push_back(std::move(z));
    }
    return zone_fields_.emplace_back(&script, std::move(fields)).second;
  }

  // With the vacuum cleaner in her hands: push it over the nearest piece of rubbish
  // left, until the game has had enough and takes the cleaner away.
  std::string vacuum() {
    if (!showing(w_, "PlayerHandler.PlayerHandVacume")) return {};
    const GameObject* rig = player_rig(w_);
    if (!rig) return {};
    const glm::vec3 at = rig->transform().position();
    GameObject* nearest = nullptr;
    float best = 0;
    std::vector<GameObject*> stack(w_.roots().begin(), w_.roots().end());
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (!o->active_in_hierarchy() || o->destroy_pending()) continue;
      for (GameObject* c : o->children()) stack.push_back(c);
      if (o->tag() != "Wasteted") continue;
      const glm::vec3 d = o->transform().position() - at;
      const float dist = d.x * d.x + d.z * d.z;
      if (!nearest || dist < best) {
        nearest = o;
        best = dist;
      }
    }
    if (!nearest) {
      where_ = "vacuuming, with no rubbish left in sight";
      return {};
    }
    where_ = "vacuuming toward " + nearest->path();
    return "walk " + nearest->path();
  }

  // The talk and picture buttons of the late levels (the nurse's appointment call,
  // the scan picture, the pet shop's talk of level 5's second chain): one press each
  // time one shows.
  std::string late_level_buttons() {
    for (const char* target : {"PlayerHandler.NurseAppoinmentTalkButton", "PlayerHandler.UltraPicChangeButton",
                               "PlayerHandler.TalkPetShopButton"}) {
      if (auto line = click_if(target); !line.empty()) return line;
    }
    return {};
  }

  World& w_;
  const AutoplayOptions& o_;
  int level_;
  bool done_ = false;
  std::string holding_;  // the hold button kept down, or empty
  bool stuck_ = false;
  bool back_to_menu_ = false;  // the career's last NEXT was pressed
  std::string where_ = "booting";
  std::string last_walk_;
  double last_walk_time_ = -100;
  // Read off the fields (see forget_fields_if_stale).
  uint64_t writes_seen_ = 0;
  uint64_t scripts_seen_ = 0;
  std::vector<std::pair<std::string, ObjectId>> targets_;
  std::vector<std::pair<const Behaviour*, std::vector<ZoneField>>> zone_fields_;
};

// The built-in player as an input source: when the script player has run what it
// was given, the bot looks at the screen and hands it the next line. A level that
// takes longer than its bound fails the run, saying where the bot got stuck.
class BotSource : public InputSource {
 public:
  BotSource(World& w, const AutoplayOptions& o) : player_(w, {}, o.fps), bot_(w, o), o_(o), level_seen_(bot_.level()) {}
  Verdict before_frame(World&) override {
    if (player_.idle() && !bot_.done()) {
      std::string text = bot_.next();
      std::string err;
      if (text.empty()) text = "frames 6";
      if (auto line = make_line(text, err)) {
        line->number = ++lines_played_;
        player_.push(*line);
      }
    }
    player_.frame_start();
    if (player_.failed()) {
      error_ = fmt::format("autoplay is stuck at level {}: {} ({})", bot_.level(), player_.error(), bot_.where());
      return Verdict::Fail;
    }
    return Verdict::Go;
  }
  Verdict after_frame(World& w) override {
    if (o_.after_frame) o_.after_frame(w);
    if (bot_.level() != level_seen_ || (o_.career && bot_.done() && !reported_last_)) {
      // The career says how each level went: game seconds and frames since the last.
      if (o_.career)
        fmt::print("level {}: {:.1f} game seconds, {} frames\n", level_seen_, w.clock().time() - level_game_started_,
                   w.clock().frame() - level_frame_started_);
      reported_last_ = bot_.done();
      level_game_started_ = w.clock().time();
      level_frame_started_ = w.clock().frame();
      level_seen_ = bot_.level();
      level_started_ = w.clock().real_time();
    }
    if (bot_.done()) return Verdict::Go;
    if (bot_.stuck()) {
      error_ = fmt::format("autoplay is stuck: {}", bot_.where());
      return Verdict::Fail;
    }
    const double spent = w.clock().real_time() - level_started_;
    if (w.quit_requested() || spent > o_.level_bound_seconds + 60) {
      error_ = fmt::format("autoplay is stuck at level {}: {} after {:.0f} seconds", bot_.level(), bot_.where(), spent);
      return Verdict::Fail;
    }
    return Verdict::Go;
  }
  bool done() const override { return bot_.done(); }
  std::string error() const override { return error_; }

 private:
  ScriptPlayer player_;
  Bot bot_;
  const AutoplayOptions& o_;
  double level_started_ = 0;
  int level_seen_;
  double level_game_started_ = 0;
  long level_frame_started_ = 0;
  bool reported_last_ = false;
  int lines_played_ = 0;
  std::string error_;
};

}  // namespace

int autoplay_command(const AutoplayOptions& o) {
  if (o.course >= 0 && (o.course > 2 || o.car < 0 || o.car > 4)) {
    fmt::print(stderr, "autoplay --free-drive takes a course 0..2 and --car 0..4\n");
    return 2;
  }
  if (o.course < 0 && !o.career && (o.level < 0 || o.level > 9)) {
    fmt::print(stderr, "autoplay needs --career, --level 0..9 or --free-drive COURSE --car V\n");
    return 2;
  }
  std::string err;
  if (!check_chain(o.chain, err)) {
    fmt::print(stderr, "{}\n", err);
    return 2;
  }
  DataDir data;
  if (!data.open(o.data_dir, "autoplay")) return 2;
  TraceOutput trace_out;
  if (!trace_out.open(o.trace)) return 2;
  catch_stop_signals();
  int status = 0;
  {
    auto session = open_session(o.content_dir, data.path(), o.config, trace_out.writer(), data.temporary());
    if (session) session->world->app().chain = o.chain;
    // The built-in player closes the ads itself, as a person would.
    if (session) session->world->module<eng::sdk::Services>().config.ads.viewer.closes = false;
    if (session) {
      for (const auto& kv : o.sets) {
        std::string err;
        if (!apply_set(kv, err)) {
          fmt::print(stderr, "{}\n", err);
          status = 2;
        }
      }
    }
    if (status != 0 || !session || !boot(*session, "")) {
      status = 2;
    } else {
      World& w = *session->world;
      BotSource bot(w, o);  // with its own script player
      FrameDriver driver(w, {std::nullopt, true});
      driver.add(bot);
      driver.watch(&trace_out);
      const FrameDriver::Outcome out = driver.run(1.0 / o.fps);
      if (out == FrameDriver::Outcome::Failed) {
        fmt::print(stderr, "{}\n", bot.error());
        status = 1;
      } else if (out == FrameDriver::Outcome::Interrupted) {
        fmt::print(stderr, "autoplay: stopped by a signal at frame {}\n", w.clock().frame());
        status = 1;
      }
      session->prefs->persist_before_exit();
      if (status == 0 && bot.done() && o.course >= 0) {
        fmt::print("completed course {} with vehicle {} in {:.1f} game seconds ({} frames): Coins {} Secore {}\n",
                   o.course, o.car, w.clock().time(), w.clock().frame(), session->prefs->get_int("Coins"),
                   session->prefs->get_int("Secore"));
      } else if (status == 0 && bot.done()) {
        fmt::print("completed {} in {:.1f} game seconds ({} frames): Coins {} Unlock {}\n",
                   o.career ? std::string("the career") : fmt::format("level {}", o.level), w.clock().time(),
                   w.clock().frame(), session->prefs->get_int("Coins"), session->prefs->get_int("Unlock"));
      }
    }
  }
  if (!trace_out.close()) status = 2;
  return status;
}

}  // namespace app
