#pragma once
// A scene object: name, tag, own active flag, place in the hierarchy, transform and components.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/math.hpp"

namespace bg {

class Component;
class Engine;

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
  Vec3 localPosition{0, 0, 0};
  Quat localRotation{1, 0, 0, 0};
  Vec3 localScale{1, 1, 1};

  Vec3 position() const;
  Quat rotation() const;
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
  glm::mat4 localToWorld() const;
  /// Bumped whenever the local pose changes; physics uses it to notice teleports.
  std::uint64_t poseVersion() const { return poseVersion_; }
  void touchPose() { ++poseVersion_; }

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
  void setParentInternal(Object* p) { parent_ = p; }
  std::vector<std::shared_ptr<Object>>& childrenInternal() { return children_; }
  void refreshActivity();
  void markRemoved();
  void markRemovedSilently() {
    removed_ = true;
    for (auto& c : children_) c->markRemovedSilently();
  }

private:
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
};

}  // namespace bg

#include "platform/component.hpp"

namespace bg {

template <class T> T* Object::getComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T> std::vector<T*> Object::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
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
