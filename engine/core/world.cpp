#include "engine/core/world.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/content/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/prefs/pref_store.hpp"

namespace eng {

namespace {
constexpr double kTimeEpsilon = 1e-9;
// Rounds of start calls per pass: scripts whose start activates further scripts
// get theirs in the same pass, up to this depth; the rest wait for the next frame.
constexpr int kStartRounds = 16;
}  // namespace

World* World::current_ = nullptr;

World* World::current() { return current_; }

World& world() {
  if (!World::current()) fault("no world is running");
  return *World::current();
}

World::World() : previous_(current_) {
  current_ = this;
  slots_.reserve(1024);
  behaviours_.reserve(256);
  invokes_.reserve(64);
}

World::~World() {
  trace_ = nullptr;
  // Tear down without script callbacks: the run is over.
  for (auto& s : slots_) s.obj.reset();
  physics_.reset();
  if (current_ == this) current_ = previous_;
}

void World::set_trace(TraceWriter* t) {
  trace_ = t;
  if (trace_) trace_->set_stamp(clock_.frame(), clock_.time(), clock_.real_time());
}

PrefStore& World::prefs_or_memory() {
  if (!prefs_) {
    own_prefs_ = std::make_unique<PrefStore>(PrefStore::in_memory());
    prefs_ = own_prefs_.get();
  }
  return *prefs_;
}

PhysicsScene& World::physics() {
  if (!physics_) physics_ = std::make_unique<PhysicsScene>(*this);
  return *physics_;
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
  if (trace_) trace_->begin("destroy").str("obj", o.path()).str_list("ref", refs_of(o.id_)).end();
  // Descendants go with it; mark them so that lookups skip them from now on.
  std::vector<GameObject*> stack{&o};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->destroy_pending_ = true;
    for (auto* c : g->children_) stack.push_back(c);
  }
  scripts_changed();  // the scripts of pending objects reference nothing any more
  destroy_queue_.push_back(&o);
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

GameObject* World::find_with_tag(std::string_view tag) const {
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

Behaviour* World::find_script(std::string_view class_name) const {
  for (auto* b : behaviours_)
    if (b && !b->game_object().destroy_pending_ && b->type_name() == class_name) return b;
  return nullptr;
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
  start_queue_.push_back(&b);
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
    log_error(fmt::format("Scene '{}' couldn't be loaded because it is not in the build", name));
    if (error) *error = err;
    return false;
  }
  if (trace_ && trace_loading) trace_->begin("scene").str("name", name).str("op", "loading").end();
  unload_active_scene();
  ++active_slot_;
  size_t first_behaviour = behaviours_.size();
  size_t first_slot = slots_.size();
  ++building_;
  bool ok = source_->build_scene(*this, name, err);
  --building_;
  if (!ok) {
    log_error(fmt::format("scene \"{}\" could not be built: {}", name, err));
    if (error) *error = err;
    // Whatever was built half-way goes; the world has no active scene now.
    for (auto* r : std::vector<GameObject*>(roots_))
      if (r->scene_slot_ == active_slot_) destroy_now(*r);
    active_scene_.clear();
    return false;
  }
  (void)first_slot;
  active_scene_ = std::string(name);
  awake_built_objects(first_behaviour);
  if (trace_) trace_->begin("scene").str("name", name).str("op", "opened").end();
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
  for (auto* r : doomed) destroy_now(*r);
  // Loads started by the closing scene keep going; their handles are shared.
  if (trace_) trace_->begin("scene").str("name", active_scene_).str("op", "closed").end();
  active_scene_.clear();
}

std::shared_ptr<AsyncLoad> World::load_scene_async(std::string_view name) {
  auto op = std::make_shared<AsyncLoad>();
  op->scene_ = std::string(name);
  if (!source_ || !source_->has_scene(name)) {
    op->failed_ = true;
    log_error(
        fmt::format("Scene '{}' couldn't be loaded because it is not in the build; the current scene stays", name));
    return op;
  }
  op->started_real_ = clock_.real_time();
  if (trace_) trace_->begin("scene").str("name", name).str("op", "loading").end();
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
  if (trace_) trace_->set_stamp(clock_.frame(), clock_.time(), clock_.real_time());
}

void World::start_pending() {
  for (int round = 0; round < kStartRounds && !start_queue_.empty(); ++round) {
    start_batch_.swap(start_queue_);
    start_queue_.clear();
    for (Behaviour* b : start_batch_) {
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
  if (physics_) physics_->step(clock_.delta_time_exact());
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
  for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->on_delayed_calls();  // may add modules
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
  persist_prefs();
}

void World::finish_destruction() {
  // Destroy handlers may destroy more; keep going until the queue is empty.
  while (!destroy_queue_.empty()) {
    std::vector<GameObject*> batch;
    batch.swap(destroy_queue_);
    for (GameObject* g : batch)
      if (get(g->id_) == g) destroy_now(*g);
  }
  behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
}

void World::destroy_now(GameObject& o) {
  // Children first, so that every object is freed after what hangs below it.
  while (!o.children_.empty()) destroy_now(*o.children_.back());
  for (auto& c : o.components_) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      if (b->enable_sent_) send_disable(*b);
      if (b->loaded_) guard(b, "destroy", [&] { b->on_destroy(); });
      auto it = std::find(behaviours_.begin(), behaviours_.end(), b);
      if (it != behaviours_.end()) *it = nullptr;
      scripts_changed();
      start_queue_.erase(std::remove(start_queue_.begin(), start_queue_.end(), b), start_queue_.end());
    } else {
      c->on_removed();
    }
  }
  stop_sequences_of(o.id_);
  invokes_.erase(
      std::remove_if(invokes_.begin(), invokes_.end(), [&](const Invocation& v) { return v.owner == o.id_; }),
      invokes_.end());
  auto& list = o.parent_ ? o.parent_->children_ : roots_;
  list.erase(std::remove(list.begin(), list.end(), &o), list.end());
  destroy_queue_.erase(std::remove(destroy_queue_.begin(), destroy_queue_.end(), &o), destroy_queue_.end());
  Slot& s = slots_[o.id_.index];
  uint32_t index = o.id_.index;
  s.obj.reset();
  s.gen = s.gen + 1 == 0 ? 1 : s.gen + 1;
  free_.push_back(index);
}

// ---------------------------------------------------------------------------
// Guard and calls

void World::report_fault(const Behaviour* b, std::string_view op, std::string_view msg) {
  std::string script = b ? std::string(b->type_name()) : std::string("engine");
  log_error(fmt::format("{}.{}: {}", script, op, msg));
  if (trace_) trace_->begin("error").str("script", script).str("method", op).str("msg", msg).end();
}

bool World::call_op(Behaviour& b, const OpInfo& op, const OpArg& arg) {
  return guard(&b, op.name, [&] { op.call(b, arg); });
}

// ---------------------------------------------------------------------------
// Delayed calls

void World::invoke(Behaviour& b, std::string_view op, double delay) {
  Invocation v{b.game_object().id_, b.serial(), std::string(op), clock_.time() + std::max(0.0, delay),
               next_invoke_order_++};
  auto pos = std::upper_bound(invokes_.begin(), invokes_.end(), v, [](const Invocation& a, const Invocation& c) {
    return a.due < c.due || (a.due == c.due && a.order < c.order);
  });
  if (trace_) {
    trace_->begin("invoke")
        .str("obj", b.game_object().path())
        .str("script", b.type_name())
        .str("method", op)
        .flt("delay", static_cast<float>(delay))
        .end();
  }
  invokes_.insert(pos, std::move(v));
}

bool World::is_invoking(const Behaviour& b, std::string_view op) const {
  for (const auto& v : invokes_)
    if (v.owner == b.game_object().id_ && v.serial == b.serial() && (op.empty() || v.op == op)) return true;
  return false;
}

void World::cancel_invoke(const Behaviour& b, std::string_view op) {
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [&](const Invocation& v) {
                                  return v.owner == b.game_object().id_ && v.serial == b.serial() &&
                                         (op.empty() || v.op == op);
                                }),
                 invokes_.end());
}

void World::run_invokes() {
  const uint64_t limit = next_invoke_order_;  // calls placed from here on wait a frame
  const double now = clock_.time() + kTimeEpsilon;
  size_t i = 0;
  while (i < invokes_.size() && invokes_[i].due <= now) {
    if (invokes_[i].order >= limit) {
      ++i;
      continue;
    }
    Invocation v = std::move(invokes_[i]);
    invokes_.erase(invokes_.begin() + static_cast<long>(i));
    Behaviour* b = live_script(v.owner, v.serial);
    if (!b) continue;
    const OpInfo* op = b->class_ ? b->class_->find_op(v.op) : nullptr;
    bool missing = !op || op->arg != ArgKind::None;
    if (trace_) {
      trace_->begin("call")
          .str("obj", b->game_object().path())
          .str("script", b->type_name())
          .str("method", v.op)
          .boolean("missing", missing)
          .end();
    }
    if (!missing) call_op(*b, *op, OpArg{});
  }
}

// ---------------------------------------------------------------------------
// Sequences

void World::start_sequence(Behaviour& b, std::string_view name, Sequence seq) {
  if (!seq.valid()) return;
  if (!b.game_object().active_in_hierarchy_ || b.game_object().destroy_pending_) {
    log_error(fmt::format("{}: sequence {} not started: its object {} is inactive", b.type_name(), name,
                          b.game_object().path()));
    return;
  }
  sequences_.push_back(Running{b.game_object().id_, b.serial(), std::string(name), std::move(seq)});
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
  if (std::any_of(sequences_.begin(), sequences_.end(), [](const Running& r) { return r.cancelled || r.seq.done(); })) {
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                    [](const Running& r) { return r.cancelled || r.seq.done(); }),
                     sequences_.end());
  }
}

// ---------------------------------------------------------------------------
// Application

void World::set_time_scale(float s) {
  clock_.set_time_scale_raw(s);
  if (trace_) trace_->begin("timescale").flt("v", clock_.time_scale()).end();
}

void World::set_target_fps(int fps) {
  clock_.set_target_fps_raw(fps);
  if (trace_) trace_->begin("screen").integer("fps", fps).end();
}

void World::set_sleep_never() {
  clock_.set_sleep_never_raw(true);
  if (trace_) trace_->begin("screen").str("sleep", "never").end();
}

void World::app_pause(bool paused) {
  for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->loaded_ && b->active_and_enabled())
      guard(b, paused ? "app pause" : "app resume", [&] { b->on_app_pause(paused); });
  }
  if (paused) persist_prefs();
}

void World::quit() {
  if (quit_) return;
  quit_ = true;
  if (trace_) trace_->begin("quit").end();
  persist_prefs();
}

void World::open_url(std::string_view url) {
  if (trace_) trace_->begin("url").str("v", url).end();
  if (url_opener_) url_opener_(url);
}

void World::persist_prefs() {
  if (prefs_ && prefs_->dirty()) prefs_->persist();
}

}  // namespace eng
