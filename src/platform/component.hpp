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
  Object* gameObject = nullptr;  ///< the other object (owner of the other rigid body or collider)
  Collider* collider = nullptr;  ///< the other collider
  /// Where they touch, in world space.
  Vec3 point{0, 0, 0};
};

/// Which hooks a component type overrides; the engine only iterates those lists.
enum Hook : std::uint32_t {
  /// Overrides update().
  kHookUpdate = 1u << 0,
  /// Overrides fixedUpdate().
  kHookFixedUpdate = 1u << 1,
  /// Overrides lateUpdate().
  kHookLateUpdate = 1u << 2,
  /// Overrides onGui().
  kHookGui = 1u << 3,
};

/// A behaviour attached to one object; the engine owns it and calls its hooks. Game code holds other components through Ref, never by raw pointer across frames.
class Component {
public:
  /// Destroyed with its object, after onDestroy.
  virtual ~Component();

  /// Once, when the object first becomes active in the hierarchy.
  virtual void awake() {}
  /// Once, before the first update while active and enabled.
  virtual void start() {}
  /// Every frame while active and enabled, after the fixed steps and UI events.
  virtual void update() {}
  /// Every fixed step (0.02 game seconds) while active and enabled, before the physics step.
  virtual void fixedUpdate() {}
  /// Every frame after the updates and scheduled calls.
  virtual void lateUpdate() {}
  /// The immediate-mode GUI pass.
  virtual void onGui() {}
  /// Whenever the component becomes active and enabled / stops being so (platform components use it).
  virtual void onEnable() {}
  /// The counterpart of onEnable: switched off, object inactive, or removed.
  virtual void onDisable() {}
  /// When the object is removed or its scene unloads.
  virtual void onDestroy() {}
  /// Another collider entered this object's trigger (or a trigger of a child whose body is ours).
  virtual void onTriggerEnter(Collider& other) {}
  /// The last of this object's colliders stopped touching other (after an enter from it).
  virtual void onTriggerExit(Collider& other) {}
  /// This object's body or collider started touching a solid collider (not a trigger).
  virtual void onCollisionEnter(const Collision& collision) {}
  /// The contact that onCollisionEnter reported ended.
  virtual void onCollisionExit(const Collision& collision) {}

  /// The object the component sits on; valid for the component's whole life.
  Object& object() const { return *object_; }
  /// The object's engine.
  Engine& engine() const;
  /// The registered class name ("MenuManager").
  const std::string& className() const;
  /// Its registry entry (fields, methods), or nullptr for an unregistered type.
  const ClassInfo* classInfo() const { return info_; }

  /// The component's own enabled flag.
  bool enabled() const { return enabled_; }
  /// Switches the component on or off; onEnable/onDisable follow when that changes isActiveAndEnabled.
  void setEnabled(bool on);
  /// Enabled, on an active object, not removed (defined in platform/object.hpp: asked for every
  /// component of every hook pass, so it is inline).
  inline bool isActiveAndEnabled() const;
  /// Whether start() has run.
  bool started() const { return started_; }

  /// Calls the named method (no argument) of this component after delay seconds of game time.
  void invoke(const std::string& method, float delaySeconds);
  /// Pending scheduled calls of that method on this component.
  int pendingInvokes(const std::string& method) const;
  /// Drops every pending scheduled call of that method on this component.
  void cancelInvoke(const std::string& method);
  /// Runs a step-by-step routine; it ends when the object is switched off or removed.
  void startRoutine(Routine routine);

  // Engine internals.
  /// Binds the component to its object and class (game code does not call or set what follows).
  void attachInternal(Object* o, const ClassInfo* info, std::uint32_t hooks);
  /// Which Hook lists the component is in while live: the hooks its type overrides, less those it
  /// sits out (skipHook).
  std::uint32_t hooks() const { return hooks_ & ~hooksOff_; }
  /// Leaves the engine's pass of a hook while the component has nothing to do there (an image that
  /// is not fading), or comes back to it at its old place in the order: a component with nothing to
  /// do costs a frame nothing instead of a call.
  void skipHook(std::uint32_t hook, bool skip);
  /// awake() has run.
  bool awoken_ = false;
  /// start() has run.
  bool started_ = false;
  /// Waiting in the start queue.
  bool startQueued_ = false;
  /// Has its place in the engine's hook order (hookSeq_).
  bool registeredInLists_ = false;
  /// Its place in the hook order: components are called in the order they first came live.
  std::uint64_t hookSeq_ = 0;
  /// In the engine's lists of components to call, which hold only those active and enabled.
  bool inHookLists_ = false;
  bool enabledNotified_ = false;  ///< onEnable has run without a matching onDisable
  /// Its object is being destroyed: the engine drops it from its lists at the next compaction.
  bool dying_ = false;
  /// Runs onEnable or onDisable when isActiveAndEnabled changed since the last call.
  void syncEnableState();

private:
  Object* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
  std::uint32_t hooks_ = 0;
  std::uint32_t hooksOff_ = 0;
  bool enabled_ = true;
};

}  // namespace bg
