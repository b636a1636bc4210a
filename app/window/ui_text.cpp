#include "app/window/ui_text.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

namespace app::window {

namespace {

// Steps of about a fifth: a label is drawn from a bake at most ~19% larger than its
// size. The top bake covers a 72-pixel title on a 1080-line screen.
constexpr float kBakedSizes[] = {12, 14, 17, 20, 24, 28, 34, 40, 48, 57, 68, 81, 96, 114};

// Latin-1 and the general punctuation (dashes, curly quotes, the ellipsis).
const ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2010, 0x205E, 0x20AC, 0x20AC, 0};

ImU32 to_u32(const eng::Color& c) {
  auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

void TextPainter::load(ImFontAtlas& atlas, const std::string& ttf_path, std::string& warning) {
  fonts_.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ttf_path, ec)) {
    warning = ttf_path + " is missing: labels use ImGui's built-in font";
    ImFont* f = atlas.AddFontDefault();
    fonts_.push_back({f->FontSize, f});
    return;
  }
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  atlas.TexDesiredWidth = 4096;
  for (float size : kBakedSizes) {
    ImFontConfig cfg;
    // Shrunk glyphs gain nothing from horizontal oversampling; small ones do.
    cfg.OversampleH = size < 24 ? 2 : 1;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = false;
    ImFont* f = atlas.AddFontFromFileTTF(ttf_path.c_str(), size, &cfg, kGlyphRanges);
    if (f) fonts_.push_back({size, f});
  }
  if (fonts_.empty()) {
    warning = ttf_path + " cannot be read: labels use ImGui's built-in font";
    ImFont* f = atlas.AddFontDefault();
    fonts_.push_back({f->FontSize, f});
  }
}

ImFont* TextPainter::pick(float px) const {
  for (const auto& [size, font] : fonts_)
    if (size >= px - 0.01f) return font;
  return fonts_.back().second;
}

const std::vector<eng::TextRun>& TextPainter::runs_of(const eng::Text& t, long frame) {
  // Labels of unloaded scenes: forgotten a while after they were last drawn.
  if (frame - last_prune_ > 600) {
    last_prune_ = frame;
    std::erase_if(cache_, [&](const auto& kv) { return kv.second.seen + 600 < frame; });
  }
  Cached& c = cache_[t.serial()];
  if (c.seen == 0 || c.size != t.font_size || c.text != t.text()) {
    c.text = t.text();
    c.size = t.font_size;
    c.runs = eng::split_size_runs(c.text, c.size);
  }
  c.seen = std::max(frame, 1L);
  return c.runs;
}

void TextPainter::end_line(float fallback_px) {
  Line& l = lines_.back();
  if (l.count == 0) {
    // An empty line (two line breaks in a row) is as tall as the label's own size.
    const ImFont* f = pick(fallback_px);
    const float k = fallback_px / f->FontSize;
    l.ascent = f->Ascent * k;
    l.descent = -f->Descent * k;
  }
  lines_.push_back({pieces_.size(), 0, 0, 0, 0});
}

// Greedy word wrap over the runs: a word that does not fit on a line that already
// has words starts the next line; the blanks where a line breaks are dropped. A word
// wider than the rect stays whole and sticks out.
void TextPainter::layout(const std::vector<eng::TextRun>& runs, float scale, float wrap_width) {
  pieces_.clear();
  lines_.clear();
  lines_.push_back({});
  if (!(scale > 0)) return;
  const float base_px = std::max(runs.empty() ? 14 * scale : runs.front().size * scale, kMinTextPixels);
  bool wrapped = false;  // the current line began at a wrap, not at a line break
  for (const eng::TextRun& run : runs) {
    const float px = std::max(run.size * scale, kMinTextPixels);
    ImFont* font = pick(px);
    const float k = px / font->FontSize;
    const char* p = run.text.data();
    const char* end = p + run.text.size();
    const char* blank_b = nullptr;
    const char* blank_e = nullptr;
    float blank_w = 0;
    auto place = [&](const char* b, const char* e, float w) {
      Line& l = lines_.back();
      pieces_.push_back({b, e, font, px, l.width, w});
      l.width += w;
      l.count++;
      l.ascent = std::max(l.ascent, font->Ascent * k);
      l.descent = std::max(l.descent, -font->Descent * k);
    };
    while (p < end) {
      if (*p == '\n') {
        end_line(base_px);
        wrapped = false;
        blank_b = nullptr;
        ++p;
        continue;
      }
      const char* b = p;
      if (is_space(*p)) {
        while (p < end && is_space(*p)) ++p;
        const float w = font->CalcTextSizeA(px, FLT_MAX, 0, b, p).x;
        if (lines_.back().count == 0 && !wrapped) {
          place(b, p, w);  // blanks that start a paragraph are kept
        } else {
          blank_b = b;
          blank_e = p;
          blank_w = w;
        }
        continue;
      }
      while (p < end && *p != '\n' && !is_space(*p)) ++p;
      const float w = font->CalcTextSizeA(px, FLT_MAX, 0, b, p).x;
      const float before = blank_b ? blank_w : 0;
      if (wrap_width > 0 && lines_.back().count > 0 && lines_.back().width + before + w > wrap_width + 0.5f) {
        end_line(base_px);
        wrapped = true;
      } else if (blank_b) {
        place(blank_b, blank_e, blank_w);
      }
      blank_b = nullptr;
      place(b, p, w);
    }
    // Blanks at the end of a run sit between it and the next run.
    if (blank_b) place(blank_b, blank_e, blank_w);
  }
  end_line(base_px);
  lines_.pop_back();  // end_line always opens the next one
}

ImVec2 TextPainter::measure(const eng::Text& text, float wrap_width, float scale) {
  if (text.text().empty() || fonts_.empty()) return {0, 0};
  layout(eng::split_size_runs(text.text(), text.font_size), scale, wrap_width);
  ImVec2 size(0, 0);
  for (const Line& l : lines_) {
    size.x = std::max(size.x, l.width);
    size.y += l.ascent + l.descent;
  }
  return size;
}

void TextPainter::draw(ImDrawList& dl, const eng::Text& text, const eng::ScreenRect& r, float scale, long frame) {
  if (text.text().empty() || fonts_.empty() || text.color.a <= 0) return;
  const std::vector<eng::TextRun>& runs = runs_of(text, frame);
  layout(runs, scale, r.w);
  float height = 0;
  for (const Line& l : lines_) height += l.ascent + l.descent;

  using A = eng::TextAlign;
  const A a = text.align;
  const bool top = a == A::TopLeft || a == A::Top || a == A::TopRight;
  const bool bottom = a == A::BottomLeft || a == A::Bottom || a == A::BottomRight;
  const bool left = a == A::TopLeft || a == A::Left || a == A::BottomLeft;
  const bool right = a == A::TopRight || a == A::Right || a == A::BottomRight;
  float y = top ? r.y : bottom ? r.y + r.h - height : r.y + (r.h - height) * 0.5f;
  const ImU32 col = to_u32(text.color);
  for (const Line& l : lines_) {
    const float x0 = left ? r.x : right ? r.x + r.w - l.width : r.x + (r.w - l.width) * 0.5f;
    // Whole pixels for the pen: a baseline between pixels smears every glyph.
    const float baseline = std::round(y + l.ascent);
    for (size_t i = l.first; i < l.first + l.count; ++i) {
      const Piece& p = pieces_[i];
      const float asc = p.font->Ascent * (p.px / p.font->FontSize);
      dl.AddText(p.font, p.px, ImVec2(std::round(x0 + p.x), baseline - asc), col, p.begin, p.end);
    }
    y += l.ascent + l.descent;
  }
}

}  // namespace app::window
