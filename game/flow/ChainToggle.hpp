#pragma once
// Scene content: the level panel's toggle between a level's two task chains. The
// career levels that carry a second chain on the same zone fields (see
// docs/content.md) play it when the toggle reads second; the others always play
// their one chain. The choice is the app's (AppInfo::chain, the same that --chain
// sets) and lasts for the app's run; a fresh game plays the first chain.
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

class ChainToggle : public eng::Behaviour {
  ENG_SCRIPT_CLASS(ChainToggle)
 public:
  eng::Ref<eng::Text> Label;  // shows the chain in play
  std::string FirstText = "Story: first";
  std::string SecondText = "Story: second";

  void on_start() override;
  void Toggle();

 private:
  void show();
};
