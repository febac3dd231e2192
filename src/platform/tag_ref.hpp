#pragma once
// A component's own answer to "the first active object with this tag", kept across frames.
#include <cstdint>
#include <string>

#include "platform/engine.hpp"
#include "platform/ref.hpp"

namespace bg {

/// Engine::findWithTag, asked again only when the hierarchy changed (the engine's structure version,
/// which no two engines share) or the kept answer no longer carries the tag or went inactive. A
/// component that looks for the bus every frame pays a comparison instead of a search.
class TagRef {
public:
  /// The object Engine::findWithTag(tag) gives now.
  Object* find(const Engine& engine, const std::string& tag) {
    if (version_ == engine.structureVersion() && tag_ == tag) {
      Object* o = hit_.get();
      // The engine keeps its own answers the same way: a tag written since is caught by the check.
      if (!found_ || (o && o->activeInHierarchy() && o->tag == tag)) return o;
    }
    Object* o = engine.findWithTag(tag);
    version_ = engine.structureVersion();
    tag_ = tag;
    hit_ = o;
    found_ = o != nullptr;
    return o;
  }

private:
  std::uint64_t version_ = ~std::uint64_t{0};  // asked in no engine yet
  std::string tag_;
  Ref<Object> hit_;
  bool found_ = false;
};

}  // namespace bg
