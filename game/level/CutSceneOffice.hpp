#pragma once
// Lets scene content (a button, an animation event) end the level as won.
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

class CutSceneOffice : public eng::Behaviour {
  ENG_SCRIPT_CLASS(CutSceneOffice)
 public:
  void Complete();
};
