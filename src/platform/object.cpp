#include "platform/object.hpp"

#include <atomic>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/engine.hpp"
#include "platform/errors.hpp"

namespace bg {

namespace {
std::atomic<std::uint64_t> g_nextId{1};
constexpr std::size_t kTypeEntriesAtFirst = 6;
}

const std::string TagId::kEmpty;

TagId::TagId(std::string_view name) {
  // Names live in a deque, so the pointer an id keeps stays good as the table grows; the lock
  // covers tests that make ids on several threads (ids are made once, never per frame).
  static std::mutex mutex;
  static std::deque<std::string> names;
  static std::unordered_map<std::string_view, std::uint32_t> byName;
  std::lock_guard lock(mutex);
  if (auto it = byName.find(name); it != byName.end()) {
    index_ = it->second;
    name_ = &names[index_];
    return;
  }
  index_ = static_cast<std::uint32_t>(names.size());
  name_ = &names.emplace_back(name);
  byName.emplace(*name_, index_);
}

Object::Object(Engine& engine, std::string n) : name(std::move(n)), engine_(&engine), id_(g_nextId++) {}

Object::~Object() = default;

void Object::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  refreshActivity();
}

void Object::refreshActivity() {
  const bool now = live_ && !removed_ && activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    engine_->objectActivityChanged(*this, now);
  }
  // Copy: a handler run by the activity change may reparent children.
  auto kids = children_;
  for (auto& c : kids)
    if (c->parent_ == this) c->refreshActivity();
}

void Object::markRemoved() {
  if (removed_) return;
  removed_ = true;
  for (auto& c : children_) c->markRemovedSilently();
  refreshActivity();
}

Object& Object::child(std::size_t k) const {
  if (k >= children_.size())
    throw IndexError("object " + path() + " has no child " + std::to_string(k) + " (" +
                     std::to_string(children_.size()) + " children)");
  return *children_[k];
}

Object* Object::findChild(std::string_view n) const {
  for (const auto& c : children_)
    if (c->name == n) return c.get();
  return nullptr;
}

std::string Object::path() const {
  if (!parent_) return "/" + name;
  return parent_->path() + "/" + name;
}

void Object::setParent(Object* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  for (Object* p = newParent; p; p = p->parent_)
    if (p == this) throw std::invalid_argument("cannot parent " + path() + " under its own descendant");
  const Vec3 wp = position();
  const Quat wr = rotation();
  std::shared_ptr<Object> self = shared_from_this();
  engine_->detach(*this);
  if (newParent) {
    newParent->children_.push_back(self);
    setParentInternal(newParent);
    newParent->addSubtreeLookupBits(subtreeBits_);
  } else {
    engine_->adoptRoot(self);
    setParentInternal(nullptr);
  }
  if (keepWorldPose) {
    setPosition(wp);
    setRotation(wr);
  }
  refreshActivity();
}

void Object::invalidateWorld() const {
  if (worldDirty_) return;
  worldDirty_ = true;
  ++worldVersion_;
  // A clean object has only clean parents, so no move above a watched object stops short of it.
  if (poseWatched_) ++watchedMoves_;
  for (const auto& c : children_) c->invalidateWorld();
}

void Object::recomputeWorld() const {
  // The same arithmetic as composing the chain afresh, so cached and uncached poses agree bit for bit.
  if (parent_) {
    parent_->refreshMatrix();
    worldPosition_ = Vec3(parent_->world_ * glm::vec4(localPosition.get(), 1.0f));
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation.get());
  } else {
    worldPosition_ = localPosition;
    worldRotation_ = localRotation;
  }
  worldDirty_ = false;
  matrixDirty_ = true;
  inverseDirty_ = true;
}

void Object::recomputeMatrix() const {
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition.get()) * glm::mat4_cast(localRotation.get()) *
                          glm::scale(glm::mat4(1.0f), localScale.get());
  if (parent_) {
    parent_->refreshMatrix();
    world_ = parent_->world_ * local;
  } else {
    world_ = local;
  }
  matrixDirty_ = false;
  inverseDirty_ = true;
}

const glm::mat4& Object::worldInverse() const {
  refreshMatrix();
  if (inverseDirty_) {
    worldInverse_ = glm::inverse(world_);
    inverseDirty_ = false;
  }
  return worldInverse_;
}

void Object::setPosition(const Vec3& world) {
  if (!parent_) localPosition = world;
  else localPosition = Vec3(parent_->worldInverse() * glm::vec4(world, 1.0f));
}

void Object::setRotation(const Quat& world) {
  if (!parent_) localRotation = glm::normalize(world);
  else localRotation = glm::normalize(glm::inverse(parent_->rotation()) * world);
}

Vec3 Object::eulerAngles() const { return quatToEuler(rotation()); }
void Object::setEulerAngles(const Vec3& d) { setRotation(eulerToQuat(d)); }
Vec3 Object::forward() const { return rotation() * kForward; }
Vec3 Object::up() const { return rotation() * kUp; }
Vec3 Object::right() const { return rotation() * kRight; }

void Object::lookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 d = target - position();
  if (glm::length(d) < 1e-6f) return;
  setRotation(lookRotation(d, worldUp));
}

void Object::rotateSelf(const Vec3& degrees) { rotateSelf(eulerToQuat(degrees)); }

void Object::rotateSelf(const Quat& turn) { localRotation = glm::normalize(localRotation.get() * turn); }

const std::vector<void*>& Object::componentsOfType(const std::type_info& type, void* (*cast)(Component*)) const {
  // Only appends happen to the list; anything else (a clear) starts the index again.
  if (components_.size() < indexedComponents_) {
    typeIndex_.clear();
    indexedComponents_ = 0;
  }
  if (components_.size() > indexedComponents_) {
    for (auto& e : typeIndex_)
      for (std::size_t i = indexedComponents_; i < components_.size(); ++i)
        if (void* p = e.cast(components_[i].get())) e.found.push_back(p);
    indexedComponents_ = components_.size();
  }
  // Addresses first: comparing type_info objects compares their names, the cost this index avoids.
  for (const auto& e : typeIndex_)
    if (e.type == &type) return e.found;
  for (const auto& e : typeIndex_)
    if (*e.type == type) return e.found;
  // A walk over the town asks each object for a few types in turn: room for them at once, rather
  // than a reallocation per type on every object.
  if (typeIndex_.capacity() == 0) typeIndex_.reserve(kTypeEntriesAtFirst);
  TypeEntry& e = typeIndex_.emplace_back(TypeEntry{&type, cast, {}});
  for (const auto& c : components_)
    if (void* p = cast(c.get())) e.found.push_back(p);
  return e.found;
}

Component& Object::addComponent(std::unique_ptr<Component> c) {
  const ClassInfo* info = engine_->reg().find(typeid(*c));
  return engine_->attach(*this, std::move(c), info);
}

}  // namespace bg
