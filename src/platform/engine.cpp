#include "platform/engine.hpp"

#include <atomic>

#include <algorithm>
#include <bit>
#include <fstream>
#include <unordered_set>

#include "platform/file_text.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/scene_loader.hpp"

namespace bg {

namespace {
Engine* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-6;  // frame times are sums of binary fractions
constexpr int kMaxFixedSteps = 20;
const Json kEmptySettings = Json::object();

int hookIndex(std::uint32_t hook) {
  switch (hook) {
    case kHookUpdate: return 0;
    case kHookFixedUpdate: return 1;
    case kHookLateUpdate: return 2;
    default: return 3;
  }
}
// Every module's call of one step of the frame: a throw is logged as guarded() logs it, without a
// std::function and a name string made for each module on every frame.
template <class F> void eachModule(const std::vector<EngineModule*>& modules, const char* what, F&& fn) {
  for (auto* m : modules) {
    try {
      fn(*m);
    } catch (...) {
      logFailure(what);
    }
  }
}

// The types whose lookups are cached by typeVersion, in the order they were first asked for. One
// table for every engine: a type keeps its bit for the life of the process.
struct LookupType {
  const std::type_info* type;
  void* (*cast)(Component*);
};
constexpr int kSharedBit = 63;
constexpr std::uint64_t kAllBits = ~std::uint64_t{0};
std::vector<LookupType>& lookupTypes() {
  static std::vector<LookupType> types;
  return types;
}
// Grows whenever a type joins the table: bits worked out before are missing the new one.
std::uint64_t g_lookupRevision = 1;
std::atomic<std::uint64_t> g_versions{0};

const char* hookName(std::uint32_t hook) {
  switch (hook) {
    case kHookUpdate: return "Update";
    case kHookFixedUpdate: return "FixedUpdate";
    case kHookLateUpdate: return "LateUpdate";
    default: return "OnGUI";
  }
}
}  // namespace

// ----- SceneLibrary ---------------------------------------------------------------------------

void SceneLibrary::loadBuildList(const std::string& dir) {
  dir_ = dir;
  const std::string file = dir + "/build.json";
  std::string why;
  const std::optional<Json> read = readJsonFile(file, why);
  if (!read) throw std::runtime_error(file + ": cannot read the build list: " + why);
  const Json& j = *read;
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
    throw std::runtime_error(file + ": /scenes: expected a list of scene names");
  names_.clear();
  files_.clear();
  for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
    const auto& n = j["scenes"][i];
    if (!n.is_string()) throw std::runtime_error(file + ": /scenes/" + std::to_string(i) + ": expected a scene name");
    add(n.get<std::string>(), dir + "/" + n.get<std::string>() + ".json");
  }
}

void SceneLibrary::add(const std::string& name, const std::string& file) {
  names_.push_back(name);
  files_.push_back(file);
}

void SceneLibrary::setFile(const std::string& name, const std::string& file) {
  const int i = indexOf(name);
  if (i < 0) add(name, file);
  else files_[static_cast<std::size_t>(i)] = file;
}

int SceneLibrary::indexOf(const std::string& name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  return -1;
}

std::string SceneLibrary::nameAt(int index) const {
  if (index < 0 || index >= count()) return "";
  return names_[static_cast<std::size_t>(index)];
}

std::string SceneLibrary::fileOf(const std::string& name) const {
  const int i = indexOf(name);
  return i < 0 ? "" : files_[static_cast<std::size_t>(i)];
}

// ----- Engine ---------------------------------------------------------------------------------

Engine::Engine(Registry& reg) : reg_(reg), previous_(g_current) {
  g_current = this;
  structureChanged();
}

Engine::~Engine() {
  clear();
  g_current = previous_;
}

Engine& Engine::current() {
  if (!g_current) throw std::logic_error("no engine is running");
  return *g_current;
}

void Engine::logHandlerFailure(const Component* c, const char* handler) {
  logFailure((c ? c->className() : std::string("Engine")) + "." + handler);
}

void Engine::guarded(const std::string& what, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    logFailure(what);
  }
}

void Engine::frame(double realDt) {
  // 1. Input snapshot.
  input_.beginFrame();
  time_.advance(realDt);
  inputMap_.apply(input_, static_cast<float>(time_.unscaledDeltaTime()), screenW_, screenH_);
  eachModule(modules_, "beginFrame", [&](EngineModule& m) { m.beginFrame(*this); });

  // 2. Start calls.
  runStarts();

  // 3. Fixed steps.
  if (time_.timeScale > 0) {
    fixedAccumulator_ += time_.deltaTime();
    int steps = 0;
    while (fixedAccumulator_ + kTimeEpsilon >= time_.fixedDeltaTime && steps < kMaxFixedSteps) {
      fixedAccumulator_ -= time_.fixedDeltaTime;
      ++steps;
      time_.setInFixed(true);
      runHook<kHookFixedUpdate>();
      eachModule(modules_, "physicsStep", [&](EngineModule& m) { m.physicsStep(*this, time_.fixedDeltaTime); });
      eachModule(modules_, "deliverContacts", [&](EngineModule& m) { m.deliverContacts(*this); });
      time_.setInFixed(false);
    }
    if (steps == kMaxFixedSteps) fixedAccumulator_ = 0;
  }

  // 4. UI events.
  eachModule(modules_, "uiEvents", [&](EngineModule& m) { m.uiEvents(*this); });

  // 5. Updates (components that became live during this frame start first).
  runStarts();
  runHook<kHookUpdate>();

  // 6. Scheduled calls and routines.
  runDue();

  // 7. Late updates.
  runHook<kHookLateUpdate>();

  // 8. Drawing, then the immediate-mode GUI pass.
  eachModule(modules_, "render", [&](EngineModule& m) { m.render(*this); });
  gui_.beginPass(&input_.presses());
  runHook<kHookGui>();
  gui_.endPass();
  eachModule(modules_, "endFrame", [&](EngineModule& m) { m.endFrame(*this); });

  // 9. End of frame.
  endOfFrame();
  Log::get().flush();
}

void Engine::runStarts() {
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    guarded(c, "Start", [c] { c->start(); });
  }
  startQueue_.clear();
}

namespace {
// The first place in a hook list after the component with that sequence number.
std::size_t placeAfter(const std::vector<Component*>& list, std::uint64_t seq) {
  return static_cast<std::size_t>(
      std::upper_bound(list.begin(), list.end(), seq, [](std::uint64_t s, const Component* c) { return s < c->hookSeq_; }) -
      list.begin());
}
}  // namespace

template <std::uint32_t Hook> void Engine::runHook() {
  auto& list = hookLists_[hookIndex(Hook)];
  // Components that come live during the pass are the newest and start next frame. A handler may
  // switch others on or off, which changes the list under the pass: it goes on after the place
  // of the one it called, so each is called once, in order, if it is on when its turn comes.
  // One copy of the loop per hook, so the pass makes no choice of handler per component.
  const std::uint64_t newest = hookSeqCounter_;
  for (std::size_t i = 0; i < list.size();) {
    Component* c = list[i];
    const std::uint64_t seq = c->hookSeq_;
    if (seq > newest) break;
    if (!c->started_ || !c->isActiveAndEnabled()) {
      ++i;
      continue;
    }
    try {
      if constexpr (Hook == kHookUpdate) c->update();
      else if constexpr (Hook == kHookFixedUpdate) c->fixedUpdate();
      else if constexpr (Hook == kHookLateUpdate) c->lateUpdate();
      else c->onGui();
    } catch (...) {
      logFailure(c->className() + "." + hookName(Hook));
    }
    if (i < list.size() && list[i] == c) ++i;
    else i = placeAfter(list, seq);
  }
}

void Engine::hookListsJoin(Component& c) {
  if (c.inHookLists_ || !c.hooks()) return;
  if (!c.registeredInLists_) {
    c.registeredInLists_ = true;
    c.hookSeq_ = ++hookSeqCounter_;
  }
  c.inHookLists_ = true;
  for (std::uint32_t h : {kHookUpdate, kHookFixedUpdate, kHookLateUpdate, kHookGui}) {
    if (!(c.hooks() & h)) continue;
    auto& list = hookLists_[hookIndex(h)];
    // A scene coming live joins in order: appends.
    if (list.empty() || list.back()->hookSeq_ < c.hookSeq_) list.push_back(&c);
    else list.insert(list.begin() + static_cast<std::ptrdiff_t>(placeAfter(list, c.hookSeq_)), &c);
  }
}

void Engine::hookListsLeave(Component& c) {
  if (!c.inHookLists_) return;
  c.inHookLists_ = false;
  for (std::uint32_t h : {kHookUpdate, kHookFixedUpdate, kHookLateUpdate, kHookGui}) {
    if (!(c.hooks() & h)) continue;
    auto& list = hookLists_[hookIndex(h)];
    const std::size_t at = placeAfter(list, c.hookSeq_);
    if (at > 0 && list[at - 1] == &c) list.erase(list.begin() + static_cast<std::ptrdiff_t>(at - 1));
  }
}

void Engine::runDue() {
  const double now = time_.time() + kTimeEpsilon;
  // Scheduled calls, in due order; calls scheduled while running wait for a later frame.
  std::vector<Invoke> due;
  for (auto it = invokes_.begin(); it != invokes_.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = invokes_.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Invoke& a, const Invoke& b) {
    return a.due < b.due || (a.due == b.due && a.seq < b.seq);
  });
  for (auto& inv : due) {
    auto owner = inv.owner.lock();
    if (!owner || owner->markedForRemoval()) continue;
    const std::string handler = inv.method;
    guarded(inv.comp, handler.c_str(), [&] { Registry::callMethod(*inv.comp, inv.method); });
  }

  // Routine waits.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto& slot = routines_[i];
    if (!slot.handle) continue;
    auto owner = slot.owner.lock();
    if (!owner || !owner->activeInHierarchy()) {
      slot.handle.destroy();
      slot.handle = {};
      continue;
    }
    if (slot.due <= now) resumeRoutine(slot);
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineSlot& s) { return !s.handle; }),
                  routines_.end());

  // Delayed removals.
  for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
    if (it->due <= now) {
      if (auto o = it->owner.lock()) destroy(*o);
      it = delayedDestroys_.erase(it);
    } else {
      ++it;
    }
  }
}

void Engine::resumeRoutine(RoutineSlot& slot) {
  slot.handle.resume();
  auto& p = slot.handle.promise();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (...) {
      logFailure(slot.comp->className() + ".routine");
    }
    p.error = nullptr;
  }
  if (slot.handle.done()) {
    slot.handle.destroy();
    slot.handle = {};
    return;
  }
  slot.due = time_.time() + p.pendingWait;
}

void Engine::startRoutine(Component& c, Routine r) {
  RoutineSlot slot{c.object().weak_from_this(), &c, r.release(), 0};
  if (!slot.handle) return;
  // Runs at once up to its first wait, as the caller expects.
  resumeRoutine(slot);
  if (slot.handle) routines_.push_back(slot);
}

void Engine::invoke(Component& c, const std::string& method, float delay) {
  const ClassInfo* info = c.classInfo();
  const MethodInfo* m = info ? info->method(method) : nullptr;
  if (!m || m->arg != ArgKind::None)
    throw std::invalid_argument(c.className() + " has no method " + method + " without arguments to schedule");
  invokes_.push_back({c.object().weak_from_this(), &c, method, time_.time() + delay, invokeSeq_++});
}

int Engine::pendingInvokes(const Component& c, const std::string& method) const {
  int n = 0;
  for (const auto& i : invokes_)
    if (i.comp == &c && i.method == method && !i.owner.expired()) ++n;
  return n;
}

void Engine::cancelInvoke(Component& c, const std::string& method) {
  std::erase_if(invokes_, [&](const Invoke& i) { return i.comp == &c && (method.empty() || i.method == method); });
}

void Engine::endOfFrame() {
  if (!removeQueue_.empty()) {
    auto queue = std::move(removeQueue_);
    removeQueue_.clear();
    std::vector<std::shared_ptr<Object>> keep;
    for (auto& w : queue)
      if (auto o = w.lock()) {
        if (!o->live()) continue;  // already gone with a removed parent
        destroyTree(*o);
        detach(*o);
        keep.push_back(std::move(o));
      }
    compactLists();
  }
  if (pendingLoad_) {
    std::string name = *pendingLoad_;
    pendingLoad_.reset();
    applyLoad(name);
  }
}

void Engine::loadScene(const std::string& name) { pendingLoad_ = name; }

void Engine::loadScene(int buildIndex) {
  const std::string name = scenes_.nameAt(buildIndex);
  if (name.empty()) throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
  pendingLoad_ = name;
}

bool Engine::loadSceneNow(const std::string& name) {
  pendingLoad_.reset();
  return applyLoadChecked(name);
}

bool Engine::applyLoadChecked(const std::string& name) {
  const std::string file = scenes_.fileOf(name);
  lastLoadError_.clear();
  if (file.empty()) {
    lastLoadError_ = "no scene named " + name + " in the build list";
  } else {
    try {
      SceneLoader loader(*this);
      LoadedScene scene = loader.loadFile(file);
      scene.name = name;
      commitScene(std::move(scene));
      return true;
    } catch (const SceneLoadError& e) {
      lastLoadError_ = e.what();
    } catch (const std::exception& e) {
      lastLoadError_ = file + ": " + e.what();
    }
  }
  log("Scene load failed: " + lastLoadError_);
  return false;
}

void Engine::applyLoad(const std::string& name) { applyLoadChecked(name); }

void Engine::loadSceneFile(const std::string& path) {
  SceneLoader loader(*this);
  LoadedScene scene = loader.loadFile(path);
  if (scene.name.empty()) scene.name = path;
  commitScene(std::move(scene));
}

void Engine::loadSceneJson(const Json& doc, const std::string& name) {
  SceneLoader loader(*this);
  LoadedScene scene = loader.loadJson(doc, name);
  scene.name = name;
  commitScene(std::move(scene));
}

void Engine::commitScene(LoadedScene&& scene) {
  structureChanged();
  for (auto* m : modules_) guarded("sceneUnloading", [&] { m->sceneUnloading(*this); });
  // The old scene goes first, whole: its objects get their destroy calls before the new awake.
  auto old = std::move(roots_);
  roots_.clear();
  for (auto& r : old) r->markRemovedSilently();
  for (auto& r : old) destroyTree(*r);
  compactLists();
  old.clear();
  std::erase_if(invokes_, [](const Invoke& i) { return i.owner.expired(); });

  sceneName_ = scene.name;
  sceneSettings_ = scene.sceneData;
  templates_ = std::move(scene.templates);
  materials_ = std::move(scene.materials);
  applyRenderSettings();
  ++sceneGeneration_;
  // Dropped now rather than at the next lookup: an entry keeps its object's memory.
  tagIndex_.clear();
  tagIndexStale_ = true;
  std::erase_if(madeObjects_, [](const std::weak_ptr<Object>& w) { return w.expired(); });
  roots_ = std::move(scene.roots);
  for (auto& r : roots_) makeLive(*r);
  auto snapshot = roots_;
  for (auto& r : snapshot) r->refreshActivity();
  for (auto* m : modules_) guarded("sceneLoaded", [&] { m->sceneLoaded(*this); });
}

void Engine::makeLive(Object& o) {
  o.setLiveInternal(true);
  std::uint64_t bits = 0;
  for (auto& c : o.componentsInternal()) {
    componentBecameLive(*c);
    bits |= lookupBits(*c);
  }
  for (auto& ch : o.childrenInternal()) {
    makeLive(*ch);
    bits |= ch->subtreeLookupBits();
  }
  o.setSubtreeLookupBits(bits);
}

std::shared_ptr<Material> Engine::material(const std::string& name) const {
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second;
}

void Engine::applyRenderSettings() {
  RenderSettings& rs = renderSettings();
  rs = RenderSettings{};
  const Json& s = sceneSettings();
  // The loader has checked the settings; a colour that is still not one keeps the default.
  auto color = [](const Json& j, Color& out) {
    try {
      out = parse::colour(j);
    } catch (const ValueError&) {
    }
  };
  if (s.contains("sky") && s["sky"].is_string()) rs.skybox = material(s["sky"].get<std::string>());
  if (s.contains("ambient")) color(s["ambient"], rs.ambient);
  if (s.contains("fog") && s["fog"].is_object()) {
    rs.fog = true;
    if (s["fog"].contains("color")) color(s["fog"]["color"], rs.fogColor);
    if (s["fog"].contains("density") && s["fog"]["density"].is_number()) rs.fogDensity = s["fog"]["density"].get<float>();
  }
}

const Json& Engine::sceneSettings() const { return sceneSettings_ ? *sceneSettings_ : kEmptySettings; }

void Engine::componentBecameLive(Component& c) {
  if (!c.registeredInLists_) {
    c.registeredInLists_ = true;
    c.hookSeq_ = ++hookSeqCounter_;
  }
  if (!c.started_ && !c.startQueued_ && c.isActiveAndEnabled()) {
    c.startQueued_ = true;
    startQueue_.push_back(&c);
  }
}

void Engine::structureChanged() { changed(kAllBits); }

void Engine::changed(std::uint64_t bits) {
  structureVersion_ = ++g_versions;
  // Every type that overflowed the table shares the last bit, and so every change bumps it.
  bits |= std::uint64_t{1} << kSharedBit;
  for (std::uint64_t b = bits; b; b &= b - 1) typeVersions_[std::countr_zero(b)] = structureVersion_;
}

void Engine::componentSwitched(Component& c) { changed(lookupBits(c)); }

int Engine::registerLookupType(const std::type_info& type, void* (*cast)(Component*)) {
  auto& types = lookupTypes();
  for (std::size_t i = 0; i < types.size(); ++i)
    if (*types[i].type == type) return static_cast<int>(i);
  if (types.size() >= kSharedBit) return kSharedBit;
  types.push_back({&type, cast});
  ++g_lookupRevision;
  return static_cast<int>(types.size() - 1);
}

std::uint64_t Engine::lookupBits(const Component& c) {
  // A component's bits depend on its class only: worked out once per class with a cast per type.
  // Keyed by the type_info's address, which hashes as a number (a type_index hashes the class's
  // mangled name on every call); a class with two type_infos (across shared libraries) is only
  // worked out twice. The last class asked for is checked first: a scene comes live in runs of it.
  static std::unordered_map<const std::type_info*, std::uint64_t> byClass;
  static std::uint64_t revision = 0;
  static const std::type_info* lastClass = nullptr;
  static std::uint64_t lastBits = 0;
  if (revision != g_lookupRevision) {
    byClass.clear();
    lastClass = nullptr;
    revision = g_lookupRevision;
  }
  const std::type_info* cls = &typeid(c);
  if (cls == lastClass) return lastBits;
  if (auto it = byClass.find(cls); it != byClass.end()) {
    lastClass = cls;
    lastBits = it->second;
    return lastBits;
  }
  std::uint64_t bits = std::uint64_t{1} << kSharedBit;
  const auto& types = lookupTypes();
  for (std::size_t i = 0; i < types.size(); ++i)
    if (types[i].cast(const_cast<Component*>(&c))) bits |= std::uint64_t{1} << i;
  byClass.emplace(cls, bits);
  lastClass = cls;
  lastBits = bits;
  return bits;
}

std::uint64_t Engine::refreshSubtreeBits(const Object& o) {
  std::uint64_t bits = 0;
  for (const auto& c : o.components()) bits |= lookupBits(*c);
  for (const auto& ch : o.children()) bits |= refreshSubtreeBits(*ch);
  o.setSubtreeLookupBits(bits);
  return bits;
}

void Engine::refreshLookupBits() const {
  for (const auto& r : roots_) refreshSubtreeBits(*r);
  for (const auto& r : persistent_) refreshSubtreeBits(*r);
  // A type that has just joined was never bumped: everything cached before counts as stale.
  const std::uint64_t v = ++g_versions;
  for (auto& tv : typeVersions_) tv = v;
  lookupRevision_ = g_lookupRevision;
}

void Engine::freshLookupBits() const {
  if (lookupRevision_ != g_lookupRevision) refreshLookupBits();
}

std::uint64_t Engine::typeVersionOf(std::uint64_t bits) const {
  freshLookupBits();
  // Versions come from one counter that only grows, so the newest of the bits moves whenever any does.
  std::uint64_t v = 0;
  for (std::uint64_t b = bits; b; b &= b - 1) v = std::max(v, typeVersions_[std::countr_zero(b)]);
  return v;
}

void Engine::objectActivityChanged(Object& o, bool nowActive) {
  changed(o.subtreeLookupBits());
  // Index loop: awake may add components to this object.
  for (std::size_t i = 0; i < o.componentsInternal().size(); ++i) {
    Component* c = o.componentsInternal()[i].get();
    if (nowActive && !c->awoken_) {
      c->awoken_ = true;
      guarded(c, "Awake", [c] { c->awake(); });
      if (!o.activeInHierarchy()) return;  // awake switched its own object off
    }
    c->syncEnableState();
  }
}

Component& Engine::attach(Object& o, std::unique_ptr<Component> c, const ClassInfo* info) {
  Component* raw = c.get();
  const std::uint64_t bits = lookupBits(*raw);
  o.addSubtreeLookupBits(bits);
  changed(bits);
  raw->attachInternal(&o, info, info ? info->hooks : 0);
  if (info)
    for (const auto& f : info->fields) f.label(*raw);
  o.componentsInternal().push_back(std::move(c));
  if (o.live()) {
    componentBecameLive(*raw);
    if (o.activeInHierarchy()) {
      raw->awoken_ = true;
      guarded(raw, "Awake", [raw] { raw->awake(); });
      raw->syncEnableState();
    }
  }
  return *raw;
}

Object& Engine::createObject(const std::string& name) {
  changed(0);  // an empty object holds nothing that a lookup by type looks for
  auto o = std::make_shared<Object>(*this, name);
  roots_.push_back(o);
  madeObjects_.push_back(o);
  o->setLiveInternal(true);
  o->refreshActivity();
  return *o;
}

Object& Engine::instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation) {
  if (!prefab.valid()) throw ReferenceError("template " + prefab.name + " is not set");
  SceneLoader loader(*this);
  std::shared_ptr<Object> o = loader.instantiate(prefab, templates_);
  o->localPosition = position;
  o->localRotation = rotation;
  roots_.push_back(o);
  makeLive(*o);
  if (!tagIndexStale_) indexTags(*o);
  changed(o->subtreeLookupBits());
  o->refreshActivity();
  return *o;
}

void Engine::destroy(Object& o, float delay) {
  if (delay > 0) {
    delayedDestroys_.push_back({o.weak_from_this(), time_.time() + delay});
    return;
  }
  if (o.markedForRemoval()) return;
  o.markRemoved();
  // Pending scheduled calls of the object and its children end with it.
  std::unordered_set<const Object*> gone;
  std::function<void(Object&)> collect = [&](Object& x) {
    gone.insert(&x);
    for (auto& c : x.children()) collect(*c);
  };
  collect(o);
  std::erase_if(invokes_, [&](const Invoke& i) {
    auto p = i.owner.lock();
    return !p || gone.count(p.get());
  });
  removeQueue_.push_back(o.weak_from_this());
}

void Engine::destroyTree(Object& o) {
  for (auto& c : o.componentsInternal()) {
    Component* raw = c.get();
    if (raw->awoken_) guarded(raw, "OnDestroy", [raw] { raw->onDestroy(); });
    if (!raw->dying_) {
      raw->dying_ = true;
      dying_.push_back(raw);
    }
  }
  for (auto& ch : o.childrenInternal()) destroyTree(*ch);
  o.setLiveInternal(false);
  o.endGenerationInternal();
  changed(o.subtreeLookupBits());
}

void Engine::compactLists() {
  if (dying_.empty()) return;
  for (auto& list : hookLists_)
    std::erase_if(list, [](Component* c) {
      if (!c->dying_) return false;
      c->inHookLists_ = false;
      return true;
    });
  std::erase_if(startQueue_, [](Component* c) { return !c || c->dying_; });
  // A call or a routine whose object is already gone points at freed memory: it is not looked at
  // here (the frame skips and drops it), and a live owner means its component is there.
  std::erase_if(invokes_, [](const Invoke& i) { return !i.owner.expired() && i.comp->dying_; });
  for (auto& r : routines_)
    if (r.handle && !r.owner.expired() && r.comp->dying_) {
      r.handle.destroy();
      r.handle = {};
    }
  std::erase_if(routines_, [](const RoutineSlot& s) { return !s.handle; });
  dying_.clear();
}

void Engine::detach(Object& o) {
  changed(o.subtreeLookupBits());
  auto remove = [&](std::vector<std::shared_ptr<Object>>& v) {
    auto it = std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == &o; });
    if (it == v.end()) return false;
    v.erase(it);
    return true;
  };
  if (Object* p = o.parent()) {
    remove(p->childrenInternal());
    o.setParentInternal(nullptr);
  } else if (!remove(roots_)) {
    remove(persistent_);
  }
}

void Engine::adoptRoot(std::shared_ptr<Object> o) {
  changed(o->subtreeLookupBits());
  if (o->persistent) persistent_.push_back(std::move(o));
  else roots_.push_back(std::move(o));
}

void Engine::dontDestroyOnLoad(Object& o) {
  Object* root = &o;
  while (root->parent()) root = root->parent();
  if (root->persistent) return;
  std::shared_ptr<Object> keep = root->shared_from_this();
  detach(*root);
  root->persistent = true;
  persistent_.push_back(keep);
}

void Engine::forEachObject(const std::function<void(Object&)>& fn, bool includeInactive) const {
  visitObjects([&](Object& o) { fn(o); }, includeInactive);
}

Object* Engine::firstWithTag(Object& o, const std::string& tag) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.tag == tag) return &o;
  for (auto& c : o.children())
    if (Object* found = firstWithTag(*c, tag)) return found;
  return nullptr;
}

Object* Engine::walkForTag(const std::string& tag) const {
  Object* found = nullptr;
  for (auto& r : roots_)
    if ((found = firstWithTag(*r, tag))) return found;
  for (auto& r : persistent_)
    if ((found = firstWithTag(*r, tag))) return found;
  return nullptr;
}

void Engine::indexTags(const Object& o) const {
  if (o.tag != "Untagged") tagIndex_[o.tag].push_back(std::const_pointer_cast<Object>(o.shared_from_this()));
  for (const auto& c : o.children()) indexTags(*c);
}

bool Engine::beforeInHierarchy(const Object& a, const Object& b) const {
  // The chains from the top: where they part, the earlier sibling (or root) comes first.
  auto chain = [](const Object& o) {
    std::vector<const Object*> up;
    for (const Object* p = &o; p; p = p->parent()) up.push_back(p);
    std::reverse(up.begin(), up.end());
    return up;
  };
  const auto ca = chain(a), cb = chain(b);
  std::size_t k = 0;
  while (k < ca.size() && k < cb.size() && ca[k] == cb[k]) ++k;
  if (k == ca.size() || k == cb.size()) return ca.size() < cb.size();  // a parent comes before its children
  auto place = [&](const Object* o) -> std::size_t {
    const auto& list = k > 0 ? ca[k - 1]->children() : roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].get() == o) return i;
    for (std::size_t i = 0; k == 0 && i < persistent_.size(); ++i)
      if (persistent_[i].get() == o) return roots_.size() + i;
    return SIZE_MAX;
  };
  return place(ca[k]) < place(cb[k]);
}

Object* Engine::findWithTag(const std::string& tag) const {
  // The engine's own table of names asked for by string: no lock, as the process-wide one takes.
  auto it = tagIds_.find(tag);
  if (it == tagIds_.end()) it = tagIds_.emplace(tag, TagId(tag)).first;
  return findWithTag(it->second);
}

Object* Engine::findWithTag(TagId id) const {
  if (!id.valid()) return nullptr;
  const std::string& tag = id.name();
  if (id.index() >= tagCache_.size()) tagCache_.resize(id.index() + 1);
  TagSlot& slot = tagCache_[id.index()];
  if (slot.version == structureVersion_) {
    Object* o = slot.found;
    // A tag assigned after the object came live is not seen by the invalidation: check the hit.
    if (!o || (o->activeInHierarchy() && o->tag == tag)) return o;
  }
  slot = TagSlot{structureVersion_, findTagUncached(tag)};
  return slot.found;
}

Object* Engine::findTagUncached(const std::string& tag) const {
  Object* found = nullptr;
  if (tag == "Untagged") return walkForTag(tag);
  if (tagIndexStale_) {
    tagIndex_.clear();
    for (const auto& r : roots_) indexTags(*r);
    for (const auto& r : persistent_) indexTags(*r);
    tagIndexStale_ = false;
  }
  auto consider = [&](std::vector<std::weak_ptr<Object>>& list) {
    std::erase_if(list, [](const std::weak_ptr<Object>& w) {
      auto o = w.lock();
      return !o || !o->live();
    });
    for (const auto& w : list) {
      Object* o = w.lock().get();
      if (o->activeInHierarchy() && o->tag == tag && (!found || beforeInHierarchy(*o, *found))) found = o;
    }
  };
  if (auto it = tagIndex_.find(tag); it != tagIndex_.end()) consider(it->second);
  consider(madeObjects_);
  return found;
}

Object* Engine::findPath(const std::string& path) const {
  if (path.empty() || path[0] != '/') return nullptr;
  // The steps are read in place: paths looked up every frame make no list of strings.
  const std::string_view all(path);
  std::size_t at = 1;
  auto nextStep = [&] {
    std::size_t end = all.find('/', at);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view step = all.substr(at, end - at);
    at = end + 1;
    return step;
  };
  const std::string_view first = nextStep();
  Object* cur = nullptr;
  for (auto* list : {&roots_, &persistent_}) {
    for (auto& r : *list)
      if (r->name == first) {
        cur = r.get();
        break;
      }
    if (cur) break;
  }
  while (cur && at <= all.size()) cur = cur->findChild(nextStep());
  return cur;
}

void Engine::clear() {
  structureChanged();
  for (auto* m : modules_) guarded("sceneUnloading", [&] { m->sceneUnloading(*this); });
  auto old = std::move(roots_);
  auto oldP = std::move(persistent_);
  roots_.clear();
  persistent_.clear();
  for (auto* v : {&old, &oldP})
    for (auto& r : *v) r->markRemovedSilently();
  for (auto* v : {&old, &oldP})
    for (auto& r : *v) destroyTree(*r);
  dying_.clear();
  for (auto& l : hookLists_) l.clear();
  startQueue_.clear();
  invokes_.clear();
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  delayedDestroys_.clear();
  removeQueue_.clear();
  pendingLoad_.reset();
  tagIndex_.clear();
  tagIndexStale_ = true;
  madeObjects_.clear();
}

}  // namespace bg
