#pragma once
// Small scripts that bring scene objects to life without touching the game's state:
// an orbit, a spin, a turning wheel, a horn, a scrolling texture, a showroom camera
// that circles a vehicle and follows swipes, and a panel that slides in from an edge.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/rect.hpp"

class Rotate : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Rotate)
 public:
  eng::Ref<eng::GameObject> target;
  float speedMod = 2;
  glm::vec3 point{0, 0, 0};
  void on_start() override;
  void on_update() override;
};

class Rotates : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Rotates)
 public:
  glm::vec3 angle{0, 0, 0};
  void on_start() override;
  void on_update() override;
};

// Turns by a fixed step per frame, not per second.
class tyrerotate : public eng::Behaviour {
  ENG_SCRIPT_CLASS(tyrerotate)
 public:
  void on_update() override;
};

class playhorn : public eng::Behaviour {
  ENG_SCRIPT_CLASS(playhorn)
 public:
  std::string impact;  // the horn's clip
  eng::Ref<eng::AudioSource> audio;
  void playhorn1();
};

// Scrolls the texture of its object's raw image (the only textured widget here).
class Animationtexture : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Animationtexture)
 public:
  glm::vec2 Animationspeed{-0.5f, 0};
  glm::vec2 uvOffset{0, 0};
  void on_late_update() override;
};

class CameraMove2 : public eng::Behaviour {
  ENG_SCRIPT_CLASS(CameraMove2)
 public:
  float cameraRotateSpeed = 5;
  eng::Ref<eng::GameObject> vehicleRoot;
  float x = 0;
  float y = 0;
  void on_update() override;
};

enum class SlideType : int { FromBottom = 0, FromTop = 1, FromLeft = 2, FromRight = 3 };

class UI_SlideIn : public eng::Behaviour {
  ENG_SCRIPT_CLASS(UI_SlideIn)
 public:
  int slideType = static_cast<int>(SlideType::FromBottom);
  eng::RectTransform* rectObject = nullptr;
  glm::vec2 anchoredPosition{0, 0};
  glm::vec2 startingPosition{0, 0};
  float smooth = 0;
  glm::vec2 tempPosition{0, 0};
  void on_loaded() override;
  void on_update() override;
  void OpenWindow();
  void CloseWindow();

 private:
  void place(glm::vec2 p);
};
