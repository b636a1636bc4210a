#pragma once
// A static that lives as long as the world that set it: a script's `instance`
// singleton, a process-wide setting of a platform package. In the game a world is
// the whole run, so these behave as plain statics; a later world (the next test,
// a second run in one process) starts from the initial value instead of from a
// handle or a flag left by an earlier one. Writing registers the slot with the
// current world, which puts it back to its initial value when it ends.
//
//   static inline eng::WorldStatic<eng::Ref<Game_Play>> Game;
//   Game = this;  Game->OnClick();  if (Game) ...
#include <type_traits>
#include <utility>

namespace eng {

class World;

class WorldStaticBase {
 public:
  WorldStaticBase(const WorldStaticBase&) = delete;
  WorldStaticBase& operator=(const WorldStaticBase&) = delete;

 protected:
  WorldStaticBase() = default;
  ~WorldStaticBase();
  // Called on every write: ties the slot to the current world (if any).
  void written();

 private:
  friend class World;
  virtual void clear() = 0;
  World* owner_ = nullptr;
};

template <class T>
class WorldStatic : public WorldStaticBase {
 public:
  WorldStatic() = default;
  WorldStatic(T init) : init_(init), value_(std::move(init)) {}  // NOLINT: reads as the plain static it replaces

  WorldStatic& operator=(T v) {
    value_ = std::move(v);
    written();
    return *this;
  }
  const T& value() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT
  // Handles and pointers held in a slot read through it.
  const T& operator->() const requires std::is_class_v<T> { return value_; }
  decltype(auto) operator*() const requires requires(const T& t) { *t; }
  { return *value_; }
  explicit operator bool() const requires(!std::is_same_v<T, bool> && std::is_constructible_v<bool, const T&>) {
    return static_cast<bool>(value_);
  }
  auto get() const requires requires(const T& t) { t.get(); }
  { return value_.get(); }
  auto id() const requires requires(const T& t) { t.id(); }
  { return value_.id(); }

 private:
  void clear() override { value_ = init_; }
  T init_{};
  T value_{};
};

}  // namespace eng
