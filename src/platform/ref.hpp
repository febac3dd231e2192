#pragma once
// Scene-assigned references: safe handles that name their field when used empty or after removal.
#include <cstdint>
#include <deque>
#include <memory>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/object.hpp"

namespace bg {

/// A reference to an object (T = Object) or to a component of type T on an object, safe to keep
/// across frames and scenes. It holds its object weakly together with the object's generation as it
/// was when set: once the object is destroyed (at the end of the frame that removed it, or with its
/// scene) the handle reads as empty, even while something still holds the object's memory, and an
/// object that later takes the same address is never taken for it. A Ref<Component> is as safe as a
/// Ref<Object>: a component lives exactly as long as its object, as nothing takes one off alone.
template <class T> class Ref {
public:
  /// An empty reference.
  Ref() = default;
  /// A reference to target (nullptr: empty).
  Ref(T* target) { reset(target); }  // NOLINT: references are assigned like pointers

  /// Refers to target from now on (nullptr: empty); the label stays.
  void reset(T* target = nullptr) {
    target_ = target;
    if (!target) {
      object_.reset();
      generation_ = 0;
      return;
    }
    const Object& o = ownerOf(*target);
    object_ = o.weak_from_this();
    generation_ = o.generation();
  }
  /// The same as reset(target).
  Ref& operator=(T* target) {
    reset(target);
    return *this;
  }

  /// The field this reference belongs to, for error messages ("MenuManager.ModePanel").
  void setLabel(const char* label) { label_ = label; }
  /// That label, or nullptr when the reference belongs to no field.
  const char* label() const { return label_; }

  /// True when set and its object has not been destroyed since.
  bool valid() const { return target_ && !object_.expired() && ownerOf(*target_).generation() == generation_; }
  /// The same as valid().
  explicit operator bool() const { return valid(); }
  /// The target, or nullptr when empty or removed.
  T* get() const { return valid() ? target_ : nullptr; }

  /// The target; throws ReferenceError naming the field when empty or removed.
  T& operator*() const { return need(); }
  /// Member access to the target; throws ReferenceError naming the field when empty or removed.
  T* operator->() const { return &need(); }
  /// The target; throws ReferenceError naming the field when empty or removed.
  T& need() const {
    if (!target_) throw ReferenceError(std::string(label_ ? label_ : "reference") + " is not set");
    if (!valid()) throw ReferenceError(std::string(label_ ? label_ : "reference") + " refers to a removed object");
    return *target_;
  }
  /// The object of the target (the target itself for T = Object).
  Object& objectRef() const { return const_cast<Object&>(ownerOf(need())); }
  /// The object of the target, or nullptr when empty or removed.
  Object* objectOrNull() const { return valid() ? const_cast<Object*>(&ownerOf(*target_)) : nullptr; }
  /// References are equal when both reach the same target now (every empty or removed one alike).
  bool operator==(const Ref& o) const { return get() == o.get(); }

private:
  static const Object& ownerOf(const T& t) {
    if constexpr (std::is_same_v<T, Object>) return t;
    else return t.object();
  }
  T* target_ = nullptr;
  std::weak_ptr<const Object> object_;
  std::uint64_t generation_ = 0;
  const char* label_ = nullptr;
};

/// A reference to an object.
using ObjRef = Ref<Object>;

/// A scene-assigned list whose index errors name the field.
template <class T> class List {
public:
  // std::vector<bool> hands out proxies, not references; a deque keeps bools addressable.
  using Storage = std::conditional_t<std::is_same_v<T, bool>, std::deque<bool>, std::vector<T>>;
  /// The entries, as the scene file lists them.
  Storage items;
  /// The field this list belongs to, for error messages ("GameManager.levels").
  const char* label = nullptr;

  /// How many entries there are.
  std::size_t size() const { return items.size(); }
  /// Whether there are none.
  bool empty() const { return items.empty(); }
  /// Entry i; throws IndexError naming the field when out of range (likewise every accessor below).
  T& operator[](std::size_t i) { return at(i); }
  /// Entry i, read-only.
  const T& operator[](std::size_t i) const { return at(i); }
  /// Entry i.
  T& at(std::size_t i) { return const_cast<T&>(std::as_const(*this).at(i)); }
  /// Entry i, read-only.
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
  /// Entry i by signed index.
  T& operator[](int i) { return at(i); }
  /// Entry i by signed index, read-only.
  const T& at(int i) const { return const_cast<List*>(this)->at(i); }
  /// Entry i by signed index, read-only.
  const T& operator[](int i) const { return at(i); }
  /// Iteration over the entries in order.
  auto begin() { return items.begin(); }
  /// End of the iteration.
  auto end() { return items.end(); }
  /// Read-only iteration over the entries in order.
  auto begin() const { return items.begin(); }
  /// End of the read-only iteration.
  auto end() const { return items.end(); }
};

}  // namespace bg
