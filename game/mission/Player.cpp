/*
 * Shows and hides the seated figures of the family car from a table with one row per level index.
 * The level is read once at start, and each of the four operations picks one list of that row and
 * switches its seats on or off.
 */
#include "game/mission/Player.hpp"

#include <vector>

#include "engine/prefs/prefs.hpp"

namespace {

// These values index by_switch, so each row of the table must give its lists in this order.
// kSwitches is the number of lists and must stay last.
enum Switch { kActiveFirst, kDeActive, kPickDropDeactive, kPickDropActive, kSwitches };

// Per level index: the seats each operation switches, in order.
struct LevelSeats {
  std::vector<int> by_switch[kSwitches];
};

// clang-format off
const LevelSeats kSeats[] = {
    /* 0 */ {{{0, 1, 2}, {0, 1, 2}, {}, {}}},
    /* 1 */ {{{3, 4, 5}, {6, 4, 9}, {3, 5}, {9, 6}}},
    /* 2 */ {{{11, 7}, {11, 17, 9}, {7}, {9, 17}}},
    /* 3 */ {{{15, 1, 18}, {2, 12, 6, 11, 15}, {18}, {2, 12, 6}}},
    /* 4 */ {{{11, 14}, {11, 14}, {}, {}}},
    /* 5 */ {{{1}, {16, 14, 13, 7}, {1}, {14, 13, 16, 7}}},
    /* 6 */ {{{14, 2, 5, 12}, {17, 9, 10, 2, 14}, {12, 5}, {10, 9, 17}}},
    /* 7 */ {{{14, 12}, {6, 4, 3, 7}, {14}, {6, 4, 7, 3}}},
    /* 8 */ {{{10, 14, 11, 18, 7}, {10, 14, 11, 18, 7}, {}, {}}},
    /* 9 */ {{{1, 5}, {15, 14, 11, 3, 7, 16}, {1, 5}, {16, 14, 7, 3, 15, 11}}},
};
// clang-format on

void switch_seats(Player& p, Switch which, bool on) {
  // A level index outside the table switches nothing.
  if (p.a < 0 || p.a >= static_cast<int>(std::size(kSeats))) return;
  // At level 2, PassengerActiveFirst shows 11 and 7, PassengerPickDropDeactive hides 7,
  // PassengerPickDropActive shows 9 and 17, and PassengerDeActive hides 11, 17 and 9. An empty
  // list runs no step.
  for (int seat : kSeats[p.a].by_switch[which]) p.PassengerSit[seat]->set_active(on);
}

}  // namespace

void Player::on_start() {
  instance = this;
  // Overwrites any value the content gave the field; a later change of the preference is not seen.
  a = eng::prefs::get_int("Levels");
}

void Player::PassengerActiveFirst() { switch_seats(*this, kActiveFirst, true); }
void Player::PassengerDeActive() { switch_seats(*this, kDeActive, false); }
void Player::PassengerPickDropDeactive() { switch_seats(*this, kPickDropDeactive, false); }
void Player::PassengerPickDropActive() { switch_seats(*this, kPickDropActive, true); }

ENG_SCRIPT(Player) {
  s.field("path", &Player::path);
  s.field("PassengerSit", &Player::PassengerSit);
  s.field("a", &Player::a);
  s.field("DoorOpenButton", &Player::DoorOpenButton);
  s.field("DoorCloseButton", &Player::DoorCloseButton);
  s.field("RccCamera", &Player::RccCamera);
  s.field("FrontCamera", &Player::FrontCamera);
  s.op("PassengerActiveFirst", &Player::PassengerActiveFirst);
  s.op("PassengerDeActive", &Player::PassengerDeActive);
  s.op("PassengerPickDropDeactive", &Player::PassengerPickDropDeactive);
  s.op("PassengerPickDropActive", &Player::PassengerPickDropActive);
}
