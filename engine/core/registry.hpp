#pragma once
// The script registry. Each script class registers its name, its fields (what
// content may bind: objects, lists of objects, components, strings, numbers) and its
// public operations (what buttons, animation events, delayed calls and the harness
// may call, with no argument, an int, a float or a string). The scene loader creates
// scripts and binds them by these names; the engine itself knows no script.
//
//   ENG_SCRIPT(Splash) {
//     s.field("LoadingSceneName", &Splash::LoadingSceneName);
//     s.field("sliderBar", &Splash::sliderBar);
//   }
//
// A class may be described by several ENG_SCRIPT blocks in several files (the
// mission script's task methods live in one file per level); the registry merges
// them. An operation may be a member function or a free function taking the script
// (`void KitchenFirst(PlayerHandler&)`), so that a file can add operations without
// touching the class. A name registered twice in one class is refused: the second
// registration throws RegistryConflict naming both places, which at start-up ends
// the program with that message before any scene loads.
#include <functional>
#include <map>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace eng {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// libstdc++'s std::source_location needs a builtin that clang has only from 15 on;
// the fuzz build uses clang 14, whose older builtins give the same places.
struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                          const char* function = __builtin_FUNCTION()) noexcept {
    SourceLocation loc;
    loc.file_ = file;
    loc.line_ = line;
    loc.function_ = function;
    return loc;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return 0; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  const char* file_ = "";
  unsigned line_ = 0;
  const char* function_ = "";
};
#endif

enum class ArgKind { None, Int, Float, String };
std::string_view arg_kind_name(ArgKind k);

struct OpArg {
  ArgKind kind = ArgKind::None;
  long long i = 0;
  double f = 0;
  std::string s;
  std::string describe() const;  // "", "3", "0.5", "\"Menu\""
};

// "game/mission/PlayerHandler_level1.cpp:120": where a field or an operation was
// registered, relative to the source tree.
std::string source_place(const SourceLocation& loc);

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Behaviour&, const OpArg&)> call;
  std::string where;  // source_place of its registration
};

// A field or operation name registered twice in one class.
class RegistryConflict : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

enum class FieldKind { Bool, Int, Float, String, StringList, FloatList, Object, ObjectList, Component, ComponentList };
std::string_view field_kind_name(FieldKind k);

// A value for a field, resolved by the loader (paths already turned into ids).
struct FieldValue {
  bool b = false;
  long long i = 0;
  double f = 0;
  std::string s;
  std::vector<std::string> strings;
  std::vector<double> numbers;
  std::vector<ObjectId> ids;
};

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  std::string component;  // for Component kinds: the component or script type name
  std::function<void(Behaviour&, const FieldValue&)> set;
  // The objects the field references now, in list order (empty for value fields).
  std::function<void(const Behaviour&, std::vector<ObjectId>&)> ids;
  std::function<void(Behaviour&)> name_it;  // gives Ref/List fields their name for fault messages
  std::string where;                        // source_place of its registration
  // A reference the script cannot do without (it uses it every frame, say): content
  // that leaves it null or unset is a load fault, reported by `check`, instead of an
  // error in every frame of the run. `why` finishes the message.
  bool required = false;
  std::string why;
  bool references() const {
    return kind == FieldKind::Object || kind == FieldKind::ObjectList || kind == FieldKind::Component ||
           kind == FieldKind::ComponentList;
  }
  bool is_list() const {
    return kind == FieldKind::ObjectList || kind == FieldKind::ComponentList || kind == FieldKind::StringList ||
           kind == FieldKind::FloatList;
  }
};

struct ScriptClass {
  std::string name;
  std::function<std::unique_ptr<Behaviour>()> make;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  // By name, through a sorted index built on first use (a mission script has hundreds).
  const OpInfo* find_op(std::string_view n) const;
  const FieldInfo* find_field(std::string_view n) const;
  // Add a field or an operation; a name the class already has throws RegistryConflict.
  void add_field(FieldInfo f);
  void add_op(OpInfo o);
  // Creates an instance with its class set and its fields named.
  std::unique_ptr<Behaviour> create() const;

 private:
  mutable std::vector<size_t> op_index_;  // positions in ops, sorted by name
};

class ScriptRegistry {
 public:
  static ScriptRegistry& instance();
  // A copy of `s` that lives as long as the process (field names for fault texts).
  static const char* keep(std::string s);
  ScriptClass& add(std::string name);
  const ScriptClass* find(std::string_view name) const;
  std::vector<const ScriptClass*> all() const;

 private:
  std::map<std::string, std::unique_ptr<ScriptClass>, std::less<>> classes_;
};

// Types whose fields can point at them: GameObject, engine components (ENG_COMPONENT)
// and scripts (ENG_SCRIPT_CLASS).
template <class T>
constexpr std::string_view component_type_name() {
  return T::kTypeName;
}

template <class T>
struct is_ref : std::false_type {};
template <class U>
struct is_ref<Ref<U>> : std::true_type {
  using type = U;
};
template <class T>
struct is_list : std::false_type {};
template <class U>
struct is_list<List<U>> : std::true_type {
  using type = U;
};

template <class T>
class ScriptBuilder {
 public:
  explicit ScriptBuilder(ScriptClass& c) : c_(c) {}

  template <class M>
  ScriptBuilder& field(const char* name, M T::*member, SourceLocation loc = SourceLocation::current()) {
    FieldInfo f;
    f.name = name;
    f.where = source_place(loc);
    // Faults name the field with its class: "field PlayerHandler.TriggerPoint3 is not set".
    name = ScriptRegistry::keep(c_.name + "." + name);
    if constexpr (std::is_same_v<M, bool>) {
      f.kind = FieldKind::Bool;
      f.set = [member](Behaviour& b, const FieldValue& v) { static_cast<T&>(b).*member = v.b; };
    } else if constexpr (std::is_integral_v<M>) {
      f.kind = FieldKind::Int;
      f.set = [member](Behaviour& b, const FieldValue& v) { static_cast<T&>(b).*member = static_cast<M>(v.i); };
    } else if constexpr (std::is_floating_point_v<M>) {
      f.kind = FieldKind::Float;
      f.set = [member](Behaviour& b, const FieldValue& v) { static_cast<T&>(b).*member = static_cast<M>(v.f); };
    } else if constexpr (std::is_same_v<M, std::string>) {
      f.kind = FieldKind::String;
      f.set = [member](Behaviour& b, const FieldValue& v) { static_cast<T&>(b).*member = v.s; };
    } else if constexpr (std::is_same_v<M, List<std::string>>) {
      f.kind = FieldKind::StringList;
      f.set = [member](Behaviour& b, const FieldValue& v) { (static_cast<T&>(b).*member).items() = v.strings; };
      f.name_it = [member, name](Behaviour& b) { (static_cast<T&>(b).*member).set_field_name(name); };
    } else if constexpr (std::is_same_v<M, List<float>> || std::is_same_v<M, List<int>>) {
      f.kind = FieldKind::FloatList;
      f.set = [member](Behaviour& b, const FieldValue& v) {
        auto& items = (static_cast<T&>(b).*member).items();
        items.clear();
        for (double d : v.numbers) items.push_back(static_cast<typename is_list<M>::type>(d));
      };
      f.name_it = [member, name](Behaviour& b) { (static_cast<T&>(b).*member).set_field_name(name); };
    } else if constexpr (is_ref<M>::value) {
      using U = typename is_ref<M>::type;
      if constexpr (std::is_same_v<U, GameObject>) {
        f.kind = FieldKind::Object;
      } else {
        f.kind = FieldKind::Component;
        f.component = std::string(component_type_name<U>());
      }
      f.set = [member](Behaviour& b, const FieldValue& v) {
        (static_cast<T&>(b).*member).set_id(v.ids.empty() ? ObjectId{} : v.ids[0]);
      };
      f.ids = [member](const Behaviour& b, std::vector<ObjectId>& out) {
        out.push_back((static_cast<const T&>(b).*member).id());
      };
      f.name_it = [member, name](Behaviour& b) { (static_cast<T&>(b).*member).set_field_name(name); };
    } else if constexpr (is_list<M>::value && is_ref<typename is_list<M>::type>::value) {
      using U = typename is_ref<typename is_list<M>::type>::type;
      if constexpr (std::is_same_v<U, GameObject>) {
        f.kind = FieldKind::ObjectList;
      } else {
        f.kind = FieldKind::ComponentList;
        f.component = std::string(component_type_name<U>());
      }
      f.set = [member](Behaviour& b, const FieldValue& v) {
        auto& items = (static_cast<T&>(b).*member).items();
        items.clear();
        for (ObjectId id : v.ids) {
          Ref<U> r;
          r.set_id(id);
          items.push_back(r);
        }
      };
      f.ids = [member](const Behaviour& b, std::vector<ObjectId>& out) {
        for (const auto& r : (static_cast<const T&>(b).*member).items()) out.push_back(r.id());
      };
      f.name_it = [member, name](Behaviour& b) { (static_cast<T&>(b).*member).set_field_name(name); };
    } else {
      static_assert(sizeof(M) == 0, "this field type cannot be bound from content");
    }
    c_.add_field(std::move(f));
    return *this;
  }
  // Marks the field added last as required (see FieldInfo::required).
  ScriptBuilder& required(const char* why = "the script uses it every frame") {
    if (!c_.fields.empty() && c_.fields.back().references()) {
      c_.fields.back().required = true;
      c_.fields.back().why = why;
    }
    return *this;
  }

  using Loc = SourceLocation;
  ScriptBuilder& op(const char* name, void (T::*fn)(), Loc loc = Loc::current()) {
    return add(
        name, ArgKind::None, [fn](Behaviour& b, const OpArg&) { (static_cast<T&>(b).*fn)(); }, loc);
  }
  ScriptBuilder& op(const char* name, void (T::*fn)(int), Loc loc = Loc::current()) {
    return add(
        name, ArgKind::Int, [fn](Behaviour& b, const OpArg& a) { (static_cast<T&>(b).*fn)(static_cast<int>(a.i)); },
        loc);
  }
  ScriptBuilder& op(const char* name, void (T::*fn)(float), Loc loc = Loc::current()) {
    return add(
        name, ArgKind::Float, [fn](Behaviour& b, const OpArg& a) { (static_cast<T&>(b).*fn)(static_cast<float>(a.f)); },
        loc);
  }
  ScriptBuilder& op(const char* name, void (T::*fn)(std::string), Loc loc = Loc::current()) {
    return add(
        name, ArgKind::String, [fn](Behaviour& b, const OpArg& a) { (static_cast<T&>(b).*fn)(a.s); }, loc);
  }
  // A free function as an operation of the script: it is called with the script.
  ScriptBuilder& op(const char* name, void (*fn)(T&), Loc loc = Loc::current()) {
    return add(
        name, ArgKind::None, [fn](Behaviour& b, const OpArg&) { fn(static_cast<T&>(b)); }, loc);
  }

 private:
  ScriptBuilder& add(const char* name, ArgKind arg, std::function<void(Behaviour&, const OpArg&)> call,
                     const Loc& loc) {
    c_.add_op({name, arg, std::move(call), source_place(loc)});
    return *this;
  }
  ScriptClass& c_;
};

// Ends the program with the conflict's message: a name registered twice is a fault
// of the code, found before any scene loads.
[[noreturn]] void registry_conflict_at_startup(const RegistryConflict& e);

template <class T>
struct ScriptRegistrar {
  ScriptRegistrar(const char* name, void (*fill)(ScriptBuilder<T>&)) {
    ScriptClass& c = ScriptRegistry::instance().add(name);
    c.make = [] { return std::unique_ptr<Behaviour>(new T()); };
    ScriptBuilder<T> b(c);
    try {
      fill(b);
    } catch (const RegistryConflict& e) {
      registry_conflict_at_startup(e);
    }
  }
};

// In the class body of a script: gives it the type name that fields and content use.
#define ENG_SCRIPT_CLASS(Name) \
 public:                       \
  static constexpr std::string_view kTypeName = #Name;

// In the script's .cpp: registers the class and describes its fields and operations.
#define ENG_SCRIPT(Name)                                                                                        \
  static void eng_describe_##Name(::eng::ScriptBuilder<Name>& s);                                               \
  [[maybe_unused]] static const ::eng::ScriptRegistrar<Name> eng_registrar_##Name(#Name, &eng_describe_##Name); \
  static void eng_describe_##Name([[maybe_unused]] ::eng::ScriptBuilder<Name>& s)

}  // namespace eng
