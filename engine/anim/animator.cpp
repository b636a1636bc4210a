/*
 * Runs a small state machine for each animator and turns the events of its clips into timed calls.
 * Setting a parameter, playing a state and starting to run all lead to enter(), which records the
 * state and the moment, then puts the clip's events in the world's ClipEventQueue. The queue
 * stores ids and indices instead of pointers, and looks up each due item again before firing its
 * binding. An animator's items are dropped whenever it enters a state or stops running, so the
 * queue only holds events of the current entry.
 */
#include "engine/anim/animator.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/object_event.hpp"

namespace eng {

namespace {
constexpr double kTimeEpsilon = 1e-9;  // as the delayed calls: a step sum of 4.9999999 is 5
}

// ---------------------------------------------------------------------------
// Content

void Animator::declare_param(std::string name, bool initial) {
  // Declaring a name twice overwrites its value, so each name has one entry. No transition is
  // looked at here.
  for (auto& p : params_)
    if (p.name == name) {
      p.value = initial;
      return;
    }
  params_.push_back({std::move(name), initial});
}

void Animator::declare_state(std::string name) {
  if (!has_state(name)) states_.push_back(std::move(name));
}

const Animator::Param* Animator::find_param(std::string_view name) const {
  for (const auto& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

bool Animator::has_param(std::string_view name) const { return find_param(name) != nullptr; }

bool Animator::has_state(std::string_view name) const {
  return std::find(states_.begin(), states_.end(), name) != states_.end();
}

const AnimClip* Animator::clip_of(std::string_view state) const {
  for (const auto& c : clips_)
    if (c.state == state) return &c;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Scripts

void Animator::set_bool(std::string_view name, bool v) {
  Param* p = find_param(name);
  if (!p) {
    log_fault(fmt::format("Parameter '{}' does not exist.", name));
    return;
  }
  if (TraceWriter* t = game_object().world().trace())
    begin_object_event(*t, "anim", game_object()).str("param", name).boolean("v", v).end();
  // Stored before the running check, so that start_running() finds a value set while the
  // controller was stopped.
  p->value = v;
  if (!running()) return;
  // The first transition that matches both name and value decides, even when its state is the
  // current one: the return then hides later matches. Setting a value the parameter already holds
  // still gets here, and can lead back from a state entered by play().
  for (const auto& tr : transitions_) {
    if (tr.param != name || tr.value != v) continue;
    if (tr.state != state_) enter(tr.state);
    return;
  }
}

bool Animator::get_bool(std::string_view name) const {
  const Param* p = find_param(name);
  if (!p) {
    log_fault(fmt::format("Parameter '{}' does not exist.", name));
    return false;
  }
  return p->value;
}

void Animator::play(std::string_view state) {
  if (!has_state(state)) {
    log_fault(fmt::format("Animator.Play: state '{}' could not be found", state));
    return;
  }
  if (TraceWriter* t = game_object().world().trace())
    begin_object_event(*t, "anim", game_object()).str("play", state).end();
  if (running() && state != state_) enter(state);
}

void Animator::set_enabled(bool on) {
  if (TraceWriter* t = game_object().world().trace())
    begin_object_event(*t, "anim", game_object()).boolean("enabled", on).end();
  if (on != enabled_) set_enabled_quiet(on);
}

void Animator::set_enabled_quiet(bool on) {
  // Must come before running(), which reads it.
  enabled_ = on;
  if (running())
    start_running();
  else
    stop_running();
}

void Animator::set_avatar(std::string name) {
  if (TraceWriter* t = game_object().world().trace())
    begin_object_event(*t, "anim", game_object()).str("avatar", name).end();
  avatar_ = std::move(name);
}

// ---------------------------------------------------------------------------
// Running

bool Animator::running() const {
  const GameObject& o = game_object();
  return enabled_ && o.active_in_hierarchy() && !o.destroy_pending();
}

void Animator::on_active_changed(bool) {
  // The argument is ignored because activity alone does not decide: running() also needs the
  // enabled flag and an object that is not about to be destroyed.
  if (running())
    start_running();
  else
    stop_running();
}

void Animator::on_removed() { stop_running(); }

void Animator::start_running() {
  // Repeated notifications while running must not re-enter the state, which would restart its clip
  // and its events.
  if (was_running_) return;
  was_running_ = true;
  for (const auto& tr : transitions_) {
    const Param* p = find_param(tr.param);
    if (p && p->value == tr.value) {
      enter(tr.state);
      return;
    }
  }
  // With neither a default nor a declared state, the empty name is entered.
  enter(!default_state_.empty() ? std::string_view(default_state_)
        : states_.empty()       ? std::string_view()
                                : std::string_view(states_.front()));
}

void Animator::stop_running() {
  if (!was_running_) return;
  was_running_ = false;
  // find_module rather than module: without a queue there is nothing to drop, so none is created.
  if (auto* q = game_object().world().find_module<ClipEventQueue>()) q->drop(*this);
}

void Animator::enter(std::string_view state) {
  World& w = game_object().world();
  // Has to precede the scheduling below, since drop() removes all items of this animator, new ones
  // included.
  if (auto* q = w.find_module<ClipEventQueue>()) q->drop(*this);
  state_ = std::string(state);
  entered_ = w.clock().time();
  const AnimClip* c = clip_of(state_);
  if (!c || c->events.empty()) return;
  auto& q = w.module<ClipEventQueue>();
  // An index stays usable if clips_ grows and moves its elements; a pointer would not.
  const int ci = static_cast<int>(c - clips_.data());
  // Due times are absolute game time: entered at 10.0, an event at 0.25 is due at 10.25.
  for (size_t e = 0; e < c->events.size(); ++e)
    q.schedule(*this, ci, static_cast<int>(e), entered_ + c->events[e].time);
}

// ---------------------------------------------------------------------------
// The queue

void ClipEventQueue::schedule(const Animator& a, int clip, int event, double due) {
  Item it{due, next_order_++, a.game_object().id(), a.serial(), clip, event};
  // The order number breaks ties, so events due at the same time fire in the order they were
  // scheduled.
  auto pos = std::upper_bound(items_.begin(), items_.end(), it, [](const Item& x, const Item& y) {
    return x.due < y.due || (x.due == y.due && x.order < y.order);
  });
  items_.insert(pos, it);
}

void ClipEventQueue::drop(const Animator& a) {
  const ObjectId id = a.game_object().id();
  const uint64_t serial = a.serial();
  items_.erase(
      std::remove_if(items_.begin(), items_.end(), [&](const Item& it) { return it.obj == id && it.serial == serial; }),
      items_.end());
}

void ClipEventQueue::on_delayed_calls() {
  const double now = world_.clock().time() + kTimeEpsilon;
  // Events scheduled from here on (an event whose handler plays a state with an
  // event at 0, or a loop of length ~0) wait for the next frame, like delayed calls.
  const uint64_t limit = next_order_;
  size_t i = 0;
  while (i < items_.size() && items_[i].due <= now) {
    if (items_[i].order >= limit) {
      ++i;
      continue;
    }
    // Copied and erased before anything else, so an item whose animator is gone, stopped or
    // changed is discarded by the `continue`s below and is not tried again.
    Item it = items_[i];
    items_.erase(items_.begin() + static_cast<long>(i));
    GameObject* o = world_.get(it.obj);
    auto* a = o ? dynamic_cast<Animator*>(o->component_by_serial(it.serial)) : nullptr;
    if (!a || !a->running()) continue;
    const auto ci = static_cast<size_t>(it.clip);
    if (ci >= a->clips_.size() || static_cast<size_t>(it.event) >= a->clips_[ci].events.size()) continue;
    // The next round counts from the due time, not from now, so a loop does not drift: due at 1.0
    // with length 0.5 and handled at 1.02, it is next due at 1.5. That new item has an order past
    // `limit`, so an event fires at most once per pass.
    const AnimClip& clip = a->clips_[ci];
    // Schedule the next round before firing: the handler may play another state,
    // which must be able to drop it.
    if (clip.loop && clip.length > 0) schedule(*a, it.clip, it.event, it.due + clip.length);
    OpBinding binding =
        clip.events[static_cast<size_t>(it.event)].binding;  // a copy: the handler may change the controller
    binding.fire();
    // The erase and inserts above keep the list sorted; restart from the front
    // since the position of `i` is not known after the handler ran.
    i = 0;
  }
}

}  // namespace eng
