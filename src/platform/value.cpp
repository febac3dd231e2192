#include "platform/value.hpp"

#include "platform/log.hpp"
#include "platform/object.hpp"

namespace bg {

std::string describe(const Value& v) {
  struct V {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(float f) const { return toText(f); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const ObjectValue& o) const { return o.object ? o.object->path() : "none"; }
  };
  return std::visit(V{}, v);
}

}  // namespace bg
