#pragma once
// A scene object: name, tag, own active flag, place in the hierarchy, transform and components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/math.hpp"

namespace bg {

class Component;
class Engine;
class Object;

/// A tag name resolved once to a small number, for lookups asked every frame: a hash of the name
/// per call cost more than the cached answer it found. Ids are the same in every engine of the
/// process; the same name always gives the same id.
class TagId {
public:
  /// No tag: a lookup with it finds nothing.
  TagId() = default;
  /// The id of name, added to the process's table the first time it is asked for.
  explicit TagId(std::string_view name);
  /// The tag's name ("" for no tag).
  const std::string& name() const { return *name_; }
  /// A small number, dense from 0; kNone for no tag.
  std::uint32_t index() const { return index_; }
  /// Whether the id names a tag.
  bool valid() const { return index_ != kNone; }
  /// The index of no tag.
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  /// Same tag.
  friend bool operator==(TagId a, TagId b) { return a.index_ == b.index_; }

private:
  static const std::string kEmpty;
  const std::string* name_ = &kEmpty;
  std::uint32_t index_ = kNone;
};

/// The id of a tag name held in a field that a scene or a scenario's `set` may rewrite: it is
/// resolved again only when the name is not the one it was resolved from, so a frame's lookup
/// compares a short name instead of hashing it.
class TagFollow {
public:
  TagId of(const std::string& name) {
    if (!resolved_ || id_.name() != name) {
      id_ = TagId(name);
      resolved_ = true;
    }
    return id_;
  }

private:
  TagId id_;
  bool resolved_ = false;
};

/// A local transform value (position, rotation or scale) that reads like the value it holds. Every
/// assignment tells its object, so the world poses cached on it and its children are recomputed
/// only after a change.
template <class T> class PoseValue {
public:
  /// Holds v for owner, which it tells of every change.
  PoseValue(Object* owner, const T& v) : owner_(owner), v_(v) {}
  /// Not copyable as a whole: a copy would tell the wrong object; assigning copies the value only.
  PoseValue(const PoseValue&) = delete;
  /// Copies the other value in (the owner stays this one's).
  PoseValue& operator=(const PoseValue& o) { return *this = o.v_; }
  /// Sets the value and tells the owner (its world pose and its children's are recomputed on demand).
  PoseValue& operator=(const T& v);
  /// Shifts, shrinks or grows the value by d, telling the owner like an assignment.
  PoseValue& operator+=(const T& d) { return *this = v_ + d; }
  /// Subtracts d, telling the owner.
  PoseValue& operator-=(const T& d) { return *this = v_ - d; }
  /// Multiplies by d, telling the owner.
  PoseValue& operator*=(const T& d) { return *this = v_ * d; }
  /// Reads as the value.
  operator const T&() const { return v_; }  // NOLINT: reads as the value
  /// The value itself.
  const T& get() const { return v_; }
  /// Member access to the value, read-only: writes go through assignment so the owner hears of them.
  const T* operator->() const { return &v_; }
  /// Compares the held value.
  friend bool operator==(const PoseValue& a, const T& b) { return a.v_ == b; }

private:
  Object* owner_;
  T v_;
};

/// A node of a scene: created and owned by the engine (or a loader), reached by the game through Ref or raw pointers that live no longer than the frame.
class Object : public std::enable_shared_from_this<Object> {
public:
  /// Made by the engine or a scene loader; game code uses Engine::createObject or instantiate.
  Object(Engine& engine, std::string name);
  /// Destroys the components (their onDestroy ran at removal) and the children.
  ~Object();
  /// Not copyable: components and children point back at this object.
  Object(const Object&) = delete;
  /// Not assignable either.
  Object& operator=(const Object&) = delete;

  /// Object name, matched by hierarchy paths and lookups; unique among siblings wherever a path names it.
  std::string name;
  /// Tag tested by contact handlers and findWithTag, by exact case-sensitive equality.
  std::string tag = "Untagged";

  /// The engine this object belongs to.
  Engine& engine() const { return *engine_; }
  /// A number no other object of the process has had, for logs and maps keyed by object.
  std::uint64_t id() const { return id_; }

  // --- Activity ---------------------------------------------------------------------------
  /// The object's own active flag, whatever its parents say.
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and all its parents, and not marked for removal.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Switches the object on or off with all its children and components.
  void setActive(bool on);
  /// Removed by Engine::destroy: it goes at the end of the frame and counts as inactive until then.
  bool markedForRemoval() const { return removed_; }
  /// Grows once, when the object is destroyed (its components have had their destroy calls): a
  /// handle that saw an earlier generation refers to an object that is gone (see Ref).
  std::uint64_t generation() const { return generation_; }

  // --- Hierarchy --------------------------------------------------------------------------
  /// The parent, or nullptr for a top-level object.
  Object* parent() const { return parent_; }
  /// Direct children in hierarchy order.
  const std::vector<std::shared_ptr<Object>>& children() const { return children_; }
  /// How many direct children it has.
  std::size_t childCount() const { return children_.size(); }
  /// The k-th direct child; throws IndexError when there is none.
  Object& child(std::size_t k) const;
  /// The direct child with that name, or nullptr.
  Object* findChild(std::string_view childName) const;
  /// Moves the object under newParent (nullptr: to the scene roots), keeping its world pose.
  void setParent(Object* newParent, bool keepWorldPose = true);
  /// "/Root/Child/Leaf" from the scene root.
  std::string path() const;

  // --- Transform (local values relative to the parent) ------------------------------------
  // World values are cached: reading them after no change is a load, not a walk up the parents.
  /// Position relative to the parent, in the parent's units.
  PoseValue<Vec3> localPosition{this, Vec3(0, 0, 0)};
  /// Rotation relative to the parent.
  PoseValue<Quat> localRotation{this, Quat(1, 0, 0, 0)};
  /// Scale relative to the parent.
  PoseValue<Vec3> localScale{this, Vec3(1, 1, 1)};

  /// World position, from the cached world pose.
  Vec3 position() const {
    refreshWorld();
    return worldPosition_;
  }
  /// World rotation, from the cached world pose.
  Quat rotation() const {
    refreshWorld();
    return worldRotation_;
  }
  /// Moves the object to a world position (its local position is set to match).
  void setPosition(const Vec3& world);
  /// Turns the object to a world rotation (its local rotation is set to match).
  void setRotation(const Quat& world);
  /// Euler angles in degrees applied about z, then x, then y.
  Vec3 eulerAngles() const;
  /// Sets the world rotation from Euler degrees applied about z, then x, then y.
  void setEulerAngles(const Vec3& degrees);
  /// World forward axis (+z of the object).
  Vec3 forward() const;
  /// World up axis (+y of the object).
  Vec3 up() const;
  /// World right axis (+x of the object).
  Vec3 right() const;
  /// Turns the forward axis toward target, with worldUp as up.
  void lookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));
  /// Turns about the object's own axes by Euler angles in degrees.
  void rotateSelf(const Vec3& degrees);
  /// Turns about the object's own axes by a rotation (the one rotateSelf(degrees) would make).
  void rotateSelf(const Quat& turn);
  /// The world transform matrix (scale, rotation, position).
  glm::mat4 localToWorld() const {
    refreshMatrix();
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
  /// Its components in the order they were added.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Takes ownership; the component's awake runs at once if the object is active.
  Component& addComponent(std::unique_ptr<Component> c);
  /// The first component of type T (or derived from it), or nullptr; cheap after the first ask.
  template <class T> T* getComponent() const;
  /// Every component of type T (or derived from it), in order.
  template <class T> std::vector<T*> getComponents() const;
  /// First T on this object or its children (depth first), active objects only unless includeInactive.
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;

  // --- Engine internals -------------------------------------------------------------------
  /// Kept across scene loads (set by Engine::dontDestroyOnLoad).
  bool persistent = false;
  /// Part of the running scene (false while a scene file is being built).
  bool live() const { return live_; }
  /// Engine and loader internals from here on (game code does not call them): marks the object
  /// part of the running scene or not.
  void setLiveInternal(bool on) { live_ = on; }
  /// The component list itself, for the engine and the loader to fill and clear.
  std::vector<std::unique_ptr<Component>>& componentsInternal() { return components_; }
  /// Sets the parent pointer only; Object::setParent keeps the lists in step.
  void setParentInternal(Object* p) {
    parent_ = p;
    invalidateWorld();
  }
  /// The child list itself, for the engine and the loader.
  std::vector<std::shared_ptr<Object>>& childrenInternal() { return children_; }
  /// Recomputes activeInHierarchy down the tree and runs the enable and disable calls it implies.
  void refreshActivity();
  /// Marks the object and its children removed: inactive from now on, with the disable calls that implies.
  void markRemoved();
  /// Marks the object and its children removed without calls, for a scene that goes away whole.
  void markRemovedSilently() {
    removed_ = true;
    for (auto& c : children_) c->markRemovedSilently();
  }
  /// The object's scene life is over: handles to it read as empty from now on.
  void endGenerationInternal() { ++generation_; }
  /// The engine's lookup bits (Engine::typeBit) of the components on this object and below it.
  /// They may hold more than is there (a child moved away leaves its bits), never less.
  std::uint64_t subtreeLookupBits() const { return subtreeBits_; }
  /// Sets the bits outright (the engine, when an object joins the scene).
  void setSubtreeLookupBits(std::uint64_t bits) const { subtreeBits_ = bits; }
  /// Adds bits here and up the parents, stopping where they are known already.
  void addSubtreeLookupBits(std::uint64_t bits) const {
    for (const Object* p = this; p && (p->subtreeBits_ & bits) != bits; p = p->parent_) p->subtreeBits_ |= bits;
  }

private:
  // The world cache is valid while worldDirty_ is false; a dirty object has only dirty children,
  // so marking stops at the first one already marked.
  void invalidateWorld() const;
  void refreshWorld() const {
    if (worldDirty_) recomputeWorld();
  }
  // World position and rotation come first; the matrix (wanted by the children and the drawing,
  // not by a follower that turns and asks for its forward axis) and its inverse (wanted when a
  // child is placed at a world position) follow only when asked for.
  void refreshMatrix() const {
    refreshWorld();
    if (matrixDirty_) recomputeMatrix();
  }
  const glm::mat4& worldInverse() const;
  void recomputeWorld() const;
  void recomputeMatrix() const;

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
  std::uint64_t generation_ = 0;
  std::uint64_t poseVersion_ = 0;
  mutable bool worldDirty_ = true;
  mutable bool poseWatched_ = false;
  static inline std::uint64_t watchedMoves_ = 0;
  mutable std::uint64_t worldVersion_ = 0;
  mutable bool matrixDirty_ = true, inverseDirty_ = true;
  mutable glm::mat4 world_{1.0f};
  mutable glm::mat4 worldInverse_{1.0f};
  mutable Vec3 worldPosition_{0, 0, 0};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable std::uint64_t subtreeBits_ = 0;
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

inline bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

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
