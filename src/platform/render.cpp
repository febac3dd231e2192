#include "platform/render.hpp"

namespace bg {

Color Material::getColor(const std::string& property) const {
  auto it = props_.find(property);
  if (it != props_.end()) return it->second;
  return color;
}

Camera* Camera::main() {
  Camera* found = nullptr;
  bg::engine().forEachObject(
      [&](Object& o) {
        if (found || o.tag != "MainCamera") return;
        for (auto* c : o.getComponents<Camera>())
          if (c->isActiveAndEnabled()) {
            found = c;
            return;
          }
      },
      false);
  return found;
}

RenderSettings& renderSettings() {
  static RenderSettings s;
  return s;
}

MaterialRef findMaterial(const std::string& name) { return bg::engine().material(name); }

void Codec<MaterialRef>::load(MaterialRef& v, const Json& j, FieldLoad& ctx) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_string()) throw FieldError("expected a material name");
  v = ctx.material(j.get<std::string>());
  if (!v) throw FieldError("unknown material " + j.get<std::string>() + " (declare it in settings.materials)");
}

void Codec<MaterialRef>::set(MaterialRef& v, const Value& x) {
  if (std::holds_alternative<std::monostate>(x)) {
    v.reset();
    return;
  }
  auto* s = std::get_if<std::string>(&x);
  if (!s) throw FieldError("expected a material name");
  v = findMaterial(*s);
  if (!v) throw FieldError("unknown material " + *s);
}

}  // namespace bg
