#include "game/level/Dialough.hpp"

#include "engine/base/log.hpp"
#include "engine/base/utf8.hpp"
#include "game/level/CutScene.hpp"

namespace {

std::u16string to_utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6) {
      len = 2;
    } else if ((c >> 4) == 0xE) {
      len = 3;
    } else if ((c >> 3) == 0x1E) {
      len = 4;
    }
    if (len > 1) {
      if (i + len > s.size()) {
        len = 1;  // cut short: one replacement character
      } else {
        cp = c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
          const auto cc = static_cast<unsigned char>(s[i + k]);
          if ((cc >> 6) != 0x2) {
            cp = 0xFFFD;
            len = k;
            break;
          }
          cp = (cp << 6) | (cc & 0x3F);
        }
      }
    }
    i += len;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      const bool bad = cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF);  // encoded surrogate halves too
      out.push_back(static_cast<char16_t>(bad ? 0xFFFD : cp));
    }
  }
  return out;
}

// The typed prefix as UTF-8. A first half of a surrogate pair stays out until its
// second half is typed (the frame after), since half a character cannot be shown.
std::string typed_prefix(const std::u16string& units, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        eng::append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      }
      continue;
    }
    eng::append_utf8(out, u);
  }
  return out;
}

}  // namespace

void Dialough::ShowDlgBar(std::string text) {
  CharText = to_utf16(text);
  Complete_Text.clear();
  DlgBar_Text->set_text("");
  // A label has no switch of its own here: enabling it is making its object active.
  DlgBar_Text->game_object().set_active(true);
  // A new text replaces the one being typed instead of typing over it.
  stop_all_sequences();
  // A bar on a hidden panel cannot type (the engine starts no sequence on an inactive
  // object). That is a normal moment of play, not a fault: say so, and type nothing.
  if (!game_object().active_in_hierarchy()) {
    eng::log_info(fmt::format("{}: the bar is hidden, so its text is not typed", game_object().path()));
    return;
  }
  start_sequence("typeText", typeText());
}

eng::Sequence Dialough::typeText() {
  if (!CutScene::CutSceneActive) co_return;
  for (size_t i = 0; i < CharText.size(); ++i) {
    Complete_Text = typed_prefix(CharText, i + 1);
    DlgBar_Text->set_text(Complete_Text);
    co_await eng::wait_seconds(TimePause);
  }
}

ENG_SCRIPT(Dialough) {
  s.field("TimePause", &Dialough::TimePause);
  s.field("Complete_Text", &Dialough::Complete_Text);
  s.field("DlgBar_Text", &Dialough::DlgBar_Text);
  s.op("ShowDlgBar", &Dialough::ShowDlgBar);
}
