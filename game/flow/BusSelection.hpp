#pragma once
// The vehicle garage of the menu: one vehicle shown at a time, arrows to step through
// the five, buying with coins (one ownership flag per vehicle) and selecting an owned
// one for free drive ("SelectedCar").
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

class BusSelection : public eng::Behaviour {
  ENG_SCRIPT_CLASS(BusSelection)
 public:
  eng::Ref<eng::GameObject> _leftButton;
  eng::Ref<eng::GameObject> _rightButton;
  eng::Ref<eng::GameObject> _mainMenuPanel;
  eng::Ref<eng::GameObject> _levelSelectionPanel;
  eng::Ref<eng::GameObject> _notEnoughPanel;
  eng::List<eng::Ref<eng::GameObject>> _Bus;
  eng::Ref<eng::GameObject> _select;
  eng::Ref<eng::GameObject> _buy;
  eng::Ref<eng::GameObject> _price;
  eng::Ref<eng::GameObject> _BusSelectionPenal;
  eng::Ref<eng::GameObject> _coins;

  // The garage opens afresh every time its object becomes active.
  void on_enable() override;

  void right();
  void left();
  void nextCharacter();
  void buy();
  void exitNotEnough();
  void back();
  void select();
  void buttonClicked();

  int current() const { return _current; }
  int coins_cash() const { return _coinsCash; }

 private:
  int last_index() const { return static_cast<int>(_prices.size()) - 1; }
  // The purchase controls for vehicle `_current`; `blank` puts a blank before the price.
  void show_state(bool blank);
  void log_current() const;
  static void set_first_label(eng::GameObject& o, const std::string& text);

  int _current = 0;
  std::vector<int> _prices{0, 2500, 3500, 4500, 6000};
  int _coinsCash = 0;
};
