#pragma once
// The engine: the running scene, the frame loop, time, scheduled calls, scene loading and lookups.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gui.hpp"
#include "platform/input.hpp"
#include "platform/input_map.hpp"
#include "platform/module.hpp"
#include "platform/object.hpp"
#include "platform/random.hpp"
#include "platform/registry.hpp"
#include "platform/routine.hpp"
#include "platform/time.hpp"

namespace bg {

/// The game's scenes by name and build index, and where their files are.
class SceneLibrary {
public:
  /// Reads build.json ({"scenes": ["Splash", ...]}) in the scenes folder.
  void loadBuildList(const std::string& scenesDir);
  /// Adds a scene at the end of the build list (tests and scenario scene files).
  void add(const std::string& name, const std::string& file);
  /// Points name at file, adding it at the end when it is not in the list yet.
  void setFile(const std::string& name, const std::string& file);
  int indexOf(const std::string& name) const;  ///< -1 when not in the build list
  std::string nameAt(int index) const;          ///< "" when out of range
  /// The file of a scene by name, or "" when it is not in the list.
  std::string fileOf(const std::string& name) const;
  /// How many scenes the build list holds.
  int count() const { return static_cast<int>(names_.size()); }
  /// Scene names in build order.
  const std::vector<std::string>& names() const { return names_; }
  /// The scenes folder the build list was read from.
  const std::string& dir() const { return dir_; }

private:
  std::string dir_;
  std::vector<std::string> names_;
  std::vector<std::string> files_;
};

/// A scene loaded from its file but not yet live.
struct LoadedScene {
  /// The scene's name, as the build list knows it.
  std::string name;
  /// Its top-level objects, built but not awake yet.
  std::vector<std::shared_ptr<Object>> roots;
  std::shared_ptr<const Json> sceneData;  ///< the file's "settings" object (sky, fog, ...)
  /// Templates by name, for Engine::instantiate.
  std::map<std::string, std::shared_ptr<const Json>> templates;
  /// Materials that the file's settings define, by name.
  std::map<std::string, std::shared_ptr<class Material>> materials;
};

class Material;

/// Owns the running scene and drives it frame by frame; one per process (tests may nest them).
class Engine {
public:
  /// Makes this engine current() until it is destroyed; reg describes the component classes it creates.
  explicit Engine(Registry& reg = registry());
  /// Destroys the scene and hands current() back to the engine that was current before.
  ~Engine();
  /// Not copyable: objects and components point back at their engine.
  Engine(const Engine&) = delete;
  /// Not assignable either.
  Engine& operator=(const Engine&) = delete;

  /// The engine of the running game (the last one constructed that is still alive).
  static Engine& current();

  /// Runs one frame with realDt seconds of real time, in this order:
  ///  1. Input snapshot: the raw events every source queued (keys, pointers, controller buttons
  ///     and axes) are promoted, the input map turns them into the driving axes and mapped
  ///     keys; modules' beginFrame. Pointer presses reach controls only through the UI hit test.
  ///  2. Awake has already run when objects became active; start runs now for every component
  ///     that is active and enabled and has not started.
  ///  3. Fixed steps of fixedDeltaTime game seconds while the accumulated game time allows
  ///     (none while the time scale is 0): fixed updates, then the physics step, then the
  ///     contacts buffered during that step, once per pair and kind.
  ///  4. UI events: taps on buttons, slider changes.
  ///  5. Update calls.
  ///  6. Scheduled calls and routine waits that have come due in game time.
  ///  7. Late-update calls.
  ///  8. Drawing: the 3D scene and the UI controls (modules), then the immediate-mode GUI pass.
  ///  9. End of frame: objects marked for removal are destroyed, then a pending scene load is
  ///     applied (the last request wins; persistent objects survive it); the log is flushed.
  /// A handler that throws is logged with its class and handler name; the frame goes on.
  void frame(double realDt);

  /// Game and real time of the frame; the time scale lives here.
  Time& time() { return time_; }
  /// This frame's input snapshot (keys, pointers, controllers).
  Input& input() { return input_; }
  /// The same, read-only.
  const Input& input() const { return input_; }
  /// Keys, controllers and on-screen controls to the game's axes, for every source alike.
  InputMap& inputMap() { return inputMap_; }
  /// The same, read-only.
  const InputMap& inputMap() const { return inputMap_; }
  /// The generator of every random choice in the game (seeded by `--seed` or a scenario's `seed`).
  Random& random() { return random_; }
  /// The immediate-mode GUI pass: what OnGUI handlers draw, recorded for the renderer and tests.
  Gui& gui() { return gui_; }
  /// The component classes this engine creates.
  Registry& reg() { return reg_; }

  /// Screen width in pixels (the UI lays out against the screen size).
  int screenWidth() const { return screenW_; }
  /// Screen height in pixels.
  int screenHeight() const { return screenH_; }
  /// Set by the window on a resize, by headless runs and by scenarios (`screen W H`).
  void setScreenSize(int w, int h) {
    screenW_ = w;
    screenH_ = h;
  }

  /// Master volume that every sound follows (0..1).
  float masterVolume = 1.0f;

  // --- Scenes -----------------------------------------------------------------------------
  /// The build list: scene names, indexes and files.
  SceneLibrary& scenes() { return scenes_; }
  /// Requests a single-scene load at the end of the frame; the last request wins.
  void loadScene(const std::string& name);
  /// The same by build index; throws std::out_of_range when no scene has that index.
  void loadScene(int buildIndex);
  /// Loads at once (outside a frame): for the runner's first scene and for tests.
  /// Returns false and logs the error when the scene cannot load; the previous scene stays.
  bool loadSceneNow(const std::string& name);
  /// Why the last scene load failed ("" after one that worked), to tell the player as well as the log.
  const std::string& lastLoadError() const { return lastLoadError_; }
  /// Loads a scene from a file path at once (tests); throws SceneLoadError.
  void loadSceneFile(const std::string& path);
  /// Loads a scene from parsed JSON at once (tests); throws SceneLoadError.
  void loadSceneJson(const Json& doc, const std::string& name);
  /// Whether a load waits for the end of the frame.
  bool hasPendingLoad() const { return pendingLoad_.has_value(); }
  /// The name of the running scene ("" before the first load).
  const std::string& activeSceneName() const { return sceneName_; }
  /// The running scene's build index, or -1 for a scene loaded from a file outside the list.
  int activeSceneIndex() const { return scenes_.indexOf(sceneName_); }
  /// The running scene's "settings" object (sky, fog, ambient); an empty object when it has none.
  const Json& sceneSettings() const;
  /// Grows with every scene that goes live: a value cached with it is stale after a load.
  std::uint64_t sceneGeneration() const { return sceneGeneration_; }
  /// A material of the running scene by name, or nullptr.
  std::shared_ptr<Material> material(const std::string& name) const;

  // --- Objects ----------------------------------------------------------------------------
  /// Top-level objects of the running scene, in file order.
  const std::vector<std::shared_ptr<Object>>& roots() const { return roots_; }
  /// Top-level objects kept across scene loads (dontDestroyOnLoad).
  const std::vector<std::shared_ptr<Object>>& persistentRoots() const { return persistent_; }
  /// Visits every object (scene roots in order, then persistent ones), depth first.
  void forEachObject(const std::function<void(Object&)>& fn, bool includeInactive = true) const;
  /// The same walk for a callable known where it is called: the lookups that walk the whole town
  /// after a change of the hierarchy call it without a std::function call per object.
  template <class F> void visitObjects(F&& fn, bool includeInactive = true) const {
    for (std::size_t i = 0; i < roots_.size(); ++i) visitTree(*roots_[i], fn, includeInactive);
    for (std::size_t i = 0; i < persistent_.size(); ++i) visitTree(*persistent_[i], fn, includeInactive);
  }
  /// New empty root object in the running scene.
  Object& createObject(const std::string& name);
  /// Adds a component of a registered class; awake runs at once if the object is active.
  template <class T> T& addComponent(Object& o) {
    const ClassInfo* info = reg_.find(typeid(T));
    auto c = info ? reg_.create(*info) : std::unique_ptr<Component>(new T());
    return static_cast<T&>(attach(o, std::move(c), info));
  }
  /// Attaches a component created elsewhere, with its class (nullptr for an unregistered type).
  Component& attach(Object& o, std::unique_ptr<Component> c, const ClassInfo* info);
  /// Copies a template at a world pose into the running scene.
  Object& instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation);
  /// Marks the object for removal at the end of this frame (or after delay seconds of game time).
  void destroy(Object& o, float delaySeconds = 0.0f);
  /// The object survives scene loads.
  void dontDestroyOnLoad(Object& o);

  /// First active object with that tag, in hierarchy order; nullptr when none. Tags are read as
  /// they were when the object joined the scene, except on objects made with createObject, whose
  /// tags are set after.
  Object* findWithTag(const std::string& tag) const;
  /// The same for a tag resolved once (a member or a static TagId): what is asked every frame
  /// costs an array read and a check of the hit, no hash of the name.
  Object* findWithTag(TagId tag) const;
  /// The object at path "/A/B" from a scene root (then a persistent one), active or not, even one
  /// marked for removal this frame; nullptr when none. Check activeInHierarchy() where that matters.
  Object* findPath(const std::string& path) const;
  /// Every T on active objects (on all objects with includeInactive), in hierarchy order.
  template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    visitObjectsHolding(
        std::uint64_t{1} << typeBit<T>(),
        [&](Object& o) {
          if (!o.getComponent<T>()) return;  // most objects: no list built for them
          for (auto* c : o.getComponents<T>()) out.push_back(c);
        },
        includeInactive);
    return out;
  }
  /// visitObjects over the objects whose subtrees may hold a component of the types' bits (see
  /// typeBit), in the same order: the town's thousands of objects without one are skipped a
  /// subtree at a time, so a lookup of cameras or controls after a load costs the few that hold them.
  template <class F> void visitObjectsHolding(std::uint64_t bits, F&& fn, bool includeInactive = true) const {
    freshLookupBits();
    for (std::size_t i = 0; i < roots_.size(); ++i) visitHolding(*roots_[i], bits, fn, includeInactive);
    for (std::size_t i = 0; i < persistent_.size(); ++i) visitHolding(*persistent_[i], bits, fn, includeInactive);
  }
  /// findObjectsOfType(false) for what is asked every frame: the walk is cached until a part of
  /// the hierarchy that holds a T changes (typeVersion<T>), so it costs a copy of a short list.
  template <class T> std::vector<T*> liveObjectsOfType() const {
    TypeCache& slot = typeCache_[std::type_index(typeid(T))];
    const std::uint64_t version = typeVersion<T>();
    if (slot.version != version) {
      slot.items.clear();
      for (T* c : findObjectsOfType<T>()) slot.items.push_back(c);
      slot.version = version;
    }
    std::vector<T*> out;
    out.reserve(slot.items.size());
    for (Component* c : slot.items) out.push_back(static_cast<T*>(c));
    return out;
  }
  /// The first of findObjectsOfType<T>(), or nullptr.
  template <class T> T* findObjectOfType() const {
    auto v = findObjectsOfType<T>();
    return v.empty() ? nullptr : v.front();
  }

  // --- Scheduled calls and routines -------------------------------------------------------
  /// Calls c's registered method by name after delay game seconds; dropped when its object is removed.
  void invoke(Component& c, const std::string& method, float delay);
  /// How many scheduled calls of method wait for c.
  int pendingInvokes(const Component& c, const std::string& method) const;
  /// Drops every waiting scheduled call of method for c.
  void cancelInvoke(Component& c, const std::string& method);
  /// Runs a coroutine for c: `co_await WaitSeconds{s}` resumes it s game seconds later; it ends when c's object goes inactive.
  void startRoutine(Component& c, Routine r);

  // --- Modules ----------------------------------------------------------------------------
  /// Plugs a subsystem into the frame (physics, navigation, UI, drawing); m must outlive its place in the list.
  void addModule(EngineModule* m) { modules_.push_back(m); }
  /// Takes a module out of the frame again.
  void removeModule(EngineModule* m) { std::erase(modules_, m); }
  /// The plugged-in modules, in the order they run.
  const std::vector<EngineModule*>& modules() const { return modules_; }

  /// Runs fn as handler `handler` of component c: a throw is logged and swallowed. The callable is
  /// called as it is, with no std::function made around it: the engine's own calls (start, awake,
  /// enable, contacts) go through here for every component.
  template <class F> void guarded(Component* c, const char* handler, F&& fn) {
    try {
      fn();
    } catch (...) {
      logHandlerFailure(c, handler);
    }
  }
  /// Logs the exception being handled as handler `handler` of c failing ("Engine" without c).
  static void logHandlerFailure(const Component* c, const char* handler);
  /// Same for engine work with no component ("Scene load").
  void guarded(const std::string& what, const std::function<void()>& fn);

  // --- Internals used by Object and Component ---------------------------------------------
  /// An object joined the running scene: its component enters the hook lists and the start queue.
  void componentBecameLive(Component& c);
  /// The component became active and enabled: its hooks are called from now on, in its place.
  void hookListsJoin(Component& c);
  /// It stopped being active and enabled: the frame's hook passes skip it without a look.
  void hookListsLeave(Component& c);
  /// Runs awake, enable and disable calls after an object's activity changed.
  void objectActivityChanged(Object& o, bool nowActive);
  /// Takes an object out of its parent's children or the roots (it stays alive while held).
  void detach(Object& o);
  /// Makes o a top-level object of the running scene.
  void adoptRoot(std::shared_ptr<Object> o);
  /// Something that lookups over the hierarchy depend on changed: an object's activity, a parent,
  /// a component added or switched on or off, a scene. Drops the cached lookups.
  void structureChanged();
  /// Changes with every structureChanged call, and is never the same in two engines: a lookup
  /// cached with the version it saw is valid while the version holds.
  std::uint64_t structureVersion() const { return structureVersion_; }
  /// Like structureVersion, but it changes only when something that holds a T (a component of
  /// type T or derived from it) may have changed: a T added or switched on or off, an object with
  /// a T in its subtree switched on or off, moved to another parent, or removed, a scene. Lookups
  /// of T cached with it survive the rest of the world changing (gates, passengers, traffic).
  template <class T> std::uint64_t typeVersion() const { return typeVersionOf(std::uint64_t{1} << typeBit<T>()); }
  /// The newest version among the types' bits (see typeBit): a cache that depends on several
  /// types is valid while this holds.
  std::uint64_t typeVersionOf(std::uint64_t bits) const;
  /// The bit that stands for T in typeVersionOf; types beyond the 63rd share the last bit, which
  /// every change bumps.
  template <class T> static int typeBit() {
    using U = std::remove_cv_t<T>;
    static const int bit = registerLookupType(typeid(U), [](Component* c) -> void* { return dynamic_cast<U*>(c); });
    return bit;
  }
  /// The lookup bits of a component (those of every followed type it is, or derives from).
  static std::uint64_t lookupBits(const Component& c);
  /// A component was switched on or off.
  void componentSwitched(Component& c);
  /// Destroys everything now (end of a test or of the program).
  void clear();

private:
  // Index loops: a visit may add children or roots.
  template <class F> static void visitTree(Object& o, F& fn, bool includeInactive) {
    if (!includeInactive && !o.activeInHierarchy()) return;
    fn(o);
    for (std::size_t i = 0; i < o.children().size(); ++i) visitTree(*o.children()[i], fn, includeInactive);
  }
  template <class F> static void visitHolding(Object& o, std::uint64_t bits, F& fn, bool includeInactive) {
    if (!(o.subtreeLookupBits() & bits)) return;
    if (!includeInactive && !o.activeInHierarchy()) return;
    fn(o);
    for (std::size_t i = 0; i < o.children().size(); ++i) visitHolding(*o.children()[i], bits, fn, includeInactive);
  }
  // Brings the subtree bits up to date after a type started being followed.
  void freshLookupBits() const;
  static Object* firstWithTag(Object& o, const std::string& tag);
  Object* walkForTag(const std::string& tag) const;
  void indexTags(const Object& o) const;
  bool beforeInHierarchy(const Object& a, const Object& b) const;
  static int registerLookupType(const std::type_info& type, void* (*cast)(Component*));
  // Bumps the versions of the lookups that may see a change to things holding these types.
  void changed(std::uint64_t bits);
  // Recomputes every object's subtree bits after a new type started being followed.
  void refreshLookupBits() const;
  static std::uint64_t refreshSubtreeBits(const Object& o);

  struct Invoke {
    std::weak_ptr<Object> owner;
    Component* comp;
    std::string method;
    double due;
    std::uint64_t seq;
  };
  struct RoutineSlot {
    std::weak_ptr<Object> owner;
    Component* comp;
    Routine::Handle handle;
    double due;
  };
  struct DelayedDestroy {
    std::weak_ptr<Object> owner;
    double due;
  };

  void runStarts();
  template <std::uint32_t Hook> void runHook();
  void runDue();
  void endOfFrame();
  void applyLoad(const std::string& name);
  bool applyLoadChecked(const std::string& name);
  std::string lastLoadError_;
  void commitScene(LoadedScene&& scene);
  void makeLive(Object& o);
  void applyRenderSettings();
  void destroyTree(Object& o);
  void compactLists();
  void resumeRoutine(RoutineSlot& slot);

  Registry& reg_;
  Engine* previous_;
  Time time_;
  Input input_;
  InputMap inputMap_;
  Random random_;
  Gui gui_;
  SceneLibrary scenes_;
  int screenW_ = 1280, screenH_ = 720;
  std::string sceneName_;
  std::shared_ptr<const Json> sceneSettings_;
  std::map<std::string, std::shared_ptr<const Json>> templates_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
  std::uint64_t sceneGeneration_ = 0;
  std::vector<std::shared_ptr<Object>> roots_;
  std::vector<std::shared_ptr<Object>> persistent_;
  // Per hook, the active and enabled components that override it, in hookSeq_ order: a town of
  // thousands of switched-off components costs the passes nothing.
  std::vector<Component*> hookLists_[4];
  std::uint64_t hookSeqCounter_ = 0;
  std::vector<Component*> startQueue_;
  std::vector<Invoke> invokes_;
  std::vector<RoutineSlot> routines_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<std::weak_ptr<Object>> removeQueue_;
  std::optional<std::string> pendingLoad_;
  std::uint64_t invokeSeq_ = 0;
  double fixedAccumulator_ = 0;
  std::vector<EngineModule*> modules_;
  // Components whose objects are being destroyed (each marked dying_), for compactLists: a flag
  // read in place of a set that allocated a node for every component of a scene going away.
  std::vector<Component*> dying_;
  Object* findTagUncached(const std::string& tag) const;
  /// findWithTag results (nullptr: none) by tag id, good while structureVersion_ is what they saw:
  /// activity, the hierarchy or a scene changing drops them all without a clear.
  struct TagSlot {
    std::uint64_t version = 0;
    Object* found = nullptr;
  };
  mutable std::vector<TagSlot> tagCache_;
  mutable std::unordered_map<std::string, TagId> tagIds_;
  // The objects with a tag other than "Untagged", by tag, so that a lookup after a change looks at
  // those few instead of walking the town; rebuilt by a walk after a scene load. Weak: an entry
  // outlives its object.
  mutable std::unordered_map<std::string, std::vector<std::weak_ptr<Object>>> tagIndex_;
  mutable bool tagIndexStale_ = true;
  // Objects made by createObject get their tags after they are live: they are looked at always.
  mutable std::vector<std::weak_ptr<Object>> madeObjects_;
  std::uint64_t structureVersion_ = 0;
  struct TypeCache {
    std::uint64_t version = 0;
    std::vector<Component*> items;
  };
  mutable std::unordered_map<std::type_index, TypeCache> typeCache_;
  mutable std::uint64_t typeVersions_[64] = {};
  mutable std::uint64_t lookupRevision_ = 0;  // of the followed types the subtree bits know
};

/// The running engine (Engine::current()).
inline Engine& engine() { return Engine::current(); }

}  // namespace bg
