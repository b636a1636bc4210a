#pragma once
// Text labels on the screen: DejaVu Sans baked at a ladder of sizes into ImGui's font
// atlas, each piece of text drawn from the smallest baked size at least as large as
// it needs (so glyphs are only ever shrunk a little, never blown up), word-wrapped in
// its rect and aligned as the label says, never smaller than kMinTextPixels. `<size=N>` runs come from the engine's
// split_size_runs and are cached per label until its text or size changes.
#include <imgui.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/rect.hpp"
#include "engine/ui/widgets.hpp"

namespace app::window {

class TextPainter {
 public:
  // Adds the fonts to `atlas` (before the renderer builds its texture). Without the
  // font file it falls back to ImGui's built-in font and says so in `warning`.
  void load(ImFontAtlas& atlas, const std::string& ttf_path, std::string& warning);
  // `rect` is y-down in window points; `scale` is the canvas scale (eng::canvas_scale).
  void draw(ImDrawList& dl, const eng::Text& text, const eng::ScreenRect& rect, float scale, long frame);
  // The size the text takes when laid out as draw() lays it out in a rect `wrap_width`
  // wide: its widest line and the height of its lines (a word wider than the rect
  // sticks out, so the width may exceed it).
  ImVec2 measure(const eng::Text& text, float wrap_width, float scale);

  // No label is drawn smaller than this many window points, however small the window:
  // below it text stops being readable. Content keeps its labels roomy enough for
  // the smallest window it supports (800x600) to need at most a little of this.
  static constexpr float kMinTextPixels = 12;

 private:
  struct Piece {
    const char* begin;
    const char* end;
    ImFont* font;
    float px, x, width;
  };
  struct Line {
    size_t first = 0, count = 0;
    float width = 0, ascent = 0, descent = 0;
  };
  struct Cached {
    std::string text;
    float size = 0;
    std::vector<eng::TextRun> runs;
    long seen = 0;
  };
  ImFont* pick(float px) const;
  const std::vector<eng::TextRun>& runs_of(const eng::Text& t, long frame);
  void layout(const std::vector<eng::TextRun>& runs, float scale, float wrap_width);
  void end_line(float fallback_px);

  std::vector<std::pair<float, ImFont*>> fonts_;  // baked size, ascending
  std::unordered_map<uint64_t, Cached> cache_;    // by the label's component serial
  long last_prune_ = 0;
  std::vector<Piece> pieces_;
  std::vector<Line> lines_;
};

}  // namespace app::window
