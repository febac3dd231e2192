#include "gameplay/ArrowLook.hpp"

#include <cstring>

#include "platform/registry.hpp"

namespace {
template <class T> bool same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
}  // namespace

void ArrowLook::lateUpdate() {
  static const bg::TagId kShownTag{"CheckPoint"};
  bg::Object* shown = engine().findWithTag(kShownTag);
  if (target.get() != shown) target = shown;
  // With no checkpoint shown (route finished) the arrow keeps its last heading.
  if (!shown) return;
  bg::Object& self = object();
  const bg::Vec3 from = self.position(), toward = shown->position();
  const bg::Quat parentTurn = self.parent() ? self.parent()->rotation() : bg::Quat(1, 0, 0, 0);
  // Looking from the same place at the same point under an unturned parent gives the rotation it
  // already has (bit for bit), unless something else has turned the arrow since.
  if (turned_ && same(from, from_) && same(toward, toward_) && same(parentTurn, parentTurn_) &&
      same(self.localRotation.get(), local_))
    return;
  self.lookAt(toward, bg::kUp);
  turned_ = true;
  from_ = from;
  toward_ = toward;
  parentTurn_ = parentTurn;
  local_ = self.localRotation.get();
}

void ArrowLook::describe(bg::ClassBuilder<ArrowLook>& b) {
  b.field("target", &ArrowLook::target);
}
