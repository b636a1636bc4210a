/*
 * Keeps the catalogue of script classes and answers lookups by name. Static registrars call
 * ScriptRegistry::add and then add_field and add_op for each description, so filling normally
 * happens before main. Later, find yields a ScriptClass whose create makes an instance, and its
 * field and operation entries act on that instance through stored callbacks. Instances point back
 * at their ScriptClass, so a class entry has to outlive them.
 */
#include "engine/core/registry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace eng {

std::string_view arg_kind_name(ArgKind k) {
  switch (k) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Int:
      return "an integer";
    case ArgKind::Float:
      return "a number";
    case ArgKind::String:
      return "a string";
  }
  return "?";
}

std::string_view field_kind_name(FieldKind k) {
  switch (k) {
    case FieldKind::Bool:
      return "a bool";
    case FieldKind::Int:
      return "an integer";
    case FieldKind::Float:
      return "a number";
    case FieldKind::String:
      return "a string";
    case FieldKind::StringList:
      return "a list of strings";
    case FieldKind::FloatList:
      return "a list of numbers";
    case FieldKind::Object:
      return "an object path";
    case FieldKind::ObjectList:
      return "a list of object paths";
    // A component field is bound by its object's path; the Ref then finds the component by type,
    // because set_id leaves the serial at 0.
    case FieldKind::Component:
      return "an object path";
    case FieldKind::ComponentList:
      return "a list of object paths";
  }
  return "?";
}

std::string OpArg::describe() const {
  switch (kind) {
    case ArgKind::None:
      return "";
    case ArgKind::Int:
      return fmt::format("{}", i);
    case ArgKind::Float:
      return fmt::format("{}", f);
    case ArgKind::String:
      return fmt::format("\"{}\"", s);
  }
  return "";
}

const OpInfo* ScriptClass::find_op(std::string_view n) const {
  // Only a change in count triggers a rebuild, so an operation must not be renamed in place once
  // it has been indexed.
  if (op_index_.size() != ops.size()) {  // ops were added since the index was built
    op_index_.resize(ops.size());
    for (size_t i = 0; i < ops.size(); ++i) op_index_[i] = i;
    // Stable: of two operations with one name, the first registered wins, as before.
    std::stable_sort(op_index_.begin(), op_index_.end(), [&](size_t a, size_t b) { return ops[a].name < ops[b].name; });
  }
  auto it = std::lower_bound(op_index_.begin(), op_index_.end(), n,
                             [&](size_t i, std::string_view key) { return ops[i].name < key; });
  // lower_bound may stop at the next greater name, hence the equality test. The pointer leads into
  // ops and may dangle after the next add_op.
  return it != op_index_.end() && ops[*it].name == n ? &ops[*it] : nullptr;
}

const FieldInfo* ScriptClass::find_field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

std::string source_place(const SourceLocation& loc) {
  std::string_view file = loc.file_name();
  // From the first folder of the source tree on, so that the place reads the same
  // in every checkout.
  size_t cut = std::string_view::npos;
  for (std::string_view top : {"/engine/", "/game/", "/app/", "/tests/", "/bench/"}) {
    // The leftmost match wins: in "/src/engine/tests/a.cpp", "/engine/" at 4 beats "/tests/" at
    // 11, giving "engine/tests/a.cpp". Without a match the full path stays.
    const size_t at = file.find(top);
    if (at != std::string_view::npos && (cut == std::string_view::npos || at < cut)) cut = at;
  }
  if (cut != std::string_view::npos) file.remove_prefix(cut + 1);
  return fmt::format("{}:{}", file, loc.line());
}

void ScriptClass::add_field(FieldInfo f) {
  if (const FieldInfo* old = find_field(f.name))
    throw RegistryConflict(fmt::format("script {}: field {} is registered twice, at {} and at {}; rename one of them",
                                       name, f.name, old->where, f.where));
  // Must go last, since ScriptBuilder::required marks fields.back().
  fields.push_back(std::move(f));
}

void ScriptClass::add_op(OpInfo o) {
  if (const OpInfo* old = find_op(o.name))
    throw RegistryConflict(fmt::format("script {}: operation {} is registered twice, at {} and at {}; keep one of them",
                                       name, o.name, old->where, o.where));
  ops.push_back(std::move(o));
  // find_op just brought the index up to date: keep it so, at its sorted place.
  if (op_index_.size() + 1 == ops.size()) {
    // With "b" and "d" indexed as [0, 1], adding "c" as position 2 gives [0, 2, 1].
    const size_t i = ops.size() - 1;
    auto at = std::upper_bound(op_index_.begin(), op_index_.end(), i,
                               [&](size_t a, size_t b) { return ops[a].name < ops[b].name; });
    op_index_.insert(at, i);
  }
}

void registry_conflict_at_startup(const RegistryConflict& e) {
  std::fprintf(stderr, "expecting: %s\n", e.what());
  std::fflush(stderr);
  std::abort();
}

std::unique_ptr<Behaviour> ScriptClass::create() const {
  auto b = make();
  b->class_ = this;
  // Plain value fields have no name_it, and calling an empty std::function would throw.
  for (const auto& f : fields)
    if (f.name_it) f.name_it(*b);
  return b;
}

const char* ScriptRegistry::keep(std::string s) {
  static std::set<std::string, std::less<>> kept;
  // Set nodes stay put on later inserts, so earlier pointers remain valid; an equal string returns
  // the pointer already kept.
  return kept.insert(std::move(s)).first->c_str();
}

ScriptRegistry& ScriptRegistry::instance() {
  // Built on first call, because registrars in different source files run in no fixed order.
  static ScriptRegistry r;
  return r;
}

ScriptClass& ScriptRegistry::add(std::string name) {
  // The key is copied here, before name is moved below. A known name returns its existing class,
  // which lets several blocks add to it.
  auto& slot = classes_[name];
  if (!slot) {
    slot = std::make_unique<ScriptClass>();
    slot->name = std::move(name);
  }
  return *slot;
}

const ScriptClass* ScriptRegistry::find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

std::vector<const ScriptClass*> ScriptRegistry::all() const {
  std::vector<const ScriptClass*> v;
  for (auto& [k, c] : classes_) v.push_back(c.get());
  return v;
}

}  // namespace eng
