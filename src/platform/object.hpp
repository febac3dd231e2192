#pragma once
// A scene object: name, tag, own active flag, place in the hierarchy, transform and components.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/math.hpp"

namespace bg {

class Component;
class Engine;
class Object;

/// A local transform value (position, rotation or scale) that reads like the value it holds. Every
/// assignment tells its object, so the world poses cached on it and its children are recomputed
/// only after a change.
template <class T> class PoseValue {
public:
  PoseValue(Object* owner, const T& v) : owner_(owner), v_(v) {}
  PoseValue(const PoseValue&) = delete;
  PoseValue& operator=(const PoseValue& o) { return *this = o.v_; }
  PoseValue& operator=(const T& v);
  PoseValue& operator+=(const T& d) { return *this = v_ + d; }
  PoseValue& operator-=(const T& d) { return *this = v_ - d; }
  PoseValue& operator*=(const T& d) { return *this = v_ * d; }
  operator const T&() const { return v_; }  // NOLINT: reads as the value
  const T& get() const { return v_; }
  const T* operator->() const { return &v_; }
  friend bool operator==(const PoseValue& a, const T& b) { return a.v_ == b; }

private:
  Object* owner_;
  T v_;
};

class Object : public std::enable_shared_from_this<Object> {
public:
  Object(Engine& engine, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;
  std::string tag = "Untagged";

  Engine& engine() const { return *engine_; }
  std::uint64_t id() const { return id_; }

  // --- Activity ---------------------------------------------------------------------------
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and all its parents, and not marked for removal.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Switches the object on or off with all its children and components.
  void setActive(bool on);
  bool markedForRemoval() const { return removed_; }

  // --- Hierarchy --------------------------------------------------------------------------
  Object* parent() const { return parent_; }
  const std::vector<std::shared_ptr<Object>>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  /// The k-th direct child; throws IndexError when there is none.
  Object& child(std::size_t k) const;
  /// The direct child with that name, or nullptr.
  Object* findChild(const std::string& childName) const;
  /// Moves the object under newParent (nullptr: to the scene roots), keeping its world pose.
  void setParent(Object* newParent, bool keepWorldPose = true);
  /// "/Root/Child/Leaf" from the scene root.
  std::string path() const;

  // --- Transform (local values relative to the parent) ------------------------------------
  // World values are cached: reading them after no change is a load, not a walk up the parents.
  PoseValue<Vec3> localPosition{this, Vec3(0, 0, 0)};
  PoseValue<Quat> localRotation{this, Quat(1, 0, 0, 0)};
  PoseValue<Vec3> localScale{this, Vec3(1, 1, 1)};

  Vec3 position() const {
    refreshWorld();
    return worldPosition_;
  }
  Quat rotation() const {
    refreshWorld();
    return worldRotation_;
  }
  void setPosition(const Vec3& world);
  void setRotation(const Quat& world);
  /// Euler angles in degrees applied about z, then x, then y.
  Vec3 eulerAngles() const;
  void setEulerAngles(const Vec3& degrees);
  Vec3 forward() const;
  Vec3 up() const;
  Vec3 right() const;
  /// Turns the forward axis toward target, with worldUp as up.
  void lookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));
  /// Turns about the object's own axes by Euler angles in degrees.
  void rotateSelf(const Vec3& degrees);
  glm::mat4 localToWorld() const {
    refreshWorld();
    return world_;
  }
  /// Bumped whenever the local pose changes.
  std::uint64_t poseVersion() const { return poseVersion_; }
  /// Changes whenever the world pose may have changed: the object or one of its parents was moved,
  /// or it was moved to another parent. Physics and navigation use it to notice teleports.
  std::uint64_t worldPoseVersion() const {
    refreshWorld();
    return worldVersion_;
  }
  /// Marks the object as one whose moves are polled for (static colliders): from now on every change
  /// of its world pose, by itself or a parent, bumps watchedPoseMoves(). Someone holding many such
  /// objects then looks at them only after that count changed, instead of every step.
  void watchPose() const { poseWatched_ = true; }
  /// Grows with each world pose change of a watched object (in any engine).
  static std::uint64_t watchedPoseMoves() { return watchedMoves_; }
  /// The local pose changed (every assignment to a local value calls it).
  void touchPose() {
    ++poseVersion_;
    invalidateWorld();
  }

  // --- Components -------------------------------------------------------------------------
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Takes ownership; the component's awake runs at once if the object is active.
  Component& addComponent(std::unique_ptr<Component> c);
  template <class T> T* getComponent() const;
  template <class T> std::vector<T*> getComponents() const;
  /// First T on this object or its children (depth first), active objects only unless includeInactive.
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;

  // --- Engine internals -------------------------------------------------------------------
  bool persistent = false;
  /// Part of the running scene (false while a scene file is being built).
  bool live() const { return live_; }
  void setLiveInternal(bool on) { live_ = on; }
  std::vector<std::unique_ptr<Component>>& componentsInternal() { return components_; }
  void setParentInternal(Object* p) {
    parent_ = p;
    invalidateWorld();
  }
  std::vector<std::shared_ptr<Object>>& childrenInternal() { return children_; }
  void refreshActivity();
  void markRemoved();
  void markRemovedSilently() {
    removed_ = true;
    for (auto& c : children_) c->markRemovedSilently();
  }

private:
  // The world cache is valid while worldDirty_ is false; a dirty object has only dirty children,
  // so marking stops at the first one already marked.
  void invalidateWorld() const;
  void refreshWorld() const {
    if (worldDirty_) recomputeWorld();
  }
  void recomputeWorld() const;

  // One entry per component type asked for: every component of that type, in order. Components
  // are only ever appended, so the entries catch up with new ones when next asked.
  struct TypeEntry {
    const std::type_info* type;
    void* (*cast)(Component*);
    std::vector<void*> found;
  };
  template <class T> const std::vector<void*>& componentsOfType() const;
  const std::vector<void*>& componentsOfType(const std::type_info& type, void* (*cast)(Component*)) const;

  Engine* engine_;
  std::uint64_t id_;
  Object* parent_ = nullptr;
  std::vector<std::shared_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool removed_ = false;
  bool live_ = false;
  std::uint64_t poseVersion_ = 0;
  mutable bool worldDirty_ = true;
  mutable bool poseWatched_ = false;
  static inline std::uint64_t watchedMoves_ = 0;
  mutable std::uint64_t worldVersion_ = 0;
  mutable glm::mat4 world_{1.0f};
  mutable Vec3 worldPosition_{0, 0, 0};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable std::vector<TypeEntry> typeIndex_;
  mutable std::size_t indexedComponents_ = 0;
};

template <class T> PoseValue<T>& PoseValue<T>::operator=(const T& v) {
  v_ = v;
  owner_->touchPose();
  return *this;
}

}  // namespace bg

#include "platform/component.hpp"

namespace bg {

template <class T> const std::vector<void*>& Object::componentsOfType() const {
  using U = std::remove_cv_t<T>;
  return componentsOfType(typeid(U), [](Component* c) -> void* { return dynamic_cast<U*>(c); });
}

template <class T> T* Object::getComponent() const {
  const auto& found = componentsOfType<T>();
  return found.empty() ? nullptr : static_cast<T*>(found.front());
}

template <class T> std::vector<T*> Object::getComponents() const {
  const auto& found = componentsOfType<T>();
  std::vector<T*> out;
  out.reserve(found.size());
  for (void* p : found) out.push_back(static_cast<T*>(p));
  return out;
}

template <class T> T* Object::getComponentInChildren(bool includeInactive) const {
  if (includeInactive || activeInHierarchy_)
    if (auto* t = getComponent<T>()) return t;
  for (const auto& ch : children_)
    if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

}  // namespace bg
