#pragma once
// Script fields that point into the scene: Ref<T> (one object or component) and
// List<T> (a fixed list set by content). Both check every use: an unset or
// destroyed reference and an index outside the list raise a ScriptFault that the
// engine's guard turns into a logged error, instead of undefined behaviour.
#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/fault.hpp"
#include "engine/base/ids.hpp"

namespace eng {

class GameObject;
class Component;
GameObject* resolve_object(ObjectId id);
ObjectId object_id_of(const GameObject& o);
ObjectId object_id_of(const Component& c);
uint64_t component_serial(const Component& c);

// Counts the writes of references (a Ref given another target, a List's items reached for
// change or replaced), so that what caches who references what (the trace's "ref" lists)
// knows when to look again. Counted for every Ref, field or not: a spare look costs little.
struct RefWrites {
  static uint64_t count() { return count_; }
  static void bump() { ++count_; }

 private:
  static inline uint64_t count_ = 1;
};
// Looks up the component of type T on the object (defined in object.hpp).
template <class T>
T* find_component_on(GameObject& o, uint64_t serial);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { point_at(p); }  // NOLINT: assignable from a pointer like the engine's references
  Ref(T& p) { point_at(&p); }
  Ref(const Ref&) = default;
  Ref& operator=(const Ref& o) {
    if (o.id_ != id_ || o.serial_ != serial_) RefWrites::bump();
    id_ = o.id_;
    serial_ = o.serial_;
    field_ = o.field_;
    return *this;
  }

  void reset(T* p) {
    const ObjectId old_id = id_;
    const uint64_t old_serial = serial_;
    point_at(p);
    if (id_ != old_id || serial_ != old_serial) RefWrites::bump();
  }
  void set_id(ObjectId id) {
    if (id != id_ || serial_ != 0) RefWrites::bump();
    id_ = id;
    serial_ = 0;
  }

  // nullptr when never set or when the object is gone.
  T* get() const {
    if (!id_.valid()) return nullptr;
    GameObject* o = resolve_object(id_);
    if (!o) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
      return o;
    } else {
      return find_component_on<T>(*o, serial_);
    }
  }
  T& operator*() const { return deref(); }
  T* operator->() const { return &deref(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }

  ObjectId id() const { return id_; }
  const char* field_name() const { return field_; }
  void set_field_name(const char* f) { field_ = f; }

 private:
  void point_at(T* p) {
    if (!p) {
      id_ = {};
      serial_ = 0;
      return;
    }
    id_ = object_id_of(*p);
    if constexpr (!std::is_same_v<T, GameObject>) serial_ = component_serial(*p);
  }
  T& deref() const {
    T* p = get();
    if (!p) {
      if (field_) {
        fault(fmt::format("field {} is {}", field_, id_.valid() ? "referencing a destroyed object" : "not set"));
      }
      fault(id_.valid() ? "a reference to a destroyed object was used" : "an unset reference was used");
    }
    return *p;
  }
  ObjectId id_;
  uint64_t serial_ = 0;
  const char* field_ = nullptr;
};

template <class T>
class List {
 public:
  List() = default;
  List(std::initializer_list<T> init) : items_(init) {}
  List(const List&) = default;
  List(List&&) = default;
  List& operator=(const List& o) {
    RefWrites::bump();
    items_ = o.items_;
    field_ = o.field_;
    return *this;
  }
  List& operator=(List&& o) noexcept {
    RefWrites::bump();
    items_ = std::move(o.items_);
    field_ = o.field_;
    return *this;
  }

  T& operator[](long long i) { return items_[check(i)]; }
  const T& operator[](long long i) const { return items_[check(i)]; }
  int Count() const { return static_cast<int>(items_.size()); }
  int size() const { return Count(); }
  bool valid_index(long long i) const { return i >= 0 && i < static_cast<long long>(items_.size()); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::vector<T>& items() {  // may change the list: counted as a write
    RefWrites::bump();
    return items_;
  }
  const std::vector<T>& items() const { return items_; }

  const char* field_name() const { return field_; }
  void set_field_name(const char* f) { field_ = f; }

 private:
  size_t check(long long i) const {
    if (!valid_index(i)) {
      fault(fmt::format("index {} is outside the list {} ({} items)", i, field_ ? field_ : "(unnamed)", items_.size()));
    }
    return static_cast<size_t>(i);
  }
  std::vector<T> items_;
  const char* field_ = nullptr;
};

}  // namespace eng
