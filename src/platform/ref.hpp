#pragma once
// Scene-assigned references: safe handles that name their field when used empty or after removal.
#include <deque>
#include <memory>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/object.hpp"

namespace bg {

/// A reference to an object (T = Object) or to a component of type T on an object.
template <class T> class Ref {
public:
  Ref() = default;
  Ref(T* target) { reset(target); }  // NOLINT: references are assigned like pointers

  void reset(T* target = nullptr) {
    target_ = target;
    if (!target) {
      object_.reset();
      return;
    }
    if constexpr (std::is_same_v<T, Object>) object_ = target->weak_from_this();
    else object_ = target->object().weak_from_this();
  }
  Ref& operator=(T* target) {
    reset(target);
    return *this;
  }

  /// The field this reference belongs to, for error messages ("MenuManager.ModePanel").
  void setLabel(const char* label) { label_ = label; }
  const char* label() const { return label_; }

  /// True when set and its object still exists.
  bool valid() const { return target_ && !object_.expired(); }
  explicit operator bool() const { return valid(); }
  /// The target, or nullptr when empty or removed.
  T* get() const { return valid() ? target_ : nullptr; }

  /// The target; throws ReferenceError naming the field when empty or removed.
  T& operator*() const { return need(); }
  T* operator->() const { return &need(); }
  T& need() const {
    if (!target_) throw ReferenceError(std::string(label_ ? label_ : "reference") + " is not set");
    if (object_.expired())
      throw ReferenceError(std::string(label_ ? label_ : "reference") + " refers to a removed object");
    return *target_;
  }
  /// The object of the target (the target itself for T = Object).
  Object& objectRef() const {
    if constexpr (std::is_same_v<T, Object>) return need();
    else return need().object();
  }
  Object* objectOrNull() const {
    if (!valid()) return nullptr;
    if constexpr (std::is_same_v<T, Object>) return target_;
    else return &target_->object();
  }
  bool operator==(const Ref& o) const { return get() == o.get(); }

private:
  T* target_ = nullptr;
  std::weak_ptr<Object> object_;
  const char* label_ = nullptr;
};

using ObjRef = Ref<Object>;

/// A scene-assigned list whose index errors name the field.
template <class T> class List {
public:
  // std::vector<bool> hands out proxies, not references; a deque keeps bools addressable.
  using Storage = std::conditional_t<std::is_same_v<T, bool>, std::deque<bool>, std::vector<T>>;
  Storage items;
  const char* label = nullptr;

  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  T& operator[](std::size_t i) { return at(i); }
  const T& operator[](std::size_t i) const { return at(i); }
  T& at(std::size_t i) { return const_cast<T&>(std::as_const(*this).at(i)); }
  const T& at(std::size_t i) const {
    if (i >= items.size())
      throw IndexError(std::string(label ? label : "list") + " index " + std::to_string(i) +
                       " is out of range (" + std::to_string(items.size()) + " entries)");
    return items[i];
  }
  /// Index given as a signed int: a negative index is out of range as well.
  T& at(int i) {
    if (i < 0)
      throw IndexError(std::string(label ? label : "list") + " index " + std::to_string(i) +
                       " is out of range (" + std::to_string(items.size()) + " entries)");
    return at(static_cast<std::size_t>(i));
  }
  T& operator[](int i) { return at(i); }
  const T& at(int i) const { return const_cast<List*>(this)->at(i); }
  const T& operator[](int i) const { return at(i); }
  auto begin() { return items.begin(); }
  auto end() { return items.end(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};

}  // namespace bg
