#pragma once
// Base of every behaviour component: the engine calls its hooks in the frame order of Engine::frame.
#include <cstdint>
#include <string>

#include "platform/math.hpp"

namespace bg {

class Object;
class Engine;
class Collider;
struct ClassInfo;
class Routine;
/// A class describes its scene fields and callable methods to the registry with a
/// `static void describe(ClassBuilder<Self>&)` defined in its own .cpp (platform/registry.hpp).
template <class T> class ClassBuilder;

/// A collision contact as the game sees it: the other object and its collider.
struct Collision {
  Object* gameObject = nullptr;  // the other object (owner of the other rigid body or collider)
  Collider* collider = nullptr;  // the other collider
  Vec3 point{0, 0, 0};
};

/// Which hooks a component type overrides; the engine only iterates those lists.
enum Hook : std::uint32_t {
  kHookUpdate = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
  kHookGui = 1u << 3,
};

class Component {
public:
  virtual ~Component();

  /// Once, when the object first becomes active in the hierarchy.
  virtual void awake() {}
  /// Once, before the first update while active and enabled.
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  /// The immediate-mode GUI pass.
  virtual void onGui() {}
  /// Whenever the component becomes active and enabled / stops being so (platform components use it).
  virtual void onEnable() {}
  virtual void onDisable() {}
  /// When the object is removed or its scene unloads.
  virtual void onDestroy() {}
  /// Another collider entered this object's trigger (or a trigger of a child whose body is ours).
  virtual void onTriggerEnter(Collider& other) {}
  /// The last of this object's colliders stopped touching other (after an enter from it).
  virtual void onTriggerExit(Collider& other) {}
  virtual void onCollisionEnter(const Collision& collision) {}
  virtual void onCollisionExit(const Collision& collision) {}

  Object& object() const { return *object_; }
  Engine& engine() const;
  /// The registered class name ("MenuManager").
  const std::string& className() const;
  const ClassInfo* classInfo() const { return info_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  /// Enabled, on an active object, not removed.
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  /// Calls the named method (no argument) of this component after delay seconds of game time.
  void invoke(const std::string& method, float delaySeconds);
  /// Pending scheduled calls of that method on this component.
  int pendingInvokes(const std::string& method) const;
  void cancelInvoke(const std::string& method);
  /// Runs a step-by-step routine; it ends when the object is switched off or removed.
  void startRoutine(Routine routine);

  // Engine internals.
  void attachInternal(Object* o, const ClassInfo* info, std::uint32_t hooks);
  std::uint32_t hooks() const { return hooks_; }
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool registeredInLists_ = false;
  bool enabledNotified_ = false;  // onEnable has run without a matching onDisable
  void syncEnableState();

private:
  Object* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
  std::uint32_t hooks_ = 0;
  bool enabled_ = true;
};

}  // namespace bg
