#pragma once
// The free-drive scene's scripts: the level manager that puts the chosen vehicle on
// the chosen course, the checkpoint arrow, the checkpoints, the gates, the collision
// filter and the finish with its celebration.
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

class LevelManager : public eng::Behaviour {
  ENG_SCRIPT_CLASS(LevelManager)
 public:
  eng::List<eng::Ref<eng::GameObject>> Levels;
  eng::List<eng::Ref<eng::GameObject>> Startpoint;
  eng::List<eng::Ref<eng::GameObject>> Car;
  int a = 0;

  void on_start() override;
};

class CheckPoint : public eng::Behaviour {
  ENG_SCRIPT_CLASS(CheckPoint)
 public:
  eng::Ref<eng::AudioSource> Coins;

  void on_trigger_enter(eng::Collider& other) override;
};

class ArrowController : public eng::Behaviour {
  ENG_SCRIPT_CLASS(ArrowController)
 public:
  static eng::Ref<ArrowController> instance;
  float _distance = 0;
  int distancetraveled = 0;
  int totaldistance = 0;
  bool distancecheck = false;

  void on_loaded() override;
  void on_start() override;
  void on_update() override;
};

class Gate : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Gate)
 public:
  eng::Ref<eng::Animator> anm;

  void on_trigger_enter(eng::Collider& other) override;
  void on_trigger_exit(eng::Collider& other) override;
};

class IgnoreColloision : public eng::Behaviour {
  ENG_SCRIPT_CLASS(IgnoreColloision)
 public:
  void on_collision_enter(eng::Collider& other) override;
};

class Level_CompleteStunt : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Level_CompleteStunt)
 public:
  eng::Ref<eng::GameObject> complete;
  eng::Ref<eng::GameObject> particals;
  eng::Ref<eng::AudioSource> completesound;
  eng::List<eng::Ref<eng::GameObject>> Vichale;
  int SlectedCarIndex = 0;
  int a = 0;

  void on_start() override { start(); }
  void start();
  void on_trigger_enter(eng::Collider& other) override;

 private:
  eng::Sequence Celebrate();
};

// Content glue of the menu: loads a scene through the loading manager when its object
// is shown (the course panel's loading screen leads into the free-drive scene).
class LoadSceneOnShow : public eng::Behaviour {
  ENG_SCRIPT_CLASS(LoadSceneOnShow)
 public:
  std::string SceneName;
  void on_enable() override;
};
