#pragma once
// The passenger seats of the family car: the seated figures of PassengerSit that the
// level's drives show and hide. Placed by scene content; its four operations are
// bound by content (door buttons, scene events), no script calls them.
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

class Player : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Player)
 public:
  using Obj = eng::Ref<eng::GameObject>;
  using ObjList = eng::List<eng::Ref<eng::GameObject>>;

  // Fields in content order.
  ObjList path;          // not used by any operation
  ObjList PassengerSit;  // the seated figures, 0 to 18: the list must hold at least 19
  int a = 0;             // the level index read when the script starts
  Obj DoorOpenButton;    // not used by any operation
  Obj DoorCloseButton;   // not used by any operation
  static inline eng::WorldStatic<eng::Ref<Player>> instance;
  Obj RccCamera;    // not used by any operation
  Obj FrontCamera;  // not used by any operation

  void on_start() override;

  // Each switches the seats listed for level `a`, in the listed order; a level
  // without seats of that kind does nothing. A seat outside PassengerSit stops the
  // operation at that seat with a logged error.
  void PassengerActiveFirst();
  void PassengerDeActive();
  void PassengerPickDropDeactive();
  void PassengerPickDropActive();
};
