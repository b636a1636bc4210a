/*
 * Keeps one key code per action in the preferences and lets the player change them from a panel.
 * The keys functions hold the rules: load() turns the stored codes into a map in which no two
 * actions share a key, and assign() swaps keys when the wanted one is in use. The KeyBindings
 * behaviour adds a small state, waiting_, which is the action being rebound or -1. Rebind() sets
 * it, the next accepted key passed to capture() ends it, and the labels are redrawn from the
 * preferences after each change.
 */
#include "game/flow/KeyBindings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/base/log.hpp"
#include "engine/prefs/prefs.hpp"

namespace keys {

namespace {

// Defaults: WASD and E beside it, Space the brake (and a second action key while
// walking), H the horn, P pause.
constexpr std::array<ActionInfo, kActionCount> kActions{{
    {"Forward", "Key.Forward", 26, "Forward / drive"},
    {"Back", "Key.Back", 22, "Back / brake, reverse"},
    {"Left", "Key.Left", 4, "Left / steer left"},
    {"Right", "Key.Right", 7, "Right / steer right"},
    {"Action", "Key.Action", 8, "Action / hold"},
    {"Brake", "Key.Brake", kSpace, "Brake (action on foot)"},
    {"Horn", "Key.Horn", 11, "Horn"},
    {"Pause", "Key.Pause", 19, "Pause / resume"},
}};

struct Named {
  int code;
  std::string_view name;
};
// The keys a player is likely to choose, by their HID usage codes.
constexpr Named kNames[] = {
    {40, "Enter"},       {41, "Escape"},       {42, "Backspace"},   {43, "Tab"},
    {44, "Space"},       {45, "Minus"},        {46, "Equals"},      {47, "["},
    {48, "]"},           {49, "Backslash"},    {51, "Semicolon"},   {52, "Apostrophe"},
    {53, "Grave"},       {54, "Comma"},        {55, "Period"},      {56, "Slash"},
    {57, "Caps Lock"},   {73, "Insert"},       {74, "Home"},        {75, "Page Up"},
    {76, "Delete"},      {77, "End"},          {78, "Page Down"},   {79, "Right"},
    {80, "Left"},        {81, "Down"},         {82, "Up"},          {84, "Keypad /"},
    {85, "Keypad *"},    {86, "Keypad -"},     {87, "Keypad +"},    {88, "Keypad Enter"},
    {99, "Keypad ."},    {224, "Left Ctrl"},   {225, "Left Shift"}, {226, "Left Alt"},
    {228, "Right Ctrl"}, {229, "Right Shift"}, {230, "Right Alt"},
};

// Letters, digits, F-keys and keypad digits are made up on the way, into these.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "1234567890";  // HID order: 1 first, 0 last
constexpr std::string_view kFKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
constexpr std::string_view kKeypad[] = {"Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5",
                                        "Keypad 6", "Keypad 7", "Keypad 8", "Keypad 9", "Keypad 0"};

// Goes up after each successful assign() and each reset_all(), so code that keeps a Map can
// compare numbers and call load() again only when they differ.
uint32_t g_revision = 0;

// Compares names without regard to case or blanks, so "pageup" matches "Page Up". Blanks are
// skipped before the end test, which makes trailing ones harmless, and both names must end
// together: "F1" does not match "F11".
bool same_loose(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && a[i] == ' ') ++i;
    while (j < b.size() && b[j] == ' ') ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[j]))) return false;
    ++i, ++j;
  }
}

}  // namespace

const ActionInfo& info(int action) { return kActions[static_cast<size_t>(std::clamp(action, 0, kActionCount - 1))]; }

// Each range is an offset into its table: code 26 is letter 22 counted from 0, "W". An empty
// result means the code has no name here, and load() and assign() treat such a code as one that
// cannot be bound.
std::string_view key_name(int code) {
  if (code >= 4 && code <= 29) return kLetters.substr(static_cast<size_t>(code - 4), 1);
  if (code >= 30 && code <= 39) return kDigits.substr(static_cast<size_t>(code - 30), 1);
  if (code >= 58 && code <= 69) return kFKeys[code - 58];
  if (code >= 89 && code <= 98) return kKeypad[code - 89];
  for (const Named& n : kNames)
    if (n.code == code) return n.name;
  return {};
}

// The reverse of key_name(), found by trying each code from 1 to 255, after two extra spellings.
// Returns 0 when nothing matches, the same value that stands for no key in a Map.
int key_code(std::string_view name) {
  if (name.empty()) return 0;
  if (same_loose(name, "Return")) return kEnter;
  if (same_loose(name, "Esc")) return kEscape;
  for (int code = 1; code < 256; ++code)
    if (const std::string_view n = key_name(code); !n.empty() && same_loose(n, name)) return code;
  return 0;
}

// Keys that no action may take; both load() and assign() refuse them.
bool reserved(int code) {
  return code == kEscape || code == kEnter || code == kTab || code == kF11 || code == kUp || code == kDown ||
         code == kLeft || code == kRight;
}

// Builds the map in two passes. The first takes each stored code, or the default when the code is
// 0 or unusable; the second settles clashes that those defaults cause. If Forward is stored as 22
// and Back has nothing stored, Back falls to its default 22, clashes with Forward and ends as 0.
Map load() {
  Map m{};
  for (int a = 0; a < kActionCount; ++a) {
    const ActionInfo& in = kActions[static_cast<size_t>(a)];
    int code = eng::prefs::get_int(in.pref_key);
    // Only earlier actions are searched, so of two stored duplicates the first in action order
    // keeps the key.
    const bool taken = std::find(m.begin(), m.begin() + a, code) != m.begin() + a;
    if (code != 0 && (key_name(code).empty() || reserved(code) || taken)) {
      eng::log_fault(fmt::format("{} holds {}, which {}: {} is used", in.pref_key, code,
                                 taken ? "another action has" : "is not a key that can be bound",
                                 key_name(in.default_code)));
      // Only the result changes; the stored preference stays as it is, so the fault is logged
      // again at the next load.
      code = 0;
    }
    if (code == 0) code = in.default_code;
    m[static_cast<size_t>(a)] = code;
  }
  // A default that an earlier action's key has taken leaves the later action
  // without a key (0) rather than sharing one.
  for (int a = 0; a < kActionCount; ++a)
    for (int b = 0; b < a; ++b)
      if (m[static_cast<size_t>(a)] != 0 && m[static_cast<size_t>(a)] == m[static_cast<size_t>(b)])
        m[static_cast<size_t>(a)] = 0;
  return m;
}

uint32_t revision() { return g_revision; }

bool assign(int action, int code) {
  if (action < 0 || action >= kActionCount || reserved(code) || key_name(code).empty()) return false;
  Map m = load();
  // Needed for the swap: with Forward on 26 and Back on 22, giving 22 to Forward stores 26 for
  // Back. At most one other action can match, since load() never returns a shared key.
  const int old = m[static_cast<size_t>(action)];
  for (int b = 0; b < kActionCount; ++b)
    if (b != action && m[static_cast<size_t>(b)] == code) {
      // The other action takes this one's old key; with none, its own default.
      const int other = old != 0 ? old : kActions[static_cast<size_t>(b)].default_code;
      eng::prefs::set_int(kActions[static_cast<size_t>(b)].pref_key, other);
    }
  eng::prefs::set_int(kActions[static_cast<size_t>(action)].pref_key, code);
  ++g_revision;
  return true;
}

// Writes the defaults out instead of clearing the entries, so later loads find explicit codes.
void reset_all() {
  for (const ActionInfo& in : kActions) eng::prefs::set_int(in.pref_key, in.default_code);
  ++g_revision;
}

}  // namespace keys

void KeyBindings::on_start() {
  waiting_ = -1;
  show_labels();
}

void KeyBindings::ShowKeys() {
  waiting_ = -1;
  show_labels();
  KeysPanel->set_active(true);
}

// Also drops a pending rebind, so a key pressed after the panel closes is not taken as a binding.
void KeyBindings::HideKeys() {
  waiting_ = -1;
  KeysPanel->set_active(false);
  show_labels();
}

void KeyBindings::Rebind(int action) {
  if (action < 0 || action >= keys::kActionCount) {
    eng::log_fault(fmt::format("KeyBindings.Rebind({}): there are actions 0 to {}", action, keys::kActionCount - 1));
    return;
  }
  // Only marks the action; the key arrives later through capture(). Choosing another action
  // meanwhile moves the wait to that one, and the redraw restores the first label.
  waiting_ = action;
  show_labels();
}

void KeyBindings::ResetKeys() {
  waiting_ = -1;
  keys::reset_all();
  show_labels();
}

// Returns true when the key was used up here, either as a new binding or as the cancel.
bool KeyBindings::capture(int code) {
  if (waiting_ < 0) return false;
  // Tested before assign(), which would refuse Escape as reserved and leave the wait running.
  if (code == keys::kEscape) {
    waiting_ = -1;
    show_labels();
    return true;
  }
  // A refused key leaves waiting_ set, so the player can simply press another.
  if (!keys::assign(waiting_, code)) return false;
  waiting_ = -1;
  show_labels();
  return true;
}

// Redraws all labels, not just the changed one, because a swap alters two actions. Extra actions
// without a label and empty label slots are skipped.
void KeyBindings::show_labels() {
  const keys::Map m = keys::load();
  for (int a = 0; a < keys::kActionCount && a < Labels.Count(); ++a) {
    eng::Text* t = Labels[a].get();
    if (!t) continue;
    const std::string_view label = keys::info(a).label;
    if (a == waiting_)
      t->set_text(fmt::format("{}: press a key (Esc cancels)", label));
    else if (const int code = m[static_cast<size_t>(a)]; code != 0)
      t->set_text(fmt::format("{}: {}", label, keys::key_name(code)));
    else
      t->set_text(fmt::format("{}: none", label));
  }
}

ENG_SCRIPT(KeyBindings) {
  s.field("KeysPanel", &KeyBindings::KeysPanel);
  s.field("Labels", &KeyBindings::Labels);
  s.op("ShowKeys", &KeyBindings::ShowKeys);
  s.op("HideKeys", &KeyBindings::HideKeys);
  s.op("Rebind", &KeyBindings::Rebind);
  s.op("ResetKeys", &KeyBindings::ResetKeys);
}
