#pragma once
// One description per component type: name, factory, scene fields, methods callable by name and
// static fields. Scene files, button bindings, scheduled calls and scenarios all go through it.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/component.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"
#include "platform/value.hpp"

namespace bg {

using Json = nlohmann::json;

/// A field value in a scene file did not have the expected type ("expected an integer"); its at()
/// names the place below the field (a list entry, a vector's component).
using FieldError = ValueError;

/// What a field loader needs from the scene loader: references are resolved after every object exists.
class FieldLoad {
public:
  virtual ~FieldLoad() = default;
  /// Resolves a hierarchy path later and hands the object to apply (nullptr for a null path).
  /// apply may throw FieldError to reject the object (for example: no component of the wanted type).
  virtual void deferObject(const std::string& path, std::function<void(Object*)> apply) = 0;
  /// A material of the scene being loaded (settings.materials), or nullptr.
  virtual std::shared_ptr<class Material> material(const std::string& name) = 0;
  /// The JSON definition of a template by name, or nullptr.
  virtual std::shared_ptr<const Json> templateDef(const std::string& name) = 0;
};

/// A named template (prefab) that can be copied into the running scene.
struct Prefab {
  std::string name;
  std::shared_ptr<const Json> def;
  bool valid() const { return def != nullptr; }
};

/// Binding of a control event to a method by name (buttons, slider changes).
struct Binding {
  ObjRef target;
  std::string className;
  std::string method;
  Value argument;  // monostate: none
};

/// A binding on a control that carries a value (a slider): a method taking a number or a flag may
/// go without a fixed argument and then receives the control's new value.
struct ValueBinding : Binding {};

enum class ArgKind { None, Int, Float, String, Bool };

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Value&)> call;
};

struct FieldInfo {
  std::string name;
  std::string type;  // for messages: "integer", "object reference", "list of ..."
  std::function<void(Component&, const Json&, FieldLoad&)> load;
  /// index < 0: the field itself; otherwise an entry of a list field.
  std::function<Value(Component&, int index)> get;
  std::function<void(Component&, int index, const Value&)> set;
  std::function<int(Component&)> size;  // -1 when not a list
  std::function<void(Component&)> label;
};

struct StaticInfo {
  std::string name;
  std::string type;
  std::function<Value()> get;
  std::function<void(const Value&)> set;
};

/// A field whose value is wrong together with the others (a range upside down): the field and why.
struct FieldProblem {
  std::string field, message;
  bool empty() const { return field.empty(); }
};

struct ClassInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::uint32_t hooks = 0;
  std::vector<FieldInfo> fields;
  std::map<std::string, MethodInfo> methods;
  std::map<std::string, StaticInfo> statics;
  /// Run by the scene loader once a component's fields are loaded; the scene check reports a problem.
  std::function<FieldProblem(const Component&)> check;

  const FieldInfo* field(const std::string& n) const;
  const MethodInfo* method(const std::string& n) const;
  const StaticInfo* staticField(const std::string& n) const;
};

class Registry {
public:
  ClassInfo& add(ClassInfo info);
  const ClassInfo* find(const std::string& name) const;
  const ClassInfo* find(std::type_index t) const;
  /// Registered name for a type, or a demangled-ish fallback.
  std::string nameOf(std::type_index t) const;
  const std::map<std::string, ClassInfo>& classes() const { return classes_; }
  /// Creates a component of the class with its fields labelled for error messages.
  std::unique_ptr<Component> create(const ClassInfo& info) const;
  /// Calls a method by name; throws std::invalid_argument when unknown or the argument kind differs.
  static void callMethod(Component& c, const std::string& method, const Value& arg = {});
  /// A stable copy of a text that lives as long as the registry (field labels for messages).
  const char* intern(const std::string& text) {
    labels_.push_back(text);
    return labels_.back().c_str();
  }

private:
  std::deque<std::string> labels_;
  std::map<std::string, ClassInfo> classes_;
  std::map<std::type_index, std::string> byType_;
};

/// The process-wide registry, filled by the composition root before any scene loads.
Registry& registry();

// ----- Field codecs ---------------------------------------------------------------------------

template <class T, class = void> struct Codec;

template <> struct Codec<int> {
  static const char* type() { return "integer"; }
  static void load(int& v, const Json& j, FieldLoad&);
  static Value get(const int& v) { return v; }
  static void set(int& v, const Value& x);
};
template <> struct Codec<float> {
  static const char* type() { return "number"; }
  static void load(float& v, const Json& j, FieldLoad&);
  static Value get(const float& v) { return v; }
  static void set(float& v, const Value& x);
};
template <> struct Codec<bool> {
  static const char* type() { return "boolean"; }
  static void load(bool& v, const Json& j, FieldLoad&);
  static Value get(const bool& v) { return v; }
  static void set(bool& v, const Value& x);
};
template <> struct Codec<std::string> {
  static const char* type() { return "text"; }
  static void load(std::string& v, const Json& j, FieldLoad&);
  static Value get(const std::string& v) { return v; }
  static void set(std::string& v, const Value& x);
};
template <> struct Codec<Vec3> {
  static const char* type() { return "array of 3 numbers"; }
  static void load(Vec3& v, const Json& j, FieldLoad&);
  static Value get(const Vec3&) { return {}; }
  static void set(Vec3&, const Value&) { throw FieldError("vector fields cannot be set by value"); }
};
template <> struct Codec<Vec4> {
  static const char* type() { return "array of 4 numbers (colour)"; }
  static void load(Vec4& v, const Json& j, FieldLoad&);
  static Value get(const Vec4&) { return {}; }
  static void set(Vec4&, const Value&) { throw FieldError("colour fields cannot be set by value"); }
};
template <> struct Codec<Prefab> {
  static const char* type() { return "template name"; }
  static void load(Prefab& v, const Json& j, FieldLoad& ctx);
  static Value get(const Prefab& v) { return v.name; }
  static void set(Prefab&, const Value&) { throw FieldError("template fields cannot be set by value"); }
};
template <> struct Codec<Binding> {
  static const char* type() { return "binding {target, class, method, argument}"; }
  static void load(Binding& v, const Json& j, FieldLoad& ctx);
  static Value get(const Binding& v) { return v.method; }
  static void set(Binding&, const Value&) { throw FieldError("bindings cannot be set by value"); }
};
template <> struct Codec<ValueBinding> {
  static const char* type() { return "binding {target, class, method, argument}"; }
  static void load(ValueBinding& v, const Json& j, FieldLoad& ctx);
  static Value get(const ValueBinding& v) { return v.method; }
  static void set(ValueBinding&, const Value&) { throw FieldError("bindings cannot be set by value"); }
};

std::string componentTypeName(std::type_index t);
/// Finds a component of the type on the object, or nullptr.
using ComponentFinder = Component* (*)(Object&);

template <class T> struct Codec<Ref<T>> {
  static const char* type() { return std::is_same_v<T, Object> ? "object path" : "object path (component)"; }
  static void load(Ref<T>& v, const Json& j, FieldLoad& ctx) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (!j.is_string()) throw FieldError(std::string("expected ") + type());
    Ref<T>* target = &v;
    ctx.deferObject(j.get<std::string>(), [target](Object* o) {
      if (!o) {
        target->reset();
        return;
      }
      if constexpr (std::is_same_v<T, Object>) {
        target->reset(o);
      } else {
        T* c = o->getComponent<T>();
        if (!c)
          throw FieldError("object " + o->path() + " has no " + componentTypeName(typeid(T)) + " component");
        target->reset(c);
      }
    });
  }
  static Value get(const Ref<T>& v) { return ObjectValue{v.objectOrNull()}; }
  static void set(Ref<T>& v, const Value& x) {
    if (std::holds_alternative<std::monostate>(x)) {
      v.reset();
      return;
    }
    auto* ov = std::get_if<ObjectValue>(&x);
    if (!ov) throw FieldError("expected an object reference or none");
    if (!ov->object) {
      v.reset();
      return;
    }
    if constexpr (std::is_same_v<T, Object>) v.reset(ov->object);
    else {
      T* c = ov->object->getComponent<T>();
      if (!c) throw FieldError("object has no " + componentTypeName(typeid(T)) + " component");
      v.reset(c);
    }
  }
};

// ----- Class builder --------------------------------------------------------------------------

template <class T> constexpr std::uint32_t hooksOf() {
  std::uint32_t h = 0;
  if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) h |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) h |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) h |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onGui), void (Component::*)()>) h |= kHookGui;
  return h;
}

template <class T> struct ListTraits : std::false_type {};
template <class E> struct ListTraits<List<E>> : std::true_type {
  using Elem = E;
};

/// Collects one component class's description; a class fills it in its own
/// `static void describe(bg::ClassBuilder<T>&)` and its folder's register file names it with
/// `bg::registerClass<T>(reg, "Name")`. Field order is the order of the describe calls.
template <class T> class ClassBuilder {
public:
  ClassBuilder(Registry& reg, std::string name) : reg_(reg), info_(&own_) {
    own_.name = std::move(name);
    own_.type = typeid(T);
    own_.create = [] { return std::unique_ptr<Component>(new T()); };
    own_.hooks = hooksOf<T>();
  }
  ~ClassBuilder() {
    if (info_ == &own_) reg_.add(std::move(own_));
  }
  ClassBuilder(const ClassBuilder&) = delete;
  ClassBuilder& operator=(const ClassBuilder&) = delete;

  /// Adds what base class B describes of itself (`B::describe(ClassBuilder<B>&)`) at this point
  /// of the field order; the fields keep this class's name in their messages.
  template <class B> ClassBuilder& inherit() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "inherit names a base class");
    ClassBuilder<B> part(reg_, *info_);
    B::describe(part);
    return *this;
  }

  template <class F, class C> ClassBuilder& field(const std::string& name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the field must belong to the class or a base");
    FieldInfo f;
    f.name = name;
    std::string label = info_->name + "." + name;
    const char* cl = reg_.intern(label);
    if constexpr (ListTraits<F>::value) {
      using E = typename ListTraits<F>::Elem;
      f.type = std::string("list of ") + Codec<E>::type();
      f.load = [member, cl](Component& c, const Json& j, FieldLoad& ctx) {
        auto& list = static_cast<T&>(c).*member;
        if (!j.is_array()) throw FieldError(std::string("expected a list of ") + Codec<E>::type());
        list.items.clear();
        list.items.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
          try {
            Codec<E>::load(list.items[i], j[i], ctx);
          } catch (const FieldError& e) {
            throw FieldError(e.what(), "/" + std::to_string(i) + e.at());
          }
          labelElem(list.items[i], cl);
        }
      };
      f.get = [member](Component& c, int i) -> Value {
        auto& list = static_cast<T&>(c).*member;
        if (i < 0) return {};
        return Codec<E>::get(list.at(i));
      };
      f.set = [member, cl](Component& c, int i, const Value& x) {
        auto& list = static_cast<T&>(c).*member;
        if (i < 0) throw FieldError("a list field needs an index");
        Codec<E>::set(list.at(i), x);
        labelElem(list.at(i), cl);
      };
      f.size = [member](Component& c) { return static_cast<int>((static_cast<T&>(c).*member).size()); };
      f.label = [member, cl](Component& c) {
        auto& list = static_cast<T&>(c).*member;
        list.label = cl;
        for (auto& e : list.items) labelElem(e, cl);
      };
    } else {
      f.type = Codec<F>::type();
      f.load = [member, cl](Component& c, const Json& j, FieldLoad& ctx) {
        Codec<F>::load(static_cast<T&>(c).*member, j, ctx);
        labelElem(static_cast<T&>(c).*member, cl);
      };
      f.get = [member](Component& c, int) -> Value { return Codec<F>::get(static_cast<T&>(c).*member); };
      f.set = [member, cl](Component& c, int, const Value& x) {
        Codec<F>::set(static_cast<T&>(c).*member, x);
        labelElem(static_cast<T&>(c).*member, cl);
      };
      f.size = [](Component&) { return -1; };
      f.label = [member, cl](Component& c) { labelElem(static_cast<T&>(c).*member, cl); };
    }
    info_->fields.push_back(std::move(f));
    return *this;
  }

  template <class C> ClassBuilder& method(const std::string& name, void (C::*fn)()) {
    info_->methods[name] = {name, ArgKind::None, [fn](Component& c, const Value&) { (static_cast<C&>(static_cast<T&>(c)).*fn)(); }};
    return *this;
  }
  template <class C> ClassBuilder& method(const std::string& name, void (C::*fn)(int)) {
    info_->methods[name] = {name, ArgKind::Int,
                           [fn](Component& c, const Value& v) { (static_cast<C&>(static_cast<T&>(c)).*fn)(std::get<int>(v)); }};
    return *this;
  }
  template <class C> ClassBuilder& method(const std::string& name, void (C::*fn)(float)) {
    info_->methods[name] = {name, ArgKind::Float,
                           [fn](Component& c, const Value& v) { (static_cast<C&>(static_cast<T&>(c)).*fn)(std::get<float>(v)); }};
    return *this;
  }
  template <class C> ClassBuilder& method(const std::string& name, void (C::*fn)(bool)) {
    info_->methods[name] = {name, ArgKind::Bool,
                           [fn](Component& c, const Value& v) { (static_cast<C&>(static_cast<T&>(c)).*fn)(std::get<bool>(v)); }};
    return *this;
  }
  template <class C> ClassBuilder& method(const std::string& name, void (C::*fn)(std::string)) {
    info_->methods[name] = {name, ArgKind::String, [fn](Component& c, const Value& v) {
                             (static_cast<C&>(static_cast<T&>(c)).*fn)(std::get<std::string>(v));
                           }};
    return *this;
  }
  template <class C> ClassBuilder& method(const std::string& name, void (C::*fn)(const std::string&)) {
    info_->methods[name] = {name, ArgKind::String, [fn](Component& c, const Value& v) {
                             (static_cast<C&>(static_cast<T&>(c)).*fn)(std::get<std::string>(v));
                           }};
    return *this;
  }

  /// A check of the loaded fields together (see ClassInfo::check).
  ClassBuilder& check(FieldProblem (*fn)(const T&)) {
    info_->check = [fn](const Component& c) { return fn(static_cast<const T&>(c)); };
    return *this;
  }

  template <class F> ClassBuilder& staticField(const std::string& name, F* ptr) {
    StaticInfo s;
    s.name = name;
    s.type = Codec<F>::type();
    s.get = [ptr]() { return Codec<F>::get(*ptr); };
    s.set = [ptr](const Value& v) { Codec<F>::set(*ptr, v); };
    // Statics outlive every scene load, so they are labelled once here rather than by the loader.
    labelElem(*ptr, reg_.intern(info_->name + "." + name));
    info_->statics[name] = std::move(s);
    return *this;
  }

private:
  template <class> friend class ClassBuilder;
  /// A base class's part of a derived class's description, written straight into it.
  ClassBuilder(Registry& reg, ClassInfo& into) : reg_(reg), info_(&into) {}
  template <class E> static void labelElem(E& e, const char* l) {
    if constexpr (requires { e.setLabel(l); }) e.setLabel(l);
  }
  Registry& reg_;
  ClassInfo own_;
  ClassInfo* info_;
};

/// Registers component class T under its scene name with what `T::describe` says of it; a class
/// without fields, methods or statics needs no describe. A class that inherits a base's describe
/// must give its own (one that may start with `b.inherit<Base>()`), so no description is dropped.
template <class T> void registerClass(Registry& reg, std::string name) {
  ClassBuilder<T> b(reg, std::move(name));
  if constexpr (requires { T::describe(b); }) T::describe(b);
  else static_assert(!requires { &T::describe; }, "T inherits describe(): give T its own, starting with b.inherit<Base>()");
}

}  // namespace bg
