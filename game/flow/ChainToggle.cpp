#include "game/flow/ChainToggle.hpp"

#include "engine/core/world.hpp"

void ChainToggle::on_start() { show(); }

void ChainToggle::Toggle() {
  std::string& chain = eng::world().app().chain;
  chain = chain == "second" ? "first" : "second";
  show();
}

// The label is written only when it changes: the scene's own text is the first
// chain's, so a fresh menu traces nothing.
void ChainToggle::show() {
  if (!Label) return;
  const std::string& want = eng::world().app().chain == "second" ? SecondText : FirstText;
  if (Label->text() != want) Label->set_text(want);
}

ENG_SCRIPT(ChainToggle) {
  using C = ChainToggle;
  s.field("Label", &C::Label);
  s.field("FirstText", &C::FirstText);
  s.field("SecondText", &C::SecondText);
  s.op("Toggle", &C::Toggle);
}
