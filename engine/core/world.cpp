#include "engine/core/world.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "engine/core/registry.hpp"

namespace eng {

namespace {
constexpr double kTimeEpsilon = 1e-9;
// Rounds of start calls per pass: scripts whose start activates further scripts
// get theirs in the same pass, up to this depth; the rest wait for the next frame.
constexpr int kStartRounds = 16;
// Rounds of destruction per frame: destroy handlers that destroy more objects get
// them destroyed in the same frame, up to this depth; the rest go next frame.
constexpr int kDestroyRounds = 16;
// Frames in a row in which a delayed call placed another at delay 0: past this the
// chain is a loop that never waits and is stopped.
constexpr uint32_t kMaxDelayZeroChain = 1000;
// A fault that repeats is logged again after this many real seconds, with a count.
constexpr double kFaultRepeatSeconds = 10;

// Object generations come from one counter for the whole process, so a handle kept
// from an earlier world (a static singleton, a test's saved id) never names an
// object of a later one: it reads as gone. 0 is never used.
uint32_t g_last_gen = 0;
uint32_t next_generation() {
  if (++g_last_gen == 0) ++g_last_gen;
  return g_last_gen;
}

// The heap's order: the call that falls due first (then the one placed first) on top.
template <class V>
bool falls_due_later(const V& a, const V& b) {
  return a.due > b.due || (a.due == b.due && a.order > b.order);
}

// Edit distance, ignoring case, for "did you mean" hints.
size_t name_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}
}  // namespace

std::string suggest_name(std::string_view name, const std::vector<std::string_view>& candidates) {
  std::string_view best;
  size_t best_d = std::max<size_t>(2, name.size() / 3) + 1;
  for (std::string_view c : candidates) {
    size_t d = name_distance(name, c);
    if (d < best_d) {
      best_d = d;
      best = c;
    }
  }
  return std::string(best);
}

World* World::current_ = nullptr;

World* World::current() { return current_; }

World& world() {
  if (!World::current()) fault("no world is running");
  return *World::current();
}

namespace {
// The log and the sequences' clock sit below the world; it hands them its own.
void log_to_trace(LogLevel level, std::string_view msg) {
  if (World* w = World::current())
    if (TraceWriter* t = w->trace())
      t->begin("log").str("level", level == LogLevel::Info ? "info" : "error").str("msg", msg).end();
}
const Clock* world_clock() {
  World* w = World::current();
  return w ? &w->clock() : nullptr;
}
}  // namespace

World::World() : previous_(current_) {
  current_ = this;
  set_log_sink(&log_to_trace);
  set_clock_source(&world_clock);
  // The trace is part of every world: the first module, stamped first in a frame.
  const size_t trace_key = WorldModule::key<TraceModule>();
  by_key_.resize(trace_key + 1, nullptr);
  by_key_[trace_key] = &trace_;
  phase_modules_[static_cast<size_t>(FramePhase::FrameBegin)].push_back(&trace_);
  slots_.reserve(1024);
  behaviours_.reserve(256);
  invokes_.reserve(64);
}

World::~World() {
  trace_.set_writer(nullptr);
  // Tear down without script callbacks: the run is over.
  for (auto& s : slots_) s.obj.reset();
  destroy_modules();
  for (WorldStaticBase* s : statics_) {
    if (s->owner_ != this) continue;  // written again by a later world since
    s->owner_ = nullptr;
    s->clear();
  }
  // Out of the chain of live worlds, wherever this one is in it: a world that ends
  // before a newer one leaves no dangling link behind.
  if (current_ == this) {
    current_ = previous_;
  } else {
    for (World* w = current_; w; w = w->previous_) {
      if (w->previous_ == this) {
        w->previous_ = previous_;
        break;
      }
    }
  }
}

WorldStaticBase::~WorldStaticBase() {
  if (owner_) std::erase(owner_->statics_, this);
}

void WorldStaticBase::written() {
  World* w = World::current();
  if (!w || owner_ == w) return;
  owner_ = w;
  w->statics_.push_back(this);
}

size_t WorldModule::next_key() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void World::add_module(size_t key, std::unique_ptr<Module> m, unsigned phases) {
  if (by_key_.size() <= key) by_key_.resize(key + 1, nullptr);
  by_key_[key] = m.get();
  for (size_t p = 0; p < kFramePhases; ++p)
    if (phases & (1u << p)) phase_modules_[p].push_back(m.get());
  modules_.push_back(std::move(m));
}

// By index: a module may make another inside its hook; the new one joins this phase.
void World::run_phase(FramePhase p) {
  std::vector<Module*>& list = phase_modules_[static_cast<size_t>(p)];
  for (size_t i = 0; i < list.size(); ++i) {
    Module* m = list[i];
    switch (p) {
      case FramePhase::FrameBegin:
        m->on_frame_begin();
        break;
      case FramePhase::PhysicsStep:
        m->on_physics_step(clock_.delta_time_exact());
        break;
      case FramePhase::DelayedCalls:
        m->on_delayed_calls();
        break;
      case FramePhase::FrameEnd:
        m->on_frame_end();
        break;
      case FramePhase::SavePoint:
        m->on_save_point();
        break;
    }
  }
}

// In the order they were made, after the objects (whose components may still have
// called on them); the trace stays, without a writer, to the world's end.
void World::destroy_modules() {
  for (auto& list : phase_modules_) list.clear();
  by_key_.clear();
  for (auto& m : modules_) m.reset();
  modules_.clear();
}

// ---------------------------------------------------------------------------
// Objects

GameObject& World::create_object(std::string name, GameObject* parent) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.gen = next_generation();
  s.obj = std::make_unique<GameObject>(*this, ObjectId{index, s.gen}, std::move(name));
  GameObject& o = *s.obj;
  o.scene_slot_ = parent ? parent->scene_slot_ : active_slot_;
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
    o.active_in_hierarchy_ = parent->active_in_hierarchy_;
  } else {
    roots_.push_back(&o);
  }
  return o;
}

GameObject* World::get(ObjectId id) const {
  if (!id.valid() || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  if (s.gen != id.gen || !s.obj) return nullptr;
  return s.obj.get();
}

void World::destroy(GameObject& o) {
  if (o.destroy_pending_) return;
  if (TraceWriter* t = trace()) t->begin("destroy").str("obj", o.path()).str_list("ref", refs_of(o.id_)).end();
  // Descendants go with it; mark them so that lookups skip them from now on.
  std::vector<GameObject*>& stack = walk_scratch_;
  stack.clear();
  stack.push_back(&o);
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->destroy_pending_ = true;
    for (auto* c : g->children_) stack.push_back(c);
  }
  scripts_changed();  // the scripts of pending objects reference nothing any more
  // Held by id: a handler may free the object some other way before its turn.
  destroy_queue_.push_back(o.id_);
}

void World::mark_persistent(GameObject& o) {
  GameObject* root = &o;
  while (root->parent_) root = root->parent_;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->scene_slot_ = 0;
    for (auto* c : g->children_) stack.push_back(c);
  }
}

GameObject* World::find_path(std::string_view path) const {
  if (path.empty() || path[0] != '/') return nullptr;
  path.remove_prefix(1);
  const std::vector<GameObject*>* level = &roots_;
  GameObject* found = nullptr;
  while (true) {
    size_t cut = path.find('/');
    std::string_view part = path.substr(0, cut);
    found = nullptr;
    for (auto* g : *level) {
      if (!g->destroy_pending_ && g->name_ == part) {
        found = g;
        break;
      }
    }
    if (!found) return nullptr;
    if (cut == std::string_view::npos) return found;
    path.remove_prefix(cut + 1);
    level = &found->children_;
  }
}

bool World::comes_before(const GameObject& a, const GameObject& b) const {
  std::vector<const GameObject*> up_a, up_b;  // root first
  for (const GameObject* g = &a; g; g = g->parent()) up_a.push_back(g);
  for (const GameObject* g = &b; g; g = g->parent()) up_b.push_back(g);
  std::reverse(up_a.begin(), up_a.end());
  std::reverse(up_b.begin(), up_b.end());
  size_t i = 0;
  while (i < up_a.size() && i < up_b.size() && up_a[i] == up_b[i]) ++i;
  if (i == up_a.size()) return true;  // a is b or holds it
  if (i == up_b.size()) return false;
  const std::vector<GameObject*>& siblings = i == 0 ? roots_ : up_a[i - 1]->children();
  for (const GameObject* s : siblings) {
    if (s == up_a[i]) return true;
    if (s == up_b[i]) return false;
  }
  return false;
}

GameObject* World::find_with_tag(std::string_view tag) const {
  if (tag == kUntagged) {
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (g->destroy_pending_ || !g->active_in_hierarchy_) continue;
      if (g->tag_ == tag) return g;
      for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
  }
  // An active object's ancestors are all active, and a pending one's descendants are
  // pending too, so each candidate's own flags say whether the walk would reach it.
  auto list = std::find_if(tagged_.begin(), tagged_.end(), [&](const Tagged& t) { return t.tag == tag; });
  if (list == tagged_.end()) return nullptr;
  std::vector<ObjectId>& ids = list->ids;
  GameObject* best = nullptr;
  size_t gone = 0;
  for (ObjectId id : ids) {
    GameObject* g = get(id);
    if (!g) {
      ++gone;
      continue;
    }
    if (g->destroy_pending_ || !g->active_in_hierarchy_ || g->tag_ != tag) continue;
    if (!best || comes_before(*g, *best)) best = g;
  }
  if (gone > 16 && gone * 2 > ids.size()) std::erase_if(ids, [this](ObjectId id) { return get(id) == nullptr; });
  return best;
}

void World::note_tagged(GameObject& o) {
  auto list = std::find_if(tagged_.begin(), tagged_.end(), [&](const Tagged& t) { return t.tag == o.tag(); });
  if (list == tagged_.end()) list = tagged_.insert(tagged_.end(), Tagged{o.tag(), {}});
  std::vector<ObjectId>& ids = list->ids;
  // Given back a tag it had before, it is still in that list.
  if (o.tag_listed_ && std::find(ids.begin(), ids.end(), o.id()) != ids.end()) return;
  o.tag_listed_ = true;
  // Before the list grows, drop the gone (a tag no one looks up is never pruned there).
  if (ids.size() >= 64 && ids.size() == ids.capacity())
    std::erase_if(ids, [this](ObjectId id) { return get(id) == nullptr; });
  ids.push_back(o.id());
}

Behaviour* World::find_script(std::string_view class_name) const {
  if (const Behaviour* const* hit = cached_script(nullptr, class_name)) return const_cast<Behaviour*>(*hit);
  Behaviour* found = nullptr;
  for (auto* b : behaviours_)
    if (b && !b->game_object().destroy_pending_ && b->type_name() == class_name) {
      found = b;
      break;
    }
  cache_script(nullptr, class_name, found);
  return found;
}

const Behaviour* const* World::cached_script(const std::type_info* type, std::string_view name) const {
  if (found_scripts_epoch_ != scripts_epoch_) {
    found_scripts_.clear();
    found_scripts_epoch_ = scripts_epoch_;
    return nullptr;
  }
  for (const FoundScript& f : found_scripts_)
    if (f.type == type && (type || f.name == name)) return &f.script;
  return nullptr;
}

void World::cache_script(const std::type_info* type, std::string_view name, Behaviour* script) const {
  found_scripts_.push_back({type, type ? std::string() : std::string(name), script});
}

namespace {
uint64_t ref_key(ObjectId id) { return (uint64_t{id.index} << 32) | id.gen; }
}  // namespace

const std::vector<std::string>& World::refs_of(ObjectId id) const {
  static const std::vector<std::string> kNone;
  if (ref_index_writes_ != RefWrites::count() || ref_index_scripts_ != scripts_epoch_) build_ref_index();
  auto it = ref_index_.find(ref_key(id));
  return it == ref_index_.end() ? kNone : it->second;
}

void World::refs_of(ObjectId id, std::vector<std::string>& out) const {
  const std::vector<std::string>& names = refs_of(id);
  out.insert(out.end(), names.begin(), names.end());
}

void World::build_ref_index() const {
  ref_index_.clear();
  for (auto* b : behaviours_) {
    if (!b || !b->class_ || b->game_object().destroy_pending_) continue;
    for (const FieldInfo& f : b->class_->fields) {
      if (!f.ids) continue;
      ids_scratch_.clear();
      f.ids(*b, ids_scratch_);
      for (size_t k = 0; k < ids_scratch_.size(); ++k) {
        if (!ids_scratch_[k].valid()) continue;
        auto& names = ref_index_[ref_key(ids_scratch_[k])];
        if (f.is_list())
          names.push_back(fmt::format("{}.{}[{}]", b->class_->name, f.name, k));
        else
          names.push_back(fmt::format("{}.{}", b->class_->name, f.name));
      }
    }
  }
  ref_index_writes_ = RefWrites::count();
  ref_index_scripts_ = scripts_epoch_;
}

void World::on_component_attached(Component& c) {
  c.serial_ = next_serial_++;
  if (auto* b = dynamic_cast<Behaviour*>(&c)) {
    b->index_ = static_cast<uint32_t>(behaviours_.size());
    behaviours_.push_back(b);
    scripts_changed();
    on_behaviour_attached(*b);
    if (!building_ && b->active_and_enabled()) {
      send_enable(*b);
      queue_start(*b);
    }
  } else if (!building_) {
    c.on_active_changed(c.game_object().active_in_hierarchy());
  }
}

void World::on_behaviour_attached(Behaviour& b) {
  if (b.loaded_ || building_ || !b.game_object().active_in_hierarchy()) return;
  b.loaded_ = true;
  guard(&b, "loaded", [&] { b.on_loaded(); });
}

void World::queue_start(Behaviour& b) {
  if (b.started_ || b.start_queued_) return;
  b.start_queued_ = true;
  start_queue_.push_back({b.game_object().id_, b.serial_});
}

void World::send_enable(Behaviour& b) {
  if (b.enable_sent_) return;
  b.enable_sent_ = true;
  guard(&b, "enabled", [&] { b.on_enable(); });
}

void World::send_disable(Behaviour& b) {
  if (!b.enable_sent_) return;
  b.enable_sent_ = false;
  guard(&b, "disabled", [&] { b.on_disable(); });
}

Behaviour* World::live_script(ObjectId owner, uint64_t serial) const {
  GameObject* o = get(owner);
  if (!o) return nullptr;
  return dynamic_cast<Behaviour*>(o->component_by_serial(serial));
}

// ---------------------------------------------------------------------------
// Scenes

bool World::open_scene(std::string_view name, std::string* error, bool trace_loading) {
  std::string err;
  if (!source_ || !source_->has_scene(name)) {
    err = fmt::format("scene \"{}\" is not in the build", name);
    log_fault(fmt::format("Scene '{}' couldn't be loaded because it is not in the build", name));
    if (error) *error = err;
    return false;
  }
  if (trace() && trace_loading) trace()->begin("scene").str("name", name).str("op", "loading").end();
  unload_active_scene();
  ++active_slot_;
  size_t first_behaviour = behaviours_.size();
  size_t first_slot = slots_.size();
  ++building_;
  bool ok = source_->build_scene(*this, name, err);
  --building_;
  if (!ok) {
    log_fault(fmt::format("scene \"{}\" could not be built: {}", name, err));
    if (error) *error = err;
    // Whatever was built half-way goes; the world has no active scene now.
    std::vector<GameObject*> half;
    for (auto* r : roots_)
      if (r->scene_slot_ == active_slot_) half.push_back(r);
    destroy_objects(half);
    active_scene_.clear();
    return false;
  }
  (void)first_slot;
  active_scene_ = std::string(name);
  awake_built_objects(first_behaviour);
  if (TraceWriter* t = trace()) t->begin("scene").str("name", name).str("op", "opened").end();
  return true;
}

// The awake pass of a freshly built scene: engine components learn their activity;
// scripts of active objects are loaded and enabled, one script at a time, in
// file order; their start comes in the next start pass.
void World::awake_built_objects(size_t first_behaviour) {
  std::vector<GameObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
    if ((*it)->scene_slot_ == active_slot_) stack.push_back(*it);
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    for (auto& c : g->components_)
      if (!dynamic_cast<Behaviour*>(c.get())) c->on_active_changed(g->active_in_hierarchy_);
    for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(*it);
  }
  for (size_t i = first_behaviour; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (!b || !b->game_object().active_in_hierarchy_) continue;
    on_behaviour_attached(*b);
    if (b->enabled_) {
      send_enable(*b);
      queue_start(*b);
    }
  }
}

void World::unload_active_scene() {
  if (active_scene_.empty()) return;
  std::vector<GameObject*> doomed;
  for (auto* r : roots_)
    if (r->scene_slot_ != 0) doomed.push_back(r);
  destroy_objects(doomed);
  // Loads started by the closing scene keep going; their handles are shared.
  if (TraceWriter* t = trace()) t->begin("scene").str("name", active_scene_).str("op", "closed").end();
  active_scene_.clear();
}

std::shared_ptr<AsyncLoad> World::load_scene_async(std::string_view name) {
  auto op = std::make_shared<AsyncLoad>();
  op->scene_ = std::string(name);
  if (!source_ || !source_->has_scene(name)) {
    op->failed_ = true;
    log_fault(
        fmt::format("Scene '{}' couldn't be loaded because it is not in the build; the current scene stays", name));
    return op;
  }
  op->started_real_ = clock_.real_time();
  if (TraceWriter* t = trace()) t->begin("scene").str("name", name).str("op", "loading").end();
  loads_.push_back(op);
  return op;
}

void World::update_loads() {
  for (auto& op : loads_) {
    double elapsed = clock_.real_time() - op->started_real_;
    double p = load_seconds_ <= 0 ? 0.9 : 0.9 * elapsed / load_seconds_;
    op->progress_ = static_cast<float>(std::min(0.9, p));
  }
}

void World::switch_scene_if_ready() {
  for (size_t i = 0; i < loads_.size(); ++i) {
    auto op = loads_[i];
    if (op->progress_ < 0.9f || !op->allow_) continue;
    loads_.erase(loads_.begin() + static_cast<long>(i));
    std::string err;
    if (open_scene(op->scene_, &err, false)) {
      op->progress_ = 1;
      op->done_ = true;
    } else {
      op->failed_ = true;
    }
    return;  // one switch per frame
  }
}

// ---------------------------------------------------------------------------
// The frame

void World::begin_frame(double real_dt) {
  clock_.advance(real_dt);
  run_phase(FramePhase::FrameBegin);
}

void World::start_pending() {
  for (int round = 0; !start_queue_.empty(); ++round) {
    if (round == kStartRounds) {
      log_fault(fmt::format(
          "start: scripts kept activating more scripts for {} rounds; {} wait for the next frame. A start that "
          "activates the object that activated it loops: activate a group once, from one place",
          kStartRounds, start_queue_.size()));
      return;
    }
    start_batch_.swap(start_queue_);
    start_queue_.clear();
    for (const StartEntry& e : start_batch_) {
      Behaviour* b = live_script(e.owner, e.serial);
      if (!b) continue;  // destroyed while it waited
      b->start_queued_ = false;
      if (b->started_ || !b->active_and_enabled()) continue;
      b->started_ = true;
      guard(b, "start", [&] { b->on_start(); });
    }
    start_batch_.clear();
  }
}

void World::run_frame() {
  // 1. start
  start_pending();
  // 2. physics and its events
  run_phase(FramePhase::PhysicsStep);
  // 3. update
  start_pending();
  for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->started_ && b->active_and_enabled()) guard(b, "update", [&] { b->on_update(); });
  }
  // 4. sequences
  run_sequences();
  // 5. delayed calls
  run_invokes();
  run_phase(FramePhase::DelayedCalls);
  // 6. late update
  for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->started_ && b->active_and_enabled()) guard(b, "late update", [&] { b->on_late_update(); });
  }
  // 7. destruction, scene switch, saving
  finish_destruction();
  // The switch looks at the progress scripts saw this frame; the new progress is
  // seen next frame. So a load that reaches 0.9 shows it for a frame before the
  // scene changes, as a real loader's last frame would.
  switch_scene_if_ready();
  update_loads();
  run_phase(FramePhase::FrameEnd);
}

void World::finish_destruction() {
  // Destroy handlers may destroy more; keep going until the queue is empty.
  for (int round = 0; !destroy_queue_.empty(); ++round) {
    if (round == kDestroyRounds) {
      log_fault(fmt::format(
          "destruction: destroy handlers kept destroying more objects for {} rounds; {} go at the end of the next "
          "frame. Destroy a group at once (an object takes its children with it) instead of from each other's "
          "handlers",
          kDestroyRounds, destroy_queue_.size()));
      break;
    }
    destroy_batch_.clear();
    for (ObjectId id : destroy_queue_)
      if (GameObject* g = get(id)) destroy_batch_.push_back(g);
    destroy_queue_.clear();
    destroy_objects(destroy_batch_);
  }
  compact_behaviours();
}

void World::compact_behaviours() {
  if (behaviour_holes_ == 0) return;
  size_t k = 0;
  for (Behaviour* b : behaviours_) {
    if (!b) continue;
    b->index_ = static_cast<uint32_t>(k);
    behaviours_[k++] = b;
  }
  behaviours_.resize(k);
  behaviour_holes_ = 0;
}

void World::destroy_objects(std::vector<GameObject*>& tops) {
  for (GameObject* g : tops) g->dying_ = true;
  // An object below another one of the batch goes with that one.
  size_t k = 0;
  for (GameObject* g : tops) {
    bool below = false;
    for (GameObject* p = g->parent_; p && !below; p = p->parent_) below = p->dying_;
    if (!below) tops[k++] = g;
  }
  tops.resize(k);
  // Callbacks, with every object of the batch still in place.
  for (size_t i = 0; i < tops.size(); ++i) destroy_callbacks(*tops[i]);
  // One pass over each list that loses members.
  bool roots_dirty = false;
  dirty_parents_.clear();
  for (GameObject* g : tops) {
    if (!g->parent_) {
      roots_dirty = true;
    } else if (!g->parent_->list_dirty_) {
      g->parent_->list_dirty_ = true;
      dirty_parents_.push_back(g->parent_);
    }
  }
  auto dying = [](const GameObject* g) { return g->dying_; };
  if (roots_dirty) roots_.erase(std::remove_if(roots_.begin(), roots_.end(), dying), roots_.end());
  for (GameObject* p : dirty_parents_) {
    p->children_.erase(std::remove_if(p->children_.begin(), p->children_.end(), dying), p->children_.end());
    p->list_dirty_ = false;
  }
  for (GameObject* g : tops) free_subtree(*g);
}

// Children first (the last child first), so that every object hears of its end after
// what hangs below it.
void World::destroy_callbacks(GameObject& o) {
  for (size_t i = o.children_.size(); i-- > 0;)
    if (i < o.children_.size()) destroy_callbacks(*o.children_[i]);
  o.dying_ = true;
  o.destroy_pending_ = true;
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      if (b->enable_sent_) send_disable(*b);
      if (b->loaded_) guard(b, "destroy", [&] { b->on_destroy(); });
      if (b->index_ < behaviours_.size() && behaviours_[b->index_] == b) {
        behaviours_[b->index_] = nullptr;
        ++behaviour_holes_;
      }
      scripts_changed();
      // Its queued calls are dead now; they are skipped when they come up.
      live_invokes_ -= b->pending_total_;
      b->pending_total_ = 0;
      b->pending_ops_.clear();
    } else {
      c->on_removed();
    }
  }
  stop_sequences_of(o.id_);
}

void World::free_subtree(GameObject& o) {
  for (GameObject* c : o.children_) free_subtree(*c);
  uint32_t index = o.id_.index;
  Slot& s = slots_[index];
  s.obj.reset();
  s.gen = 0;
  free_.push_back(index);
}

// ---------------------------------------------------------------------------
// Guard and calls

// A fault names the scene file of the script. One that repeats (an unset reference
// read every frame) is logged once, then at most every kFaultRepeatSeconds with the
// count of the repeats in between; the trace still gets an "error" event each time.
void World::report_fault(const Behaviour* b, std::string_view op, std::string_view msg) {
  std::string script = b ? std::string(b->type_name()) : std::string("engine");
  std::string text(msg);
  if (b && !b->source_file().empty() && msg.find(b->source_file()) == std::string_view::npos)
    text += fmt::format(" ({})", b->source_file());
  std::string line = fmt::format("{}.{}: {}", script, op, text);
  const double now = clock_.real_time();
  auto [it, fresh] = fault_repeats_.try_emplace(line, FaultRepeat{now, 0});
  if (fresh) {
    log_fault(line);
  } else if (now + kTimeEpsilon >= it->second.logged_at + kFaultRepeatSeconds) {
    log_fault(fmt::format("{} (and {} more times)", line, it->second.repeats));
    it->second = FaultRepeat{now, 0};
  } else {
    ++it->second.repeats;
  }
  if (TraceWriter* t = trace()) t->begin("error").str("script", script).str("method", op).str("msg", text).end();
}

bool World::call_op(Behaviour& b, const OpInfo& op, const OpArg& arg) {
  return guard(&b, op.name, [&] { op.call(b, arg); });
}

// ---------------------------------------------------------------------------
// Delayed calls

const std::string& World::Invocation::name() const { return op ? op->name : *missing; }

// The world's copy of a name that the script's class lacks, made (and warned about,
// once per class and name) when `create` is set; an empty string when not found.
const std::string& World::missing_name(const Behaviour& b, std::string_view name, bool create) {
  static const std::string none;
  for (const MissingName& m : missing_names_)
    if (m.cls == b.class_ && m.name == name) return m.name;
  if (!create) return none;
  missing_names_.push_back({b.class_, std::string(name)});
  if (b.class_) {
    std::vector<std::string_view> ops;
    for (const OpInfo& o : b.class_->ops)
      if (o.arg == ArgKind::None) ops.push_back(o.name);
    std::string hint = suggest_name(name, ops);
    log_fault(fmt::format("{}: a delayed call of {} will do nothing: {} has no operation {}{}", b.type_name(), name,
                          b.type_name(), name, hint.empty() ? "" : fmt::format(" (did you mean {}?)", hint)));
  }
  return missing_names_.back().name;
}

const void* World::op_key(const Behaviour& b, std::string_view name) {
  if (const OpInfo* op = b.class_ ? b.class_->find_op(name) : nullptr) return op;
  const std::string& m = missing_name(b, name, false);
  return m.empty() ? nullptr : &m;
}

void World::invoke(Behaviour& b, std::string_view name, double delay) {
  if (TraceWriter* t = trace()) {
    t->begin("invoke")
        .str("obj", b.game_object().path())
        .str("script", b.type_name())
        .str("method", name)
        .flt("delay", static_cast<float>(delay))
        .end();
  }
  Invocation v{clock_.time() + std::max(0.0, delay),
               next_invoke_order_++,
               b.game_object().id_,
               b.serial(),
               b.class_ ? b.class_->find_op(name) : nullptr,
               nullptr,
               0};
  if (!v.op) {
    v.missing = &missing_name(b, name, true);
  } else if (v.op->arg != ArgKind::None) {
    // Warned once per class and name, as a missing one is.
    if (missing_name(b, name, false).empty()) {
      missing_names_.push_back({b.class_, std::string(name)});
      log_fault(fmt::format("{}: a delayed call of {} will do nothing: {} takes {}, and a delayed call passes none",
                            b.type_name(), name, name, arg_kind_name(v.op->arg)));
    }
  }
  if (in_invokes_ && delay <= 0) {
    v.chain = firing_chain_ + 1;
    if (v.chain > kMaxDelayZeroChain) {
      log_fault(
          fmt::format("{}.{}: stopped a chain of delayed calls that placed each other at delay 0 for {} frames "
                      "in a row. Work that runs every frame belongs in update (or a sequence that waits "
                      "next_frame()); a call that waits for something needs a delay",
                      b.type_name(), name, kMaxDelayZeroChain));
      return;
    }
  }
  Behaviour::PendingOp* p = b.pending_op(v.key());
  if (!p) {
    b.pending_ops_.push_back({v.key(), 0, 0});
    p = &b.pending_ops_.back();
  }
  ++p->count;
  ++b.pending_total_;
  ++live_invokes_;
  if (in_invokes_) {
    placed_in_phase_.push_back(v);
  } else {
    invokes_.push_back(v);
    std::push_heap(invokes_.begin(), invokes_.end(), falls_due_later<Invocation>);
  }
}

bool World::is_invoking(const Behaviour& b, std::string_view name) const {
  if (name.empty()) return b.pending_total_ > 0;
  auto& self = const_cast<World&>(*this);
  auto& bb = const_cast<Behaviour&>(b);
  const void* key = self.op_key(b, name);
  Behaviour::PendingOp* p = key ? bb.pending_op(key) : nullptr;
  return p && p->count > 0;
}

void World::cancel_invoke(const Behaviour& cb, std::string_view name) {
  auto& b = const_cast<Behaviour&>(cb);
  // Every call placed so far (this one's order is the next one's) is cancelled.
  const uint64_t mark = next_invoke_order_;
  if (name.empty()) {
    b.cancelled_all_before_ = mark;
    for (auto& p : b.pending_ops_) p.count = 0;
    live_invokes_ -= b.pending_total_;
    b.pending_total_ = 0;
  } else {
    const void* key = op_key(b, name);
    Behaviour::PendingOp* p = key ? b.pending_op(key) : nullptr;
    if (!p) return;
    p->cancelled_before = mark;
    live_invokes_ -= p->count;
    b.pending_total_ -= p->count;
    p->count = 0;
  }
  drop_dead_invokes();
}

// Cancelled calls are dropped when they come up; when they outnumber the live ones
// the heap is rebuilt without them, so that placing and cancelling far-off calls
// again and again keeps the queue at the size of what is live.
void World::drop_dead_invokes() {
  if (invokes_.size() < 64 || invokes_.size() <= 2 * live_invokes_) return;
  auto dead = [&](const Invocation& v) {
    Behaviour* b = live_script(v.owner, v.serial);
    if (!b || v.order < b->cancelled_all_before_) return true;
    Behaviour::PendingOp* p = b->pending_op(v.key());
    return !p || v.order < p->cancelled_before;
  };
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), dead), invokes_.end());
  std::make_heap(invokes_.begin(), invokes_.end(), falls_due_later<Invocation>);
}

void World::run_invokes() {
  // Calls placed from here on wait for the next frame: they go to placed_in_phase_.
  in_invokes_ = true;
  const double now = clock_.time() + kTimeEpsilon;
  while (!invokes_.empty() && invokes_.front().due <= now) {
    std::pop_heap(invokes_.begin(), invokes_.end(), falls_due_later<Invocation>);
    Invocation v = invokes_.back();
    invokes_.pop_back();
    Behaviour* b = live_script(v.owner, v.serial);
    if (!b || v.order < b->cancelled_all_before_) continue;
    Behaviour::PendingOp* p = b->pending_op(v.key());
    if (!p || v.order < p->cancelled_before) continue;
    --p->count;
    --b->pending_total_;
    --live_invokes_;
    bool missing = !v.op || v.op->arg != ArgKind::None;
    if (TraceWriter* t = trace()) {
      t->begin("call")
          .str("obj", b->game_object().path())
          .str("script", b->type_name())
          .str("method", v.name())
          .boolean("missing", missing)
          .end();
    }
    if (missing) continue;
    firing_chain_ = v.chain;
    call_op(*b, *v.op, OpArg{});
    firing_chain_ = 0;
  }
  in_invokes_ = false;
  for (const Invocation& v : placed_in_phase_) {
    invokes_.push_back(v);
    std::push_heap(invokes_.begin(), invokes_.end(), falls_due_later<Invocation>);
  }
  placed_in_phase_.clear();
}

// ---------------------------------------------------------------------------
// Sequences

void World::start_sequence(Behaviour& b, std::string_view name, Sequence seq) {
  if (!seq.valid()) return;
  if (!b.game_object().active_in_hierarchy_ || b.game_object().destroy_pending_) {
    log_fault(fmt::format("{}: sequence {} not started: its object {} is inactive", b.type_name(), name,
                          b.game_object().path()));
    return;
  }
  sequences_.push_back(Running{b.game_object().id_, b.serial(), std::string(name), std::move(seq)});
  ++b.game_object().sequences_;
  Running& r = sequences_.back();
  // The first step runs at once, up to the first wait.
  Sequence::Handle h = r.seq.handle();
  guard(&b, r.name, [&] { Sequence::resume_handle(h); });
}

void World::stop_sequences(const Behaviour& b) {
  for (auto& r : sequences_)
    if (r.owner == b.game_object().id_ && r.serial == b.serial()) r.cancelled = true;
}

void World::stop_sequences_of(ObjectId owner) {
  if (GameObject* o = get(owner); o && o->sequences_ == 0) return;
  for (auto& r : sequences_)
    if (r.owner == owner) r.cancelled = true;
}

size_t World::running_sequences() const {
  size_t n = 0;
  for (const auto& r : sequences_)
    if (!r.cancelled && !r.seq.done()) ++n;
  return n;
}

void World::run_sequences() {
  for (size_t i = 0, n = sequences_.size(); i < n; ++i) {
    Running& r = sequences_[i];
    if (r.cancelled || r.seq.done() || !r.seq.due()) continue;
    Behaviour* b = live_script(r.owner, r.serial);
    if (!b) {
      r.cancelled = true;
      continue;
    }
    Sequence::Handle h = r.seq.handle();
    // `r` may move if the step starts another sequence; use the index afterwards.
    guard(b, r.name, [&] { Sequence::resume_handle(h); });
  }
  // Coroutine frames are only freed here, never while one of them is running.
  auto over = [](const Running& r) { return r.cancelled || r.seq.done(); };
  if (std::any_of(sequences_.begin(), sequences_.end(), over)) {
    for (const Running& r : sequences_)
      if (over(r))
        if (GameObject* o = get(r.owner)) --o->sequences_;
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), over), sequences_.end());
  }
}

// ---------------------------------------------------------------------------
// Application

void World::set_time_scale(float s) {
  clock_.set_time_scale_raw(s);
  if (TraceWriter* t = trace()) t->begin("timescale").flt("v", clock_.time_scale()).end();
}

void World::set_target_fps(int fps) {
  clock_.set_target_fps_raw(fps);
  if (TraceWriter* t = trace()) t->begin("screen").integer("fps", fps).end();
}

void World::set_sleep_never() {
  clock_.set_sleep_never_raw(true);
  if (TraceWriter* t = trace()) t->begin("screen").str("sleep", "never").end();
}

void World::app_pause(bool paused) {
  for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->loaded_ && b->active_and_enabled())
      guard(b, paused ? "app pause" : "app resume", [&] { b->on_app_pause(paused); });
  }
  if (paused) run_phase(FramePhase::SavePoint);
}

void World::quit() {
  if (quit_) return;
  quit_ = true;
  if (TraceWriter* t = trace()) t->begin("quit").end();
  run_phase(FramePhase::SavePoint);
}

void World::open_url(std::string_view url) {
  if (TraceWriter* t = trace()) t->begin("url").str("v", url).end();
  if (url_opener_) url_opener_(url);
}

}  // namespace eng
