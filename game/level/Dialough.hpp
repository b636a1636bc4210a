#pragma once
// The instruction bar of the gameplay scene: types a text into its label one
// character per wait, once the opening cut scene is over.
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

class Dialough : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Dialough)
 public:
  float TimePause = 0.0001f;  // seconds after each typed character; any wait lasts a frame
  std::string Complete_Text;  // what has been typed so far (UTF-8)
  std::u16string CharText;    // the text being typed, as 16-bit characters
  eng::Ref<eng::Text> DlgBar_Text;

  void ShowDlgBar(std::string text);

 private:
  eng::Sequence typeText();
};
