#pragma once
// The window's rebindable keys and the settings sub-panel that rebinds them.
//
// A key is its USB HID usage code on the keyboard page (A is 4, Space 44, Up 82),
// which is also what the window library numbers physical keys with; the code names a
// place on the keyboard, not a letter, so a binding survives a change of layout.
//
// Each action's key is kept in the preference store under a key of our own,
// "Key.<Action>" (an int, the code); an absent key, or a stored code that is not a
// key we can name, is reserved (below) or duplicates an earlier action's key, reads
// as the action's default. The fixed keys beside them are not rebindable:
//   arrows      walk, drive and move the focus (alongside the rebound keys)
//   Tab         the focus to the next control (Shift+Tab: the one before)
//   Enter       presses the focused control
//   Escape      back / pause / resume, and cancels a rebinding
//   F11         fullscreen (Alt+Enter too)
//
// KeyBindings is the script of the sub-panel: a row button per action, bound to
// Rebind(i), whose label reads "<what it does>: <key>"; ResetKeys puts every default
// back. Rebind marks the row as waiting ("press a key"); the window hands the next key
// that goes down to capture(), which stores it. A key that another action has takes
// that action's place: the two swap.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

namespace keys {

enum Action : int { Forward, Back, Left, Right, Use, Brake, Horn, Pause, kActionCount };

struct ActionInfo {
  std::string_view name;      // "Forward"
  std::string_view pref_key;  // "Key.Forward"
  int default_code;
  std::string_view label;  // what the settings row says it does
};
const ActionInfo& info(int action);

inline constexpr int kEscape = 41, kEnter = 40, kTab = 43, kSpace = 44, kF11 = 68;
inline constexpr int kRight = 79, kLeft = 80, kDown = 81, kUp = 82;

// The name of a key ("W", "Space", "Left Shift"), empty for a code we do not name.
std::string_view key_name(int code);
// The code of a name as key_name writes it, or its spelling without blanks, any case
// ("space", "leftshift", "Enter"); 0 for none.
int key_code(std::string_view name);
// The fixed keys above: never given to an action.
bool reserved(int code);

using Map = std::array<int, kActionCount>;
// Every action's key as the store holds it, put right as the file comment says.
Map load();
// Bumped by every change made here (a capture, a reset): the window reloads its map
// when it moves.
uint32_t revision();
// Gives `action` the key `code` (swapping with an action that had it) and stores
// both. False, changing nothing, for a code that is reserved or unnamed.
bool assign(int action, int code);
// Every action back to its default, stored.
void reset_all();

}  // namespace keys

class KeyBindings : public eng::Behaviour {
  ENG_SCRIPT_CLASS(KeyBindings)
 public:
  eng::Ref<eng::GameObject> KeysPanel;    // the sub-panel, over the settings panel while it shows
  eng::List<eng::Ref<eng::Text>> Labels;  // one per action, in the order of keys::Action

  void on_start() override;

  void ShowKeys();
  void HideKeys();
  void Rebind(int action);
  void ResetKeys();

  // The row waiting for a key, or -1.
  int waiting() const { return waiting_; }
  // The key the player pressed for the waiting row: Escape cancels the wait; a
  // reserved or unnamed key is refused and the row goes on waiting. True when the
  // key was taken (or the wait cancelled), false when the row still waits.
  bool capture(int code);

 private:
  void show_labels();
  int waiting_ = -1;
};
