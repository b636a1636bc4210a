// [SECTION] JSON helpers: kinds, descriptions, suggestions
// [SECTION] Builder: one scene file into a world (LoadContext for component loaders)
// [SECTION]   pass 1: objects, components, scripts
// [SECTION]   pass 2: paths, script fields, bindings, deferred work
// [SECTION] ContentLibrary: build.json, scene files, keep-alive objects
// [SECTION] Checking
#include "engine/content/library.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <unordered_map>

#include "engine/audio/audio.hpp"
#include "engine/content/resources.hpp"
#include "engine/core/registry.hpp"
#include "engine/load/component_loader.hpp"

namespace eng {

// ---------------------------------------------------------------------------
// [SECTION] JSON helpers
// ---------------------------------------------------------------------------
namespace {

using jsonc::Value;

// What a value is, as a fault message says it: "not a number".
std::string describe(const Value& v) {
  // The order of the tests makes the last line right: once null, bool, number, string and list are
  // ruled out, a JSON value can only be an object. The words carry their own article, so messages
  // append them after "not" as they stand.
  if (v.is_null()) return "null";
  if (v.is_bool()) return "a bool";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "a list";
  return "an object";
}

bool is_integer(const Value& v) { return v.is_integer(); }

// The closest candidate within two edits, for "did you mean"; empty when none is close.
std::string closest(std::string_view typed, const std::vector<std::string_view>& candidates) {
  std::string_view best;
  // Starting at 3 and asking for a strictly smaller distance lets through at most two edits, and
  // on a tie the earlier candidate stays.
  int best_d = 3;
  for (std::string_view c : candidates) {
    int d = edit_distance(typed, c);
    // The second test refuses a match that shares nothing with the typed word. "tga" against "tag"
    // is 2 edits with a longest length of 3, so it passes; "ab" against "xy" is also 2 edits, but
    // 2 is not less than 2, so it is refused.
    if (d < best_d && d < static_cast<int>(std::max(typed.size(), c.size()))) {
      best_d = d;
      best = c;
    }
  }
  return std::string(best);
}

std::string did_you_mean(std::string_view typed, const std::vector<std::string_view>& candidates) {
  std::string c = closest(typed, candidates);
  // The hint brings its own leading "; " and is empty when nothing is close, so callers can paste
  // it at the end of a message without a test.
  return c.empty() ? std::string() : fmt::format("; did you mean \"{}\"?", c);
}

constexpr std::string_view kObjectMembers[] = {"name",      "tag",     "layer",    "active",
                                               "transform", "scripts", "children", "chain"};
// What a "chain" variant of an object may change.
constexpr std::string_view kChainMembers[] = {"tag", "active", "transform"};

// The component key a type name was loaded from ("Slider" -> "slider"), learnt as
// loaders attach components, so that messages use the word content authors write.
std::map<std::string, std::string, std::less<>>& kind_keys() {
  // One map for the whole process, not one per build: a word learnt while loading one scene also
  // serves the messages of the next. It is filled with emplace, so the first key seen for a type
  // name stays.
  static std::map<std::string, std::string, std::less<>> m;
  return m;
}

std::string kind_word(std::string_view type_name) {
  auto& m = kind_keys();
  auto it = m.find(type_name);
  // Until some loader has attached a component of this type there is no key to show, and the
  // message falls back to the type name itself.
  return it == m.end() ? std::string(type_name) : it->second;
}

std::string with_article(const std::string& word) {
  // Goes by the first letter, not by the sound. An empty word gets "a", and the emptiness test
  // must come first because word[0] is read after it.
  bool vowel = !word.empty() && std::string_view("aeiouAEIOU").find(word[0]) != std::string_view::npos;
  return fmt::format("{} {}", vowel ? "an" : "a", word);
}

// Walks "/A/B" down `level` by names, skipping what is being destroyed.
GameObject* find_below(const std::vector<GameObject*>& roots, std::string_view path, bool persistent_only) {
  // The shortest usable path is a slash and one character. A path without the leading slash finds
  // nothing here; read_ref words a better fault for that case before it searches.
  if (path.size() < 2 || path[0] != '/') return nullptr;
  path.remove_prefix(1);
  const std::vector<GameObject*>* level = &roots;
  bool top = true;
  while (true) {
    // On "/A/B" the first turn sees "A/B" with cut 1 and looks for "A", then drops two characters
    // and looks for "B"; there cut is npos, substr gives the whole rest, and the object found is
    // the answer.
    size_t cut = path.find('/');
    std::string_view part = path.substr(0, cut);
    GameObject* found = nullptr;
    for (GameObject* g : *level) {
      if (g->destroy_pending() || g->name() != part) continue;
      // Persistence is asked of the root only. What hangs below a persistent root is reachable
      // whatever its own flag says.
      if (top && persistent_only && !g->persistent()) continue;
      found = g;
      // The first sibling with the name is the only one followed. When the rest of the path fails
      // below it, the search does not go back to try a second sibling of that name.
      break;
    }
    if (!found) return nullptr;
    if (cut == std::string_view::npos) return found;
    path.remove_prefix(cut + 1);
    level = &found->children();
    top = false;
  }
}

}  // namespace

int edit_distance(std::string_view a, std::string_view b) {
  // A single row of the usual edit distance table is enough: before turn i it holds the distances
  // from the first i-1 characters of a to each prefix of b. The starting row is the cost of
  // inserting j characters. An empty a skips the loop and returns the length of b.
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diag = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value must be saved before the cell is overwritten, since it is the upper left
      // neighbour of the next cell. Swapped neighbours count as two edits: "tga" to "tag" ends in
      // the row 3, 2, 1, 2 and gives 2.
      int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// ---------------------------------------------------------------------------
// [SECTION] Builder
// ---------------------------------------------------------------------------
struct ContentLibrary::Scene {
  std::string name;
  std::string file;  // display path
  // Owns the parsed file. The pointer below and the script entries a Builder remembers lead into
  // it, so it has to stay unchanged while a build runs.
  Value doc;
  const Value* objects = nullptr;  // the "objects" array, when there is one
};

// Builds from one scene file in two passes. Set the extra roots and the partial flag first, then
// call build_roots or build_alone, which creates objects, components and empty scripts; then bind,
// which fills script fields and runs deferred work once every path of the file can be found; then
// flush, which hands over the faults. The world, the scene and the fault list are held by
// reference and must outlive it.
class ContentLibrary::Builder final : public LoadContext {
 public:
  Builder(World& w, const Scene& s, bool checking, std::vector<std::string>& faults)
      : world_(w), scene_(s), checking_(checking), faults_(faults) {}

  World& world() override { return world_; }
  const std::string& file() const override { return scene_.file; }
  // Faults wait here with their line numbers as numbers, so that flush can sort them; the caller's
  // list gets nothing until then.
  void fault(int line, std::string reason) override { mine_.emplace_back(line, std::move(reason)); }
  // The work runs in bind, after all objects exist and script fields are set. A loader uses it for
  // anything that names another object, which may stand further down the file than the component
  // being loaded.
  void defer(std::function<void()> fn) override { deferred_.push_back(std::move(fn)); }
  bool checking() const override { return checking_; }
  GameObject* resolve(const Value& path) override;
  std::optional<OpBinding> binding(const Value& v, BindingRules rules) override;
  using LoadContext::binding;

  // Objects that this build may also name by their root path (keep-alive objects
  // built in the same load: after a boot they would be persistent by now).
  void set_extra_roots(std::vector<GameObject*> roots) { extra_roots_ = std::move(roots); }
  // A keep-alive object built alone: paths outside it name objects that a boot
  // would have destroyed with their scene, so they are left unset, not faults.
  void set_partial() { partial_ = true; }

  void build_roots() {
    // A scene file without "objects" is a valid empty scene, so nothing is built and no fault is
    // raised.
    if (scene_.objects) build_list(*scene_.objects, nullptr, "");
  }
  // Builds the object at `path` of the file, with what hangs below it, as a root.
  GameObject* build_alone(std::string_view path);
  void bind();
  // Hands this file's faults over in line order (pass 2 finds some above pass 1's).
  void flush() {
    // The sort is stable so that several faults on one line stay in the order they were found.
    std::stable_sort(mine_.begin(), mine_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, reason] : mine_) faults_.push_back(fmt::format("{}:{}: {}", scene_.file, line, reason));
    mine_.clear();
  }

 private:
  struct PendingScript {
    // Not owned: the object it was attached to holds the script, so that object must still be
    // alive when bind runs.
    Behaviour* script;
    const ScriptClass* cls;
    // The script's JSON object inside the scene's document, read again in pass 2 for its fields.
    const Value* entry;
  };

  void build_list(const Value& list, GameObject* parent, const std::string& parent_path);
  GameObject* build_object(const Value& v, GameObject* parent, const std::string& parent_path);
  void read_transform(const Value& v, GameObject& o);
  // Parts of a transform that are given replace those of `o`; the rest stay. With
  // `o` null only checks.
  void read_transform_over(const Value& v, GameObject* o);
  void apply_chain(const Value& v, GameObject& o, const std::string& path);
  void attach_scripts(const Value& list, GameObject& o);
  void bind_script(const PendingScript& p);
  bool read_field(const PendingScript& p, const FieldInfo& f, const Value& v, FieldValue& out);
  // One path of a reference field: false after a fault. `id` stays empty for null.
  bool read_ref(const FieldInfo& f, const std::string& label, const Value& v, bool null_ok, ObjectId& id);
  void check_required(const PendingScript& p);
  GameObject* find(std::string_view path) const;

  World& world_;
  const Scene& scene_;
  bool checking_;
  bool partial_ = false;
  std::vector<std::string>& faults_;
  std::vector<std::pair<int, std::string>> mine_;
  std::unordered_map<std::string, ObjectId> paths_;  // file path -> object
  std::vector<GameObject*> extra_roots_;
  // In the order the objects were built: an object's own scripts come before those of its
  // children, and bind fills them in that order.
  std::vector<PendingScript> scripts_;
  std::vector<std::function<void()>> deferred_;
};

// --- pass 1 -----------------------------------------------------------------

void ContentLibrary::Builder::build_list(const Value& list, GameObject* parent, const std::string& parent_path) {
  if (!list.is_array()) {
    fault(list.line,
          fmt::format("\"{}\" must be a list of objects, not {}", parent ? "children" : "objects", describe(list)));
    return;
  }
  // A fresh map for each list, so names need only differ among siblings: "/A/Icon" and "/B/Icon"
  // are fine, two "Icon" under "/A" are not.
  std::map<std::string, int, std::less<>> seen;  // sibling name -> line
  for (const Value& item : list.items()) {
    if (item.is_object()) {
      if (const Value* n = item.find("name"); n && n->is_string()) {
        // emplace leaves the first entry alone, so a third object of the same name is also
        // reported against the line of the first.
        auto [it, fresh] = seen.emplace(n->as_string(), n->line);
        if (!fresh) {
          std::string where = parent ? fmt::format("under \"{}\"", parent_path) : std::string("at the scene's root");
          fault(n->line,
                fmt::format("two objects named \"{}\" {} (the other at line {})", n->as_string(), where, it->second));
        }
      }
    }
    // Duplicates and values that are not objects go on as well: build_object reports the latter
    // itself, and a duplicate is still built so that its contents are checked.
    build_object(item, parent, parent_path);
  }
}

// Creates one object and everything below it. A bad member raises a fault and keeps the value the
// object already had, and the build goes on, so one run reports as many faults as it can. The
// return is null only for a value that is not a JSON object. The parent path is passed apart from
// the parent because an object built alone has no parent but keeps its place in the file's paths.
GameObject* ContentLibrary::Builder::build_object(const Value& v, GameObject* parent, const std::string& parent_path) {
  if (!v.is_object()) {
    fault(v.line, fmt::format("an object must be a JSON object, not {}", describe(v)));
    return nullptr;
  }
  std::string name;
  bool named = false;
  const Value* n = v.find("name");
  if (!n) {
    fault(v.line, "object without a \"name\"");
  } else if (!n->is_string() || n->as_string().empty() || n->as_string().find('/') != std::string::npos) {
    // A slash is refused because it separates the steps of a path; an object named "A/B" could
    // never be told from a child "B" of "A".
    fault(n->line, fmt::format("an object's \"name\" must be a non-empty string without '/', not {}",
                               n->is_string() ? fmt::format("\"{}\"", n->as_string()) : describe(*n)));
  } else {
    name = n->as_string();
    named = true;
  }
  // An unnamed object is still built, so that what it holds gets checked too.
  std::string path = parent_path + "/" + (named ? name : std::string("?"));
  GameObject& o = world_.create_object(named ? name : std::string("?"), parent);
  // Stored under the path the file gives it, and emplace keeps the first of two siblings with one
  // name, which is the one later paths will reach.
  if (named) paths_.emplace(path, o.id());

  // These three are only remembered while the loop runs, since members come in whatever order the
  // author wrote them, and they have to be handled after the rest in a fixed order.
  const Value* scripts = nullptr;
  const Value* children = nullptr;
  const Value* chain = nullptr;
  for (const jsonc::Member& m : v.members()) {
    const std::string& key = m.key;
    const Value& val = m.value;
    if (key == "name") continue;
    if (key == "tag") {
      if (val.is_string())
        o.set_tag(val.as_string());
      else
        fault(val.line, fmt::format("\"tag\" of \"{}\" must be a string, not {}", path, describe(val)));
    } else if (key == "layer") {
      if (is_integer(val) && val.as_int() >= 0 && val.as_int() <= 31)
        o.set_layer(static_cast<int>(val.as_int()));
      else
        fault(val.line, fmt::format("\"layer\" of \"{}\" must be an integer from 0 to 31", path));
    } else if (key == "active") {
      if (val.is_bool())
        o.set_active_quiet(val.as_bool());
      else
        fault(val.line, fmt::format("\"active\" of \"{}\" must be true or false, not {}", path, describe(val)));
    } else if (key == "transform") {
      read_transform(val, o);
    } else if (key == "scripts") {
      scripts = &val;
    } else if (key == "children") {
      children = &val;
    } else if (key == "chain") {
      chain = &val;
    } else if (const ComponentLoader* loader = find_component_loader(key)) {
      // A loader may attach no component, one or several. Comparing the count before and after
      // tells which are its own: with 2 before and 3 after, only index 2 is learnt under this key.
      size_t before = o.components().size();
      (*loader)(*this, o, val);
      for (size_t i = before; i < o.components().size(); ++i)
        kind_keys().emplace(std::string(o.components()[i]->type_name()), key);
    } else {
      // The keys come from the registry rather than a fixed list, so a newly registered component
      // kind shows up in the hints by itself. The long list of members is printed only when no
      // close word was found.
      std::vector<std::string> keys = component_loader_keys();
      std::vector<std::string_view> candidates(std::begin(kObjectMembers), std::end(kObjectMembers));
      candidates.insert(candidates.end(), keys.begin(), keys.end());
      std::string hint = did_you_mean(key, candidates);
      if (hint.empty())
        hint = fmt::format(
            " (an object has name, tag, layer, active, transform, scripts, children, chain and component "
            "keys: {})",
            fmt::join(keys, ", "));
      fault(m.key_line, fmt::format("unknown member \"{}\" of object \"{}\"{}", key, path, hint));
    }
  }
  // The chain comes after the loop because it replaces the plain tag, active flag and transform.
  // Applied during the loop, a "tag" written below the "chain" would overwrite the variant's tag.
  if (chain) apply_chain(*chain, o, path);
  // Before the children, so that a parent's scripts are queued ahead of theirs.
  if (scripts) attach_scripts(*scripts, o);
  if (children) build_list(*children, &o, path);
  return &o;
}

// "chain": {"second": {"tag": ..., "active": ..., "transform": {...}}} gives the object
// another tag, active flag or pose when the app plays that task chain (AppInfo::chain);
// the members outside it are the object in every other chain. Every variant is checked,
// the one in play is applied.
void ContentLibrary::Builder::apply_chain(const Value& v, GameObject& o, const std::string& path) {
  if (!v.is_object()) {
    fault(v.line, fmt::format("\"chain\" of \"{}\" must be an object of chain names, not {}", path, describe(v)));
    return;
  }
  for (const jsonc::Member& variant : v.members()) {
    const Value& over = variant.value;
    if (!over.is_object()) {
      fault(over.line, fmt::format("chain \"{}\" of \"{}\" must be an object with tag, active or transform, not {}",
                                   variant.key, path, describe(over)));
      continue;
    }
    // At most the variant named like the app's chain changes the object. The others go through the
    // same checks with nothing set, so a mistake in a chain that is not being played is still
    // found.
    const bool in_play = variant.key == world_.app().chain;
    for (const jsonc::Member& m : over.members()) {
      const Value& val = m.value;
      if (m.key == "tag") {
        if (!val.is_string())
          fault(val.line, fmt::format("\"tag\" of \"{}\" in chain \"{}\" must be a string, not {}", path, variant.key,
                                      describe(val)));
        else if (in_play)
          o.set_tag(val.as_string());
      } else if (m.key == "active") {
        if (!val.is_bool())
          fault(val.line, fmt::format("\"active\" of \"{}\" in chain \"{}\" must be true or false, not {}", path,
                                      variant.key, describe(val)));
        else if (in_play)
          o.set_active_quiet(val.as_bool());
      } else if (m.key == "transform") {
        // The null object is what turns the call into a check: its values are read and faulted but
        // stored nowhere.
        read_transform_over(val, in_play ? &o : nullptr);
      } else {
        std::vector<std::string_view> known(std::begin(kChainMembers), std::end(kChainMembers));
        fault(m.key_line, fmt::format("unknown member \"{}\" of chain \"{}\" of \"{}\" (it has tag, active and "
                                      "transform){}",
                                      m.key, variant.key, path, did_you_mean(m.key, known)));
      }
    }
  }
}

void ContentLibrary::Builder::read_transform(const Value& v, GameObject& o) {
  if (!v.is_object()) {
    fault(v.line, fmt::format("\"transform\" must be an object with pos, rot and scale, not {}", describe(v)));
    return;
  }
  // The defaults for parts the file leaves out: no offset, no rotation, scale one. A transform
  // that gives only "pos" therefore still sets the rotation and scale, to these values.
  glm::vec3 parts[3] = {glm::vec3(0), glm::vec3(0), glm::vec3(1)};
  constexpr std::string_view names[3] = {"pos", "rot", "scale"};
  for (const jsonc::Member& m : v.members()) {
    const std::string& key = m.key;
    const Value& val = m.value;
    auto at = std::find(std::begin(names), std::end(names), key);
    if (at == std::end(names)) {
      fault(m.key_line, fmt::format("unknown member \"{}\" of a transform (it has pos, rot and scale){}", key,
                                    did_you_mean(key, {"pos", "rot", "scale"})));
      continue;
    }
    // The size is tested before the items are looked at, and all three must be numbers; a list
    // such as [1, 2] or [1, 2, "3"] is refused whole instead of being filled up.
    bool ok = val.is_array() && val.items().size() == 3;
    if (ok)
      for (const Value& c : val.items()) ok = ok && c.is_number();
    if (!ok) {
      fault(val.line, fmt::format("transform \"{}\" must be a list of three numbers [x, y, z]", key));
      // The bad part keeps its default and the remaining parts are still read.
      continue;
    }
    // The names and the parts share one order, so the position of the name is the index of the
    // part: "rot" is found at 1 and fills parts[1]. Reordering one array without the other would
    // mix them up.
    glm::vec3& p = parts[at - std::begin(names)];
    for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(val.items()[static_cast<size_t>(i)].as_number());
  }
  // Rotation is written in the file as three Euler angles and turned into a quaternion only here,
  // once all members have been read.
  o.transform().set_local_pose_quiet(parts[0], quat_from_euler(parts[1]));
  o.transform().set_local_scale(parts[2]);
}

void ContentLibrary::Builder::read_transform_over(const Value& v, GameObject* o) {
  if (!v.is_object()) {
    fault(v.line, fmt::format("\"transform\" must be an object with pos, rot and scale, not {}", describe(v)));
    return;
  }
  // Starts from the pose the object has now, which read_transform may have set just before. If the
  // object stands at [1, 2, 3] and the variant gives only "rot", the position and scale written
  // back at the end are the ones read here. Without an object the values are placeholders that are
  // never stored.
  glm::vec3 pos = o ? o->transform().local_position() : glm::vec3(0);
  glm::quat rot = o ? o->transform().local_rotation() : glm::quat(1, 0, 0, 0);
  glm::vec3 scale = o ? o->transform().local_scale() : glm::vec3(1);
  constexpr std::string_view names[3] = {"pos", "rot", "scale"};
  for (const jsonc::Member& m : v.members()) {
    auto at = std::find(std::begin(names), std::end(names), m.key);
    if (at == std::end(names)) {
      fault(m.key_line, fmt::format("unknown member \"{}\" of a transform (it has pos, rot and scale){}", m.key,
                                    did_you_mean(m.key, {"pos", "rot", "scale"})));
      continue;
    }
    bool ok = m.value.is_array() && m.value.items().size() == 3;
    if (ok)
      for (const Value& c : m.value.items()) ok = ok && c.is_number();
    if (!ok) {
      fault(m.value.line, fmt::format("transform \"{}\" must be a list of three numbers [x, y, z]", m.key));
      continue;
    }
    glm::vec3 p;
    for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(m.value.items()[static_cast<size_t>(i)].as_number());
    if (*at == "pos") pos = p;
    if (*at == "rot") rot = quat_from_euler(p);
    if (*at == "scale") scale = p;
  }
  // The return stands after the loop, not before it, so that a check without an object still sees
  // every member.
  if (!o) return;
  o->transform().set_local_pose_quiet(pos, rot);
  o->transform().set_local_scale(scale);
}

// Pass 1 only creates the scripts and puts them on the object. Their fields wait for bind_script,
// because a field may name an object that has not been built yet. An entry with a fault is skipped
// and the next one is still tried.
void ContentLibrary::Builder::attach_scripts(const Value& list, GameObject& o) {
  if (!list.is_array()) {
    fault(list.line, fmt::format("\"scripts\" must be a list of objects, not {}", describe(list)));
    return;
  }
  for (const Value& entry : list.items()) {
    if (!entry.is_object()) {
      fault(entry.line, fmt::format("a script must be an object with a \"type\", not {}", describe(entry)));
      continue;
    }
    const Value* type = entry.find("type");
    if (!type || !type->is_string()) {
      fault(type ? type->line : entry.line, "a script needs a \"type\": the name of its class");
      continue;
    }
    const ScriptClass* cls = ScriptRegistry::instance().find(type->as_string());
    if (!cls) {
      // The names are copied into strings that live to the end of this block, because the
      // candidates are only views into them.
      std::vector<std::string> names;
      for (const ScriptClass* c : ScriptRegistry::instance().all()) names.push_back(c->name);
      std::vector<std::string_view> candidates(names.begin(), names.end());
      fault(type->line,
            fmt::format("unknown script \"{}\"{}", type->as_string(), did_you_mean(type->as_string(), candidates)));
      continue;
    }
    std::unique_ptr<Behaviour> b = cls->create();
    b->set_source_file(ScriptRegistry::keep(scene_.file));
    // The plain pointer has to be taken before the move on the next line, which leaves b empty.
    Behaviour* raw = b.get();
    o.attach(std::move(b));
    scripts_.push_back({raw, cls, &entry});
  }
}

namespace {
// Declared ahead of its definition, which stands with the library's own code further down;
// build_alone needs it here.
const Value* tree_find(const Value* list, std::string_view path, std::string* parent_path);
}  // namespace

// The object becomes a root of the world, yet its path in the file is kept for lookups.
// "/Canvas/Panel" built alone still answers to "/Canvas/Panel" within this build, while a later
// Builder that gets it as an extra root finds it as "/Panel". Null when the file has no such
// object.
GameObject* ContentLibrary::Builder::build_alone(std::string_view path) {
  std::string parent_path;
  const Value* v = tree_find(scene_.objects, path, &parent_path);
  return v ? build_object(*v, nullptr, parent_path) : nullptr;
}

// --- pass 2 -----------------------------------------------------------------

GameObject* ContentLibrary::Builder::find(std::string_view path) const {
  // The search order decides who wins: an object of this file hides a kept or persistent one with
  // the same path. The last step accepts persistent roots only, so objects of another scene that
  // would go away with it are not bound by accident.
  if (auto it = paths_.find(std::string(path)); it != paths_.end()) return world_.get(it->second);
  if (GameObject* g = find_below(extra_roots_, path, false)) return g;
  return find_below(world_.roots(), path, true);
}

GameObject* ContentLibrary::Builder::resolve(const Value& v) {
  if (!v.is_string()) {
    fault(v.line, fmt::format("expected an object path, not {}", describe(v)));
    return nullptr;
  }
  GameObject* g = find(v.as_string());
  // In a partial build a missing object gives null without a fault, so null alone does not tell a
  // caller that something was reported.
  if (!g && !partial_) fault(v.line, fmt::format("no object at \"{}\"", v.as_string()));
  return g;
}

// Turns a JSON binding into a target, a script, an operation and a typed argument, checking each
// against the script's registered class. The scripts of the target must already be attached, so a
// loader should call this from deferred work: in pass 1 a target further down the file would not
// be found. Empty means do not bind; usually a fault was raised, but a partial build stays silent
// about a target outside the kept object.
std::optional<OpBinding> ContentLibrary::Builder::binding(const Value& v, BindingRules rules) {
  if (!v.is_object()) {
    fault(v.line,
          fmt::format("a binding must be an object {{\"target\", \"script\", \"op\", \"arg\"}}, not {}", describe(v)));
    return std::nullopt;
  }
  bool ok = true;
  for (const jsonc::Member& m : v.members()) {
    const std::string& key = m.key;
    bool extra = false;
    // Extra members are those the calling loader reads for itself. They are let through here and
    // otherwise left alone.
    for (std::string_view k : rules.extra) extra = extra || k == key;
    if (key != "target" && key != "script" && key != "op" && key != "arg" && !extra) {
      std::vector<std::string_view> known{"target", "script", "op", "arg"};
      known.insert(known.end(), rules.extra.begin(), rules.extra.end());
      fault(m.key_line, fmt::format("unknown member \"{}\" of a binding (it has {}){}", key, fmt::join(known, ", "),
                                    did_you_mean(key, known)));
      ok = false;
    }
  }
  const Value* target = v.find("target");
  const Value* script = v.find("script");
  const Value* op = v.find("op");
  const Value* arg = v.find("arg");
  // All three are looked at before giving up, so a binding that lacks both "script" and "op" gets
  // two faults at once.
  for (auto [member, name] : {std::pair{target, "target"}, std::pair{script, "script"}, std::pair{op, "op"}}) {
    if (!member || !member->is_string()) {
      fault(member ? member->line : v.line, fmt::format("a binding needs a \"{}\" string", name));
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  GameObject* g = resolve(*target);
  if (!g) return std::nullopt;
  const Behaviour* on_target = nullptr;
  for (const auto& c : g->components())
    if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && b->type_name() == script->as_string()) on_target = b;
  if (!on_target) {
    // Two different mistakes get two messages: a name no script class has, which is probably
    // misspelt, and a real script that is simply not on this object.
    const ScriptClass* known = ScriptRegistry::instance().find(script->as_string());
    if (!known) {
      std::vector<std::string> names;
      for (const ScriptClass* c : ScriptRegistry::instance().all()) names.push_back(c->name);
      std::vector<std::string_view> candidates(names.begin(), names.end());
      fault(script->line,
            fmt::format("unknown script \"{}\"{}", script->as_string(), did_you_mean(script->as_string(), candidates)));
    } else {
      fault(script->line,
            fmt::format("binding target \"{}\" carries no {} script", target->as_string(), script->as_string()));
    }
    return std::nullopt;
  }
  // The operation is looked up in the class of the script found on the target. Without a class
  // there are no operations, and the binding is refused like one with an unknown name.
  const ScriptClass* cls = on_target->script_class();
  const OpInfo* info = cls ? cls->find_op(op->as_string()) : nullptr;
  if (!info) {
    std::vector<std::string_view> candidates;
    if (cls)
      for (const OpInfo& o : cls->ops) candidates.push_back(o.name);
    fault(op->line, fmt::format("script {} has no operation \"{}\"{}", script->as_string(), op->as_string(),
                                did_you_mean(op->as_string(), candidates)));
    return std::nullopt;
  }
  OpBinding out;
  // The id is stored, not the pointer, so the binding does not itself hold on to an object that
  // may be destroyed later.
  out.target = g->id();
  out.script = script->as_string();
  out.op = info->name;
  out.arg.kind = info->arg;
  std::string what = fmt::format("operation {}.{}", out.script, out.op);
  switch (info->arg) {
    case ArgKind::None:
      // A superfluous argument is a fault rather than ignored, since the author evidently expects
      // it to have an effect.
      if (arg) {
        fault(arg->line, fmt::format("{} takes no argument; remove \"arg\"", what));
        return std::nullopt;
      }
      break;
    case ArgKind::Int:
      if (!arg || !is_integer(*arg)) {
        fault(arg ? arg->line : v.line, arg ? fmt::format("{} takes an integer, not {}", what, describe(*arg))
                                            : fmt::format("{} takes an integer; give it an \"arg\"", what));
        return std::nullopt;
      }
      // Operations take 32-bit integers: a bigger number would be cut down unseen.
      if (arg->as_int() < INT32_MIN || arg->as_int() > INT32_MAX) {
        fault(arg->line,
              fmt::format("{} takes a 32-bit integer (-2147483648 to 2147483647), not {}", what, arg->as_int()));
        return std::nullopt;
      }
      out.arg.i = arg->as_int();
      break;
    case ArgKind::Float:
      // Must come before the check for a missing argument. Where the caller's rules allow it,
      // leaving "arg" out of a number operation means the value is supplied when the binding
      // fires; a written "arg" is still checked and used as a constant.
      if (!arg && rules.value_arg) {
        out.pass_value = true;
        break;
      }
      if (!arg || !arg->is_number()) {
        fault(arg ? arg->line : v.line, arg ? fmt::format("{} takes a number, not {}", what, describe(*arg))
                                            : fmt::format("{} takes a number; give it an \"arg\"", what));
        return std::nullopt;
      }
      out.arg.f = arg->as_number();
      break;
    case ArgKind::String:
      if (!arg || !arg->is_string()) {
        fault(arg ? arg->line : v.line, arg ? fmt::format("{} takes a string, not {}", what, describe(*arg))
                                            : fmt::format("{} takes a string; give it an \"arg\"", what));
        return std::nullopt;
      }
      out.arg.s = arg->as_string();
      break;
  }
  return out;
}

// Fields first, then the deferred work, so that the latter finds scripts whose fields are already
// filled in.
void ContentLibrary::Builder::bind() {
  for (const PendingScript& p : scripts_) bind_script(p);
  // Deferred work may defer more; run by index until the queue stays empty.
  for (size_t i = 0; i < deferred_.size(); ++i) {
    // The function is moved out before it runs, because it may push onto the same queue. That can
    // reallocate the vector, and a function called in place would then be moved away while still
    // running. The index survives the growth where an iterator would not.
    std::function<void()> fn = std::move(deferred_[i]);
    fn();
  }
  deferred_.clear();
}

void ContentLibrary::Builder::bind_script(const PendingScript& p) {
  for (const jsonc::Member& m : p.entry->members()) {
    const std::string& key = m.key;
    const Value& val = m.value;
    if (key == "type") continue;
    // The field names come from the script's registered class, so a member that the class does not
    // declare is a fault and never reaches the script.
    const FieldInfo* f = p.cls->find_field(key);
    if (!f) {
      std::vector<std::string_view> candidates;
      for (const FieldInfo& fi : p.cls->fields) candidates.push_back(fi.name);
      fault(m.key_line,
            fmt::format("script {} has no field \"{}\"{}", p.cls->name, key, did_you_mean(key, candidates)));
      continue;
    }
    FieldValue fv;
    // The setter runs only when the whole value was read without a fault. Otherwise the field
    // keeps what it had when the script was created; a list with one bad entry is not set in part.
    if (read_field(p, *f, val, fv)) f->set(*p.script, fv);
  }
  // Skipped for a kept object built alone. When its own scene is built or checked in full, the
  // same entry goes through this check.
  if (!partial_) check_required(p);
}

// A required reference must name an object: null, an unset member or a null entry
// of a list would fail the script in every frame of the run.
void ContentLibrary::Builder::check_required(const PendingScript& p) {
  for (const FieldInfo& f : p.cls->fields) {
    if (!f.required) continue;
    const jsonc::Member* given = nullptr;
    // Looks at what the file says, not at what the path resolved to. A path that names no object
    // already has its fault from read_ref and does not get a second one here.
    for (const jsonc::Member& m : p.entry->members())
      if (m.key == f.name) given = &m;
    bool is_set = given && !given->value.is_null();
    // For a list, being present is not enough: [] and ["/A", null] both count as unset, while
    // ["/A", "/B"] passes.
    if (is_set && given->value.is_array()) {
      is_set = !given->value.items().empty();
      for (const Value& item : given->value.items()) is_set = is_set && !item.is_null();
    }
    if (is_set) continue;
    // Points at the value when there is one to correct, and at the script's entry when the member
    // is missing altogether.
    fault(given ? given->value.line : p.entry->line,
          fmt::format("field {}.{} is required ({}); {}", p.cls->name, f.name, f.why,
                      f.is_list() ? "give it a list of object paths without null" : "bind it to an object path"));
  }
}

bool ContentLibrary::Builder::read_ref(const FieldInfo& f, const std::string& label, const Value& v, bool null_ok,
                                       ObjectId& id) {
  // Cleared first, so that each early return leaves an empty id and never one from an earlier
  // call.
  id = {};
  if (v.is_null() && null_ok) return true;
  if (!v.is_string()) {
    fault(v.line, fmt::format("field {} expects an object path, not {}", label, describe(v)));
    return false;
  }
  const std::string& path = v.as_string();
  // Caught ahead of the search for the sake of the message: "Canvas/Panel" would find nothing
  // anyway, but here the author is shown "/Canvas/Panel".
  if (path.empty() || path[0] != '/') {
    fault(v.line, fmt::format("field {}: \"{}\" is not an absolute path; write it from the root, as \"/{}\"", label,
                              path, path));
    return false;
  }
  GameObject* g = find(path);
  if (!g) {
    // True with an empty id, the same result as for null: the caller leaves a single reference
    // unset, or keeps an empty place in a list.
    if (partial_) return true;  // outside the kept object: gone after a boot, so unset
    fault(v.line, fmt::format("field {}: no object at \"{}\"", label, path));
    return false;
  }
  if (f.kind == FieldKind::Component || f.kind == FieldKind::ComponentList) {
    bool has = false;
    // The type name must be equal to the one the field asks for; a component of a related type
    // does not count. Components are all attached in pass 1, so the order of objects in the file
    // makes no difference.
    for (const auto& c : g->components()) has = has || c->type_name() == f.component;
    if (!has) {
      fault(v.line, fmt::format("field {} needs {} on \"{}\"", label, with_article(kind_word(f.component)), path));
      return false;
    }
  }
  id = g->id();
  return true;
}

bool ContentLibrary::Builder::read_field(const PendingScript& p, const FieldInfo& f, const Value& v, FieldValue& out) {
  const std::string label = fmt::format("{}.{}", p.cls->name, f.name);
  // Returns false each time, so that a caller can report and fail in one statement. The position
  // and label are parameters because list entries are reported at their own line and with their
  // index.
  auto wrong = [&](const Value& at, const std::string& lbl, std::string_view expected) {
    std::string got = describe(at);
    // describe would say "a number" for 1.5, and "expects an integer, not a number" would puzzle
    // the author.
    if (f.kind == FieldKind::Int && at.is_number()) got = "a fractional number";
    fault(at.line, fmt::format("field {} expects {}, not {}", lbl, expected, got));
    return false;
  };
  switch (f.kind) {
    case FieldKind::Bool:
      if (!v.is_bool()) return wrong(v, label, field_kind_name(f.kind));
      out.b = v.as_bool();
      return true;
    case FieldKind::Int:
      if (!is_integer(v)) return wrong(v, label, field_kind_name(f.kind));
      out.i = v.as_int();
      return true;
    case FieldKind::Float:
      if (!v.is_number()) return wrong(v, label, field_kind_name(f.kind));
      out.f = v.as_number();
      return true;
    case FieldKind::String:
      if (!v.is_string()) return wrong(v, label, field_kind_name(f.kind));
      out.s = v.as_string();
      return true;
    case FieldKind::Object:
    case FieldKind::Component: {
      ObjectId id;
      if (!read_ref(f, label, v, true, id)) return false;
      // A null reference is accepted and leaves the list of ids empty, so the setter can tell "no
      // object" from an object by the count.
      if (id.valid()) out.ids.push_back(id);
      return true;
    }
    // The list kinds leave the switch and share the code below; the kinds above have all returned
    // by now.
    case FieldKind::StringList:
    case FieldKind::FloatList:
    case FieldKind::ObjectList:
    case FieldKind::ComponentList:
      break;
  }
  if (!v.is_array()) return wrong(v, label, field_kind_name(f.kind));
  bool ok = true;
  // A bad entry does not end the loop, so each one gets its own fault, with an index from zero:
  // the third entry of a field is labelled [2]. One failure is enough to make the result false.
  for (size_t k = 0; k < v.items().size(); ++k) {
    const Value& item = v.items()[k];
    std::string lbl = fmt::format("{}[{}]", label, k);
    if (f.kind == FieldKind::StringList) {
      if (item.is_string())
        out.strings.push_back(item.as_string());
      else
        ok = wrong(item, lbl, "a string");
    } else if (f.kind == FieldKind::FloatList) {
      if (item.is_number())
        out.numbers.push_back(item.as_number());
      else
        ok = wrong(item, lbl, "a number");
    } else {
      ObjectId id;
      if (read_ref(f, lbl, item, true, id))
        out.ids.push_back(id);  // an empty id keeps a null entry's place in the list
      else
        ok = false;
    }
  }
  return ok;
}

// ---------------------------------------------------------------------------
// [SECTION] ContentLibrary
// ---------------------------------------------------------------------------
ContentLibrary::~ContentLibrary() = default;

std::string ContentLibrary::display_path(std::string_view scene) const {
  return (dir_ / "scenes" / (std::string(scene) + ".json")).string();
}

const ContentLibrary::Scene* ContentLibrary::find(std::string_view name) const {
  // Only scenes whose file was read are here. One that is listed in build.json but has no file, or
  // one that does not parse, is not found, and so has_scene says no to it.
  for (const auto& s : parsed_)
    if (s->name == name) return s.get();
  return nullptr;
}

bool ContentLibrary::has_scene(std::string_view name) const { return find(name) != nullptr; }

namespace {

// The parsed object at `path` ("/Root/Child") of a scene file's object list, with the
// path of its parent; nullptr when the file has none.
const Value* tree_find(const Value* list, std::string_view path, std::string* parent_path) {
  // The same walk as find_below, but over the parsed JSON, so it works before any world exists.
  // Here too the first sibling of a name is the one followed.
  if (path.size() < 2 || path[0] != '/') return nullptr;
  path.remove_prefix(1);
  while (list && list->is_array()) {
    size_t cut = path.find('/');
    std::string_view part = path.substr(0, cut);
    const Value* hit = nullptr;
    for (const Value& item : list->items()) {
      // Entries that are not objects or have no string name are passed over in silence; building
      // the scene reports them.
      const Value* n = item.is_object() ? item.find("name") : nullptr;
      if (n && n->is_string() && n->as_string() == part) {
        hit = &item;
        break;
      }
    }
    // Either this step matched nothing, and hit is null, or it was the last step, and hit is the
    // answer.
    if (!hit || cut == std::string_view::npos) return hit;
    // Only steps that are walked through are added, not the last one: "/A/B/C" gives "/A/B", and
    // "/A" leaves the text as it was. The path is appended to, so the caller passes an empty
    // string.
    if (parent_path) {
      *parent_path += "/";
      *parent_path += part;
    }
    path.remove_prefix(cut + 1);
    // An object without "children", or with something other than a list there, ends the loop and
    // the path is not found.
    list = hit->find("children");
  }
  return nullptr;
}

}  // namespace

// Reads build.json and the scene files without building anything. Null comes back only when
// build.json cannot be read as an object or yields no scene name. Other problems are added to the
// faults and the library is still returned, so a caller who needs faultless content has to look at
// both.
std::unique_ptr<ContentLibrary> ContentLibrary::open(const std::filesystem::path& dir,
                                                     std::vector<std::string>& faults) {
  // Done on each open, but the registration itself runs once per process. It has to come before a
  // scene is built, since the loaders are looked up by key at that point.
  register_builtin_components();
  std::unique_ptr<ContentLibrary> lib(new ContentLibrary());
  lib->dir_ = dir;
  // The clips come first: audio sources in the scenes name them, and the check of a
  // scene's clip names needs the library.
  if (std::error_code ec; std::filesystem::is_regular_file(dir / "audio" / "clips.json", ec))
    AudioLibrary::instance().load_file((dir / "audio" / "clips.json").string(), faults);
  const std::string build_file = (dir / "build.json").string();
  auto at = [&](int line, const std::string& reason) {
    faults.push_back(fmt::format("{}:{}: {}", build_file, line, reason));
  };

  Value root;
  try {
    root = jsonc::parse_file(dir / "build.json");
  } catch (const jsonc::ParseError& e) {
    // Passed on as it stands, without the file and line that the helper above would put in front.
    faults.push_back(e.what());
    return nullptr;
  }
  if (!root.is_object()) {
    at(root.line, fmt::format("build.json must be an object with \"scenes\", not {}", describe(root)));
    return nullptr;
  }
  for (const jsonc::Member& m : root.members()) {
    const std::string& key = m.key;
    if (key != "scenes" && key != "keep_alive")
      at(m.key_line, fmt::format("unknown member \"{}\" of build.json (it has scenes and keep_alive){}", key,
                                 did_you_mean(key, {"scenes", "keep_alive"})));
  }
  const Value* scenes = root.find("scenes");
  if (!scenes || !scenes->is_array() || scenes->items().empty()) {
    at(scenes ? scenes->line : root.line, "build.json needs \"scenes\": a non-empty list of scene names");
    return nullptr;
  }
  for (const Value& s : scenes->items()) {
    if (!s.is_string() || s.as_string().empty()) {
      at(s.line, fmt::format("a scene name must be a non-empty string, not {}", describe(s)));
      continue;
    }
    const std::string& name = s.as_string();
    if (std::find(lib->scenes_.begin(), lib->scenes_.end(), name) != lib->scenes_.end()) {
      at(s.line, fmt::format("scene \"{}\" is listed twice", name));
      continue;
    }
    // Listed before the file is read, so a scene with a broken file keeps its place in the order,
    // and a keep_alive entry that names it is not reported as naming an unknown scene.
    lib->scenes_.push_back(name);
    std::filesystem::path file = dir / "scenes" / (name + ".json");
    auto scene = std::make_unique<Scene>();
    scene->name = name;
    scene->file = file.string();
    // With an error code the file test answers false instead of throwing when the path cannot be
    // examined.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      at(s.line, fmt::format("scene \"{}\" has no file {}", name, scene->file));
      continue;
    }
    try {
      scene->doc = jsonc::parse_file(file);
    } catch (const jsonc::ParseError& e) {
      faults.push_back(e.what());
      continue;
    }
    const Value& top = scene->doc;
    auto scene_fault = [&](int line, const std::string& reason) {
      faults.push_back(fmt::format("{}:{}: {}", scene->file, line, reason));
    };
    if (!top.is_object()) {
      scene_fault(top.line,
                  fmt::format("a scene file must be an object with \"scene\" and \"objects\", not {}", describe(top)));
      continue;
    }
    for (const jsonc::Member& m : top.members()) {
      const std::string& key = m.key;
      if (key != "scene" && key != "objects")
        scene_fault(m.key_line, fmt::format("unknown member \"{}\" of a scene file (it has scene and objects){}", key,
                                            did_you_mean(key, {"scene", "objects"})));
    }
    const Value* declared = top.find("scene");
    if (!declared || !declared->is_string()) {
      scene_fault(declared ? declared->line : top.line,
                  fmt::format("a scene file needs \"scene\": \"{}\", the name of its file", name));
    } else if (declared->as_string() != name) {
      // The scene is kept in spite of the mismatch, and under the name from build.json; what the
      // file calls itself is not used for lookups.
      scene_fault(declared->line,
                  fmt::format("the file of scene \"{}\" says \"scene\": \"{}\"; the two must match (rename the file "
                              "or fix the name)",
                              name, declared->as_string()));
    }
    // Points into the scene's own document. The scene is held through a unique_ptr, so it stays
    // where it is when the list of scenes grows. Whether this is a list at all is checked when it
    // is built.
    scene->objects = top.find("objects");
    lib->parsed_.push_back(std::move(scene));
  }
  if (lib->scenes_.empty()) return nullptr;

  if (const Value* keep = root.find("keep_alive")) {
    if (!keep->is_array()) {
      at(keep->line,
         fmt::format("\"keep_alive\" must be a list of {{\"scene\", \"object\"}}, not {}", describe(*keep)));
    } else {
      for (const Value& e : keep->items()) {
        const Value* sc = e.is_object() ? e.find("scene") : nullptr;
        const Value* ob = e.is_object() ? e.find("object") : nullptr;
        if (!sc || !sc->is_string() || !ob || !ob->is_string()) {
          // An entry that fails one of the tests in this loop is left out of the keep-alive list,
          // except for an unknown member, which is only reported.
          at(e.line, "a keep_alive entry is {\"scene\": \"Name\", \"object\": \"/Path\"}");
          continue;
        }
        for (const jsonc::Member& m : e.members()) {
          const std::string& key = m.key;
          if (key != "scene" && key != "object")
            at(m.key_line, fmt::format("unknown member \"{}\" of a keep_alive entry (it has scene and object)", key));
        }
        const std::string& sname = sc->as_string();
        if (std::find(lib->scenes_.begin(), lib->scenes_.end(), sname) == lib->scenes_.end()) {
          std::vector<std::string_view> candidates(lib->scenes_.begin(), lib->scenes_.end());
          at(sc->line, fmt::format("keep_alive names scene \"{}\", which is not in \"scenes\"{}", sname,
                                   did_you_mean(sname, candidates)));
          continue;
        }
        const Scene* parsed = lib->find(sname);
        // When the scene's file could not be read there is nothing to search. The file has its
        // fault already, so the entry is let through without a second one.
        if (parsed && !tree_find(parsed->objects, ob->as_string(), nullptr)) {
          at(ob->line, fmt::format("keep_alive: no object at \"{}\" in scene {}", ob->as_string(), sname));
          continue;
        }
        lib->keep_alive_.push_back({sname, ob->as_string(), ob->line});
      }
    }
  }
  return lib;
}

// Builds nothing yet; it marks the world, and the next build_scene puts the objects in.
void ContentLibrary::build_keep_alive(World& world) { keep_alive_armed_ = &world; }

bool ContentLibrary::build_scene(World& world, std::string_view name, std::string& error) {
  const Scene* scene = find(name);
  if (!scene) {
    error = fmt::format("scene \"{}\" is not in the build", name);
    return false;
  }
  // The mark is good for one build. It is taken off here even when it was set for another world,
  // but a call with an unknown scene name has returned above and leaves it in place.
  const bool keep = keep_alive_armed_ == &world;
  keep_alive_armed_ = nullptr;
  // The scene's scripts load their resources from the same content directory.
  world.module<Resources>().set_dir(dir_);
  std::vector<std::string> faults;
  try {
    // The same list is passed twice on purpose: in a real run a fault in a kept object fails the
    // build just like one in the scene itself.
    build_into(world, *scene, keep, false, faults, faults);
  } catch (const std::exception& e) {
    // Loaders report faults instead of throwing; this is the last line of defence.
    faults.push_back(fmt::format("{}: building failed: {}", scene->file, e.what()));
  }
  if (faults.empty()) return true;
  error = faults.front();
  // The caller gets one line, so only the first fault is quoted: with three faults it ends in
  // "(and 2 more; ...)".
  if (faults.size() > 1) error += fmt::format(" (and {} more; `expecting check` lists them all)", faults.size() - 1);
  return false;
}

void ContentLibrary::build_into(World& world, const Scene& scene, bool keep_alive, bool checking,
                                std::vector<std::string>& faults, std::vector<std::string>& kept_faults) const {
  // Grows while the loop runs, so a kept object can name those listed before it in build.json, but
  // not those listed after it.
  std::vector<GameObject*> kept;
  if (keep_alive) {
    auto index_of = [&](std::string_view s) { return std::find(scenes_.begin(), scenes_.end(), s) - scenes_.begin(); };
    const auto start = index_of(scene.name);
    for (const KeepAlive& k : keep_alive_) {
      const Scene* from = find(k.scene);
      // Only scenes that stand before this one in the build order have been passed by a normal
      // run. With scenes Boot, Menu and Game, starting at Game brings the kept objects of Boot and
      // Menu, and starting at Boot brings none. The scene's own kept objects are excluded too,
      // since the full build below creates them.
      if (!from || index_of(k.scene) >= start) continue;
      Builder b(world, *from, checking, kept_faults);
      b.set_partial();
      b.set_extra_roots(kept);
      if (GameObject* g = b.build_alone(k.object)) kept.push_back(g);
      // Each kept object is bound completely before the next one is built.
      b.bind();
      b.flush();
    }
  }
  // Built last, so that the scene's paths can reach the kept objects by their root names.
  Builder b(world, scene, checking, faults);
  b.set_extra_roots(kept);
  b.build_roots();
  b.bind();
  b.flush();
}

// ---------------------------------------------------------------------------
// [SECTION] Checking
// ---------------------------------------------------------------------------
std::vector<std::string> ContentLibrary::check() const {
  std::vector<std::string> faults;
  for (const auto& s : parsed_) {
    // A fresh world per scene: no trace, no lifecycle (it stays in building mode),
    // and one scene's objects cannot satisfy another scene's paths.
    // The keep-alive objects of earlier scenes are built first, as a run started in
    // this scene has them; their own faults are their scene's, reported there.
    World scratch;
    // Collected separately and dropped at the end of the turn; otherwise a fault in a kept object
    // would be listed again for every later scene.
    std::vector<std::string> kept_faults;
    scratch.begin_building();
    try {
      build_into(scratch, *s, true, true, faults, kept_faults);
    } catch (const std::exception& e) {
      // One scene that throws costs only its own check. The catch also lets the building mode be
      // ended below in either case.
      faults.push_back(fmt::format("{}: checking failed: {}", s->file, e.what()));
    }
    scratch.end_building();
  }
  return faults;
}

std::vector<std::string> check_content(const std::filesystem::path& dir, std::vector<std::string>* scenes) {
  std::vector<std::string> faults;
  std::unique_ptr<ContentLibrary> lib = ContentLibrary::open(dir, faults);
  // Without a library there are no scenes to check, so the faults found while opening are the
  // whole answer, and the caller's scene list is left untouched.
  if (!lib) return faults;
  if (scenes) *scenes = lib->scenes();
  std::vector<std::string> more = lib->check();
  // The order of the report is fixed: build.json and the reading of files first, then the scenes
  // in build order, then the resources.
  faults.insert(faults.end(), more.begin(), more.end());
  check_resources(dir, faults);
  return faults;
}

}  // namespace eng
