/*
 * Turns a component's enabled flag into engine list membership and paired onEnable and onDisable
 * calls, and forwards scheduled calls and routines to the engine. attachInternal must run first,
 * because engine() dereferences object_.
 */
#include "platform/component.hpp"

#include "platform/engine.hpp"
#include "platform/object.hpp"
#include "platform/registry.hpp"

namespace bg {

Component::~Component() = default;

Engine& Component::engine() const { return object_->engine(); }

const std::string& Component::className() const {
  // Static, so the returned reference stays valid for an unregistered type.
  static const std::string unknown = "Component";
  return info_ ? info_->name : unknown;
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Unattached or on an object that is not live, only the flag changes.
  if (object_ && object_->live()) {
    engine().componentSwitched(*this);
    syncEnableState();
  }
}

void Component::syncEnableState() {
  const bool want = isActiveAndEnabled();
  if (want && !enabledNotified_) {
    // Set before the hook runs, so a setEnabled(false) inside onEnable still reaches the onDisable
    // branch.
    enabledNotified_ = true;
    engine().hookListsJoin(*this);
    engine().guarded(this, "OnEnable", [this] { onEnable(); });
    if (!started_) engine().componentBecameLive(*this);
  } else if (!want && enabledNotified_) {
    enabledNotified_ = false;
    engine().hookListsLeave(*this);
    engine().guarded(this, "OnDisable", [this] { onDisable(); });
  }
}

void Component::skipHook(std::uint32_t hook, bool skip) {
  // With hooksOff_ 0b0001 and hook 0b0100, skipping gives 0b0101 and unskipping returns 0b0001.
  const std::uint32_t off = skip ? hooksOff_ | hook : hooksOff_ & ~hook;
  if (off == hooksOff_) return;
  // Out of every list, then back into those it now wants: each keeps its place by hookSeq_.
  if (inHookLists_) engine().hookListsLeave(*this);
  // hooks() reads this mask, so it changes only between leaving and rejoining.
  hooksOff_ = off;
  if (enabledNotified_) engine().hookListsJoin(*this);
}

void Component::invoke(const std::string& method, float delay) { engine().invoke(*this, method, delay); }
int Component::pendingInvokes(const std::string& method) const { return engine().pendingInvokes(*this, method); }
void Component::cancelInvoke(const std::string& method) { engine().cancelInvoke(*this, method); }
void Component::startRoutine(Routine r) { engine().startRoutine(*this, std::move(r)); }

void Component::attachInternal(Object* o, const ClassInfo* info, std::uint32_t hooks) {
  object_ = o;
  info_ = info;
  hooks_ = hooks;
}

}  // namespace bg
