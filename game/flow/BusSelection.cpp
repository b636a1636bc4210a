/*
 * Runs the garage screen around one index, _current, which picks the model shown, its price and
 * its ownership flag. Each activation starts again at vehicle 0 with the coin balance read from
 * the preferences. The stepping methods swap the models and then let show_state choose between the
 * buy and the select controls. Buying and selecting write their results to the preferences, and
 * selecting or going back switches the object off, so the next opening resets everything.
 */
#include "game/flow/BusSelection.hpp"

#include <fmt/format.h>

#include "engine/audio/audio.hpp"
#include "engine/base/fault.hpp"
#include "engine/base/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/widgets.hpp"

namespace {
// Vehicle 2 is owned when "SelectedBus2" holds a number above 0.
std::string owned_key(int i) { return fmt::format("SelectedBus{}", i); }
}  // namespace

// The label of an object's first child (the price tag, the coin display).
void BusSelection::set_first_label(eng::GameObject& o, const std::string& text) {
  eng::GameObject& child = o.child_at(0);
  auto* label = child.get_component_in_children<eng::Text>(true);
  if (!label) eng::fault(child.path() + " has no text label");
  label->set_text(text);
}

void BusSelection::log_current() const {
  eng::log_info(
      fmt::format("CurrentCarIndex-->>: {} Price--->> {}", _current, _prices.at(static_cast<size_t>(_current))));
}

void BusSelection::on_enable() {
  _leftButton->set_active(false);
  _rightButton->set_active(true);
  _current = 0;
  // Read at each opening, so coins earned or spent while the garage was closed are counted; buy()
  // works on this copy.
  _coinsCash = eng::prefs::get_int("Coins");
  set_first_label(*_coins, fmt::format(" {}", _coinsCash));
  // back() switches this panel off together with the object, so opening has to switch it on again.
  if (!_BusSelectionPenal->active_self()) _BusSelectionPenal->set_active(true);
  for (auto& model : _Bus) model->set_active(false);
  _Bus[0]->set_active(true);
  // Vehicle 0 is offered for selection at once, whatever its flag says.
  _price->set_active(false);
  _buy->set_active(false);
  _select->set_active(true);
  eng::log_info("CurrentCarIndex-->>: 0 Price--->> 0");
}

void BusSelection::show_state(bool blank) {
  if (eng::prefs::get_int(owned_key(_current)) > 0) {
    _price->set_active(false);
    _buy->set_active(false);
    _select->set_active(true);
    return;
  }
  _price->set_active(true);
  set_first_label(*_price, fmt::format("{}{}", blank ? " " : "", _prices.at(static_cast<size_t>(_current))));
  _buy->set_active(true);
  _select->set_active(false);
}

// Stops at the last vehicle, where a further press only plays the sound and logs. The end comes
// from the price list: five prices give last index 4, so _Bus needs a model for each price.
// Stepping from 3 to 4 hides the right arrow.
void BusSelection::right() {
  buttonClicked();
  if (_current < last_index()) {
    _Bus[_current]->set_active(false);
    _Bus[_current + 1]->set_active(true);
    ++_current;
    _leftButton->set_active(true);
    _rightButton->set_active(true);
    if (_current == last_index()) _rightButton->set_active(false);
    show_state(false);
  }
  log_current();
}

void BusSelection::left() {
  buttonClicked();
  if (_current > 0) {
    _Bus[_current]->set_active(false);
    _Bus[_current - 1]->set_active(true);
    --_current;
    if (_current > 0) {
      _leftButton->set_active(true);
      _rightButton->set_active(true);
    } else {
      _leftButton->set_active(false);
    }
    show_state(false);
  }
  log_current();
}

// Steps forward like right() but wraps: from index 4 it returns to 0, which is offered for
// selection without reading its flag, as in on_enable.
void BusSelection::nextCharacter() {
  if (_current == last_index()) {
    _Bus[_current]->set_active(false);
    _current = 0;
    _Bus[0]->set_active(true);
    _price->set_active(false);
    _buy->set_active(false);
    _select->set_active(true);
    log_current();
    return;
  }
  _Bus[_current]->set_active(false);
  ++_current;
  log_current();
  _Bus[_current]->set_active(true);
  show_state(true);
}

// Takes the price from the cached balance and stores both the new balance and the flag. With 3000
// coins, vehicle 1 at 2500 leaves 500 and sets "SelectedBus1" to 1; with 2000, only the not-enough
// panel opens. A balance equal to the price is enough. Ownership is not checked here: show_state
// keeps the buy button hidden for an owned vehicle.
void BusSelection::buy() {
  const int price = _prices.at(static_cast<size_t>(_current));
  if (_coinsCash < price) {
    _notEnoughPanel->set_active(true);
    return;
  }
  _buy->set_active(false);
  _select->set_active(true);
  _price->set_active(false);
  _coinsCash -= price;
  set_first_label(*_coins, fmt::format("{}", _coinsCash));
  eng::prefs::set_int("Coins", _coinsCash);
  eng::prefs::set_int(owned_key(_current), 1);
}

void BusSelection::exitNotEnough() { _notEnoughPanel->set_active(false); }

void BusSelection::back() {
  buttonClicked();
  _mainMenuPanel->set_active(true);
  _BusSelectionPenal->set_active(false);
  game_object().set_active(false);
}

// Stores the index without checking ownership, so it relies on the select button being shown only
// for a vehicle the player may use.
void BusSelection::select() {
  buttonClicked();
  eng::log_info(fmt::format("Car {} Selected ", _current));
  eng::prefs::set_int("SelectedCar", _current);
  eng::log_info(fmt::format("SelectedCar Player pref value: {}", _current));
  _levelSelectionPanel->set_active(true);
  game_object().set_active(false);
}

// The garage's own source; an object without one stays silent.
void BusSelection::buttonClicked() {
  if (auto* source = game_object().get_component<eng::AudioSource>()) source->play();
}

ENG_SCRIPT(BusSelection) {
  s.field("_leftButton", &BusSelection::_leftButton);
  s.field("_rightButton", &BusSelection::_rightButton);
  s.field("_mainMenuPanel", &BusSelection::_mainMenuPanel);
  s.field("_levelSelectionPanel", &BusSelection::_levelSelectionPanel);
  s.field("_notEnoughPanel", &BusSelection::_notEnoughPanel);
  s.field("_Bus", &BusSelection::_Bus);
  s.field("_select", &BusSelection::_select);
  s.field("_buy", &BusSelection::_buy);
  s.field("_price", &BusSelection::_price);
  s.field("_BusSelectionPenal", &BusSelection::_BusSelectionPenal);
  s.field("_coins", &BusSelection::_coins);
  s.op("right", &BusSelection::right);
  s.op("left", &BusSelection::left);
  s.op("nextCharacter", &BusSelection::nextCharacter);
  s.op("buy", &BusSelection::buy);
  s.op("exitNotEnough", &BusSelection::exitNotEnough);
  s.op("back", &BusSelection::back);
  s.op("select", &BusSelection::select);
  s.op("buttonClicked", &BusSelection::buttonClicked);
}
