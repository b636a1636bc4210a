#include "game/flow/ShowWhileActive.hpp"

void ShowWhileActive::apply(bool active) {
  // Objects on their way out (the scene closing) are left alone.
  auto set = [](const eng::List<eng::Ref<eng::GameObject>>& list, bool on) {
    for (const auto& r : list)
      if (eng::GameObject* o = r.get(); o && !o->destroy_pending()) o->set_active(on);
  };
  set(Show, active);
  set(Hide, !active);
}

ENG_SCRIPT(ShowWhileActive) {
  s.field("Show", &ShowWhileActive::Show);
  s.field("Hide", &ShowWhileActive::Hide);
}
