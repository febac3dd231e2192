/*
 * Keeps the descriptions of component classes and turns names, JSON and loose values into typed
 * fields and method calls. Registration fills two maps, one from name to description and one from
 * C++ type to name, so a lookup by type goes through the name. Method calls and bindings share
 * fitArgument, which makes the variant hold the type that the bound function reads out. The codecs
 * throw FieldError on a mismatch, and a binding's target object is checked only when the loader
 * runs the deferred callback.
 */
#include "platform/registry.hpp"

#include <cmath>
#include <limits>

#include "platform/object.hpp"

namespace bg {

// The pointer leads into the fields vector, so it holds only while no field is added; if two
// fields share a name, the first one described wins.
const FieldInfo* ClassInfo::field(const std::string& n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const MethodInfo* ClassInfo::method(const std::string& n) const {
  auto it = methods.find(n);
  return it == methods.end() ? nullptr : &it->second;
}
const StaticInfo* ClassInfo::staticField(const std::string& n) const {
  auto it = statics.find(n);
  return it == statics.end() ? nullptr : &it->second;
}

ClassInfo& Registry::add(ClassInfo info) {
  // Copied out first because info is moved from below while its name is still needed as the key.
  const std::string name = info.name;
  if (classes_.count(name)) throw std::logic_error("component class registered twice: " + name);
  byType_[info.type] = name;
  // Map nodes stay put, so this reference and the pointers from find survive later registrations.
  return classes_[name] = std::move(info);
}

const ClassInfo* Registry::find(const std::string& name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

const ClassInfo* Registry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : find(it->second);
}

std::string Registry::nameOf(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? std::string(t.name()) : it->second;
}

std::unique_ptr<Component> Registry::create(const ClassInfo& info) const { return info.create(); }

void Registry::callMethod(Component& c, const std::string& method, const Value& arg) {
  const ClassInfo* info = c.classInfo();
  const MethodInfo* m = info ? info->method(method) : nullptr;
  if (!m) throw std::invalid_argument(c.className() + " has no method " + method);
  // Works on a copy because fitArgument may convert it: an int 3 for a float method must become
  // 3.0f, or the std::get<float> in the bound call would throw.
  Value a = arg;
  if (!fitArgument(a, m->arg))
    throw std::invalid_argument(c.className() + "." + method + " takes " + describeArgKind(m->arg));
  m->call(c, a);
}

std::optional<ArgKind> argKindOf(const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return ArgKind::None;
  if (std::holds_alternative<int>(v)) return ArgKind::Int;
  if (std::holds_alternative<float>(v)) return ArgKind::Float;
  if (std::holds_alternative<bool>(v)) return ArgKind::Bool;
  if (std::holds_alternative<std::string>(v)) return ArgKind::String;
  // Other alternatives, such as an object reference, have no ArgKind; the empty result compares
  // unequal to every kind, so fitArgument refuses them.
  return std::nullopt;
}

bool fitArgument(Value& arg, ArgKind want) {
  const std::optional<ArgKind> given = argKindOf(arg);
  if (given == want) return true;
  // Only int to float is converted. A float 2.0 for an integer method is refused, and a refused
  // argument is left unchanged.
  if (want == ArgKind::Float && given == ArgKind::Int) {
    arg = static_cast<float>(std::get<int>(arg));
    return true;
  }
  return false;
}

std::string describeArgKind(ArgKind want) {
  switch (want) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "an integer";
    case ArgKind::Float: return "a number";
    case ArgKind::Bool: return "true or false";
    case ArgKind::String: return "a text";
  }
  return "a text";
}

Registry& registry() {
  // Built on the first call, so code running during static initialisation can use it too.
  static Registry r;
  return r;
}

std::string componentTypeName(std::type_index t) { return registry().nameOf(t); }

// ----- Codecs ---------------------------------------------------------------------------------

void Codec<int>::load(int& v, const Json& j, FieldLoad&) { v = parse::integer(j); }
void Codec<int>::set(int& v, const Value& x) {
  if (auto* i = std::get_if<int>(&x)) v = *i;
  else throw FieldError("expected an integer");
}

void Codec<float>::load(float& v, const Json& j, FieldLoad&) { v = static_cast<float>(parse::number(j)); }
void Codec<float>::set(float& v, const Value& x) {
  if (auto* f = std::get_if<float>(&x)) {
    // Infinity and NaN are turned away before the assignment, so the field keeps its old value.
    if (!std::isfinite(*f)) throw FieldError("expected a finite number");
    v = *f;
  } else if (auto* i = std::get_if<int>(&x)) {
    v = static_cast<float>(*i);
  } else {
    throw FieldError("expected a number");
  }
}

void Codec<bool>::load(bool& v, const Json& j, FieldLoad&) {
  if (!j.is_boolean()) throw FieldError("expected true or false");
  v = j.get<bool>();
}
void Codec<bool>::set(bool& v, const Value& x) {
  if (auto* b = std::get_if<bool>(&x)) v = *b;
  else throw FieldError("expected true or false");
}

void Codec<std::string>::load(std::string& v, const Json& j, FieldLoad&) {
  if (!j.is_string()) throw FieldError("expected a text");
  v = j.get<std::string>();
}
void Codec<std::string>::set(std::string& v, const Value& x) {
  if (auto* s = std::get_if<std::string>(&x)) v = *s;
  else throw FieldError("expected a text");
}

void Codec<Vec3>::load(Vec3& v, const Json& j, FieldLoad&) { v = parse::vec3(j); }

void Codec<Vec4>::load(Vec4& v, const Json& j, FieldLoad&) { v = parse::colour(j); }

void Codec<Prefab>::load(Prefab& v, const Json& j, FieldLoad& ctx) {
  if (j.is_null()) {
    v = {};
    return;
  }
  if (!j.is_string()) throw FieldError("expected a template name");
  auto def = ctx.templateDef(j.get<std::string>());
  if (!def) throw FieldError("unknown template " + j.get<std::string>());
  // Written only after the lookup succeeded, so a bad name leaves the earlier prefab intact.
  v.name = j.get<std::string>();
  v.def = std::move(def);
}

namespace {
// takesEventValue: the control passes its value to a bound call that has no fixed argument.
void loadBinding(Binding& v, const Json& j, FieldLoad& ctx, bool takesEventValue) {
  if (!j.is_object()) throw FieldError("expected a binding {\"target\", \"class\", \"method\", \"argument\"}");
  // Strict about keys so that a misspelt one, such as "arguments", is reported rather than
  // silently ignored.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "class" && it.key() != "method" && it.key() != "argument")
      throw FieldError("unknown key " + it.key() + " in a binding");
  if (!j.contains("target") || !j["target"].is_string()) throw FieldError("binding needs a \"target\" object path");
  if (!j.contains("class") || !j["class"].is_string()) throw FieldError("binding needs a \"class\"");
  if (!j.contains("method") || !j["method"].is_string()) throw FieldError("binding needs a \"method\"");
  v.className = j["class"].get<std::string>();
  v.method = j["method"].get<std::string>();
  // Class and method are resolved while loading, so a wrong name fails here and not when the
  // control is first used.
  const ClassInfo* info = registry().find(v.className);
  if (!info) throw FieldError("binding names unknown class " + v.className);
  const MethodInfo* m = info->method(v.method);
  if (!m) throw FieldError("binding names unknown method " + v.className + "." + v.method);
  v.argument = std::monostate{};
  if (j.contains("argument") && !j["argument"].is_null()) {
    const Json& a = j["argument"];
    // The integer test must come before the general number test, which also accepts integers: 3 is
    // kept as int, 2.5 becomes float.
    if (a.is_boolean()) v.argument = a.get<bool>();
    else if (a.is_number_integer()) v.argument = parse::integer(a);
    else if (a.is_number()) v.argument = static_cast<float>(parse::number(a));
    else if (a.is_string()) v.argument = a.get<std::string>();
    else throw FieldError("binding argument must be an integer, number, text or boolean");
  }
  // This also converts in place: an argument of 2 for a float method is stored as 2.0f.
  const bool fits = fitArgument(v.argument, m->arg);
  // A missing argument is acceptable here because the control's value will fill it; a method
  // taking a text still needs a fixed one.
  const bool fromEvent = takesEventValue && std::holds_alternative<std::monostate>(v.argument) &&
                         (m->arg == ArgKind::Float || m->arg == ArgKind::Int || m->arg == ArgKind::Bool);
  if (!fits && !fromEvent)
    throw FieldError("binding argument does not fit " + v.className + "." + v.method);
  // The callback keeps this raw pointer, so the binding must not move before it runs. List fields
  // are resized before their entries load, which keeps the entries in place.
  Binding* target = &v;
  const std::string cls = v.className;
  ctx.deferObject(j["target"].get<std::string>(), [target, cls](Object* o) {
    if (!o) throw FieldError("binding target is empty");
    const ClassInfo* info = registry().find(cls);
    bool has = false;
    for (const auto& c : o->components())
      if (c->classInfo() == info) has = true;
    if (!has) throw FieldError("binding target " + o->path() + " has no " + cls + " component");
    target->target.reset(o);
  });
}

}  // namespace

void Codec<Binding>::load(Binding& v, const Json& j, FieldLoad& ctx) { loadBinding(v, j, ctx, false); }
void Codec<ValueBinding>::load(ValueBinding& v, const Json& j, FieldLoad& ctx) { loadBinding(v, j, ctx, true); }

}  // namespace bg
