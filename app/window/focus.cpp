#include "app/window/focus.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::window {

namespace {

float cx(const FocusItem& i) { return i.rect.x + i.rect.w * 0.5f; }
float cy(const FocusItem& i) { return i.rect.y + i.rect.h * 0.5f; }

// Rows first: a sort on the centre's height with a tolerance would not be a strict
// order, so the rows are numbered in one pass over the items sorted by height, and
// the items are then sorted by (row, x).
void reading_order(std::vector<FocusItem>& items, std::vector<std::pair<uint32_t, FocusItem>>& rows) {
  std::sort(items.begin(), items.end(), [](const FocusItem& a, const FocusItem& b) {
    if (cy(a) != cy(b)) return cy(a) < cy(b);
    if (cx(a) != cx(b)) return cx(a) < cx(b);
    return a.id < b.id;
  });
  rows.clear();
  uint32_t row = 0;
  float row_y = 0, row_h = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const float y = cy(items[i]), h = items[i].rect.h;
    if (i == 0 || y - row_y >= 0.5f * std::min(row_h, h)) {
      if (i > 0) ++row;
      row_y = y;
      row_h = h;
    }
    rows.emplace_back(row, items[i]);
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    if (cx(a.second) != cx(b.second)) return cx(a.second) < cx(b.second);
    return a.second.id < b.second.id;
  });
  for (size_t i = 0; i < rows.size(); ++i) items[i] = rows[i].second;
}

}  // namespace

int FocusNav::index_of(eng::ObjectId id) const {
  if (!id.valid()) return -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) return static_cast<int>(i);
  return -1;
}

const FocusItem* FocusNav::focused_item() const {
  const int i = index_of(focus_);
  return i < 0 ? nullptr : &items_[static_cast<size_t>(i)];
}

const FocusItem* FocusNav::back_item() const {
  for (const FocusItem& i : items_)
    if (i.back) return &i;
  return nullptr;
}

void FocusNav::reset() {
  items_.clear();
  seen_.clear();
  focus_ = {};
  have_place_ = false;
}

void FocusNav::update(std::span<const FocusItem> items) {
  items_.assign(items.begin(), items.end());
  reading_order(items_, rows_);

  // 1. The first newcomer in reading order, one without a key of its own first.
  const FocusItem* newcomer = nullptr;
  for (const FocusItem& i : items_)
    if (!std::binary_search(seen_.begin(), seen_.end(), i.id) && (!newcomer || (newcomer->aside && !i.aside))) {
      newcomer = &i;
      if (!i.aside) break;
    }
  seen_.clear();
  for (const FocusItem& i : items_) seen_.push_back(i.id);
  std::sort(seen_.begin(), seen_.end());

  if (newcomer) {
    focus_ = newcomer->id;
  } else if (index_of(focus_) < 0) {
    // 3. The nearest to where the focus was (else the first), one without a key of
    // its own first.
    focus_ = {};
    bool best_own = true;
    float best = std::numeric_limits<float>::max();
    for (const FocusItem& i : items_) {
      const float dx = cx(i) - place_x_, dy = cy(i) - place_y_;
      const float d = have_place_ ? dx * dx + dy * dy : 0;
      if (!focus_.valid() || (best_own && !i.aside) || (best_own == i.aside && d < best)) {
        best = d;
        best_own = i.aside;
        focus_ = i.id;
      }
    }
  }
  if (const FocusItem* f = focused_item()) {
    place_x_ = cx(*f);
    place_y_ = cy(*f);
    have_place_ = true;
  }
}

bool FocusNav::move(FocusMove m) {
  if (items_.empty()) return false;
  const int at = index_of(focus_);
  const int n = static_cast<int>(items_.size());
  eng::ObjectId to;
  if (at < 0) {
    to = items_.front().id;  // nothing focused yet: any key shows the first
  } else if (m == FocusMove::Next || m == FocusMove::Prev) {
    to = items_[static_cast<size_t>((at + (m == FocusMove::Next ? 1 : n - 1)) % n)].id;
  } else {
    const FocusItem& from = items_[static_cast<size_t>(at)];
    const float dx = m == FocusMove::Right ? 1.0f : m == FocusMove::Left ? -1.0f : 0.0f;
    const float dy = m == FocusMove::Down ? 1.0f : m == FocusMove::Up ? -1.0f : 0.0f;
    float best = std::numeric_limits<float>::max();
    for (const FocusItem& i : items_) {
      if (i.id == from.id) continue;
      const float ox = cx(i) - cx(from), oy = cy(i) - cy(from);
      const float along = ox * dx + oy * dy;
      if (along <= 0.5f) continue;  // not that way (a hair's breadth is not a step)
      const float across = std::abs(ox * dy - oy * dx);
      if (const float score = along + 2 * across; score < best) {
        best = score;
        to = i.id;
      }
    }
  }
  if (!to.valid() || to == focus_) return false;
  focus_ = to;
  if (const FocusItem* f = focused_item()) {
    place_x_ = cx(*f);
    place_y_ = cy(*f);
    have_place_ = true;
  }
  return true;
}

}  // namespace app::window
