#include "platform/scene_loader.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/render.hpp"

namespace bg {

namespace {

std::string joinProblems(const std::vector<SceneProblem>& ps) {
  std::string s;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (i) s += "\n";
    s += ps[i].str();
  }
  return s;
}

std::string escapePointer(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

const char* const kObjectKeys[] = {"name", "tag", "active", "position", "rotation", "scale", "template",
                                   "components", "children", "set", "comment"};
const char* const kComponentKeys[] = {"class", "enabled", "fields", "comment"};
const char* const kDocKeys[] = {"name", "settings", "templates", "templateFiles", "objects", "comment"};

template <std::size_t N> bool allowed(const std::string& k, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* a) { return k == a; });
}

bool readVec3(const Json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!j[i].is_number()) return false;
    out[static_cast<int>(i)] = j[i].get<float>();
  }
  return true;
}

}  // namespace

SceneLoadError::SceneLoadError(std::vector<SceneProblem> problems)
    : std::runtime_error(joinProblems(problems)), problems_(std::move(problems)) {}

class LoaderFieldContext : public FieldLoad {
public:
  LoaderFieldContext(SceneLoader& l, Object* from, std::string ptr) : l_(l), from_(from), ptr_(std::move(ptr)) {}
  void deferObject(const std::string& path, std::function<void(Object*)> apply) override {
    l_.refs_.push_back({from_, path, ptr_, std::move(apply)});
  }
  std::shared_ptr<Material> material(const std::string& name) override {
    auto it = l_.materials_.find(name);
    if (it != l_.materials_.end()) return it->second;
    return l_.live_ ? l_.engine_.material(name) : nullptr;
  }
  std::shared_ptr<const Json> templateDef(const std::string& name) override {
    auto it = l_.templates_.find(name);
    return it == l_.templates_.end() ? nullptr : it->second;
  }

private:
  SceneLoader& l_;
  Object* from_;
  std::string ptr_;
};

LoadedScene SceneLoader::loadFile(const std::string& file) {
  file_ = file;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneLoadError({{file, "", "cannot open the scene file"}});
  std::stringstream ss;
  ss << in.rdbuf();
  Json doc;
  try {
    doc = Json::parse(ss.str());
  } catch (const Json::parse_error& e) {
    throw SceneLoadError({{file, "", std::string("not valid JSON: ") + e.what()}});
  }
  return loadJson(doc, file);
}

void SceneLoader::loadTemplateFiles(const Json& doc) {
  auto addTemplates = [&](const Json& t, const std::string& origin, const std::string& ptr) {
    if (!t.is_object()) {
      problems_.push_back({origin, ptr, "expected an object of templates by name"});
      return;
    }
    for (auto it = t.begin(); it != t.end(); ++it) {
      if (templates_.count(it.key())) {
        problems_.push_back({origin, ptr + "/" + escapePointer(it.key()),
                             "duplicate template " + it.key() + " (also in " + templateOrigin_[it.key()] + ")"});
        continue;
      }
      templates_[it.key()] = std::make_shared<const Json>(it.value());
      templateOrigin_[it.key()] = origin;
    }
  };
  if (doc.contains("templateFiles")) {
    const Json& tf = doc["templateFiles"];
    if (!tf.is_array()) {
      problem("/templateFiles", "expected a list of file names");
    } else {
      const auto base = std::filesystem::path(file_).parent_path();
      for (std::size_t i = 0; i < tf.size(); ++i) {
        const std::string ptr = "/templateFiles/" + std::to_string(i);
        if (!tf[i].is_string()) {
          problem(ptr, "expected a file name");
          continue;
        }
        const std::string name = tf[i].get<std::string>();
        if (name.find("..") != std::string::npos || (!name.empty() && name[0] == '/')) {
          problem(ptr, "template files must lie in the scenes folder");
          continue;
        }
        const std::string path = (base / name).string();
        std::ifstream in(path, std::ios::binary);
        if (!in) {
          problem(ptr, "cannot open template file " + path);
          continue;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        Json t;
        try {
          t = Json::parse(ss.str());
        } catch (const Json::parse_error& e) {
          problems_.push_back({path, "", std::string("not valid JSON: ") + e.what()});
          continue;
        }
        if (!t.is_object() || !t.contains("templates")) {
          problems_.push_back({path, "", "expected {\"templates\": {...}}"});
          continue;
        }
        addTemplates(t["templates"], path, "/templates");
      }
    }
  }
  if (doc.contains("templates")) addTemplates(doc["templates"], file_, "/templates");
}

void SceneLoader::loadMaterials(const Json& doc) {
  if (!doc.contains("settings") || !doc["settings"].is_object()) return;
  const Json& s = doc["settings"];
  if (s.contains("materials")) {
    const Json& ms = s["materials"];
    if (!ms.is_object()) {
      problem("/settings/materials", "expected an object of materials by name");
      return;
    }
    for (auto it = ms.begin(); it != ms.end(); ++it) {
      const std::string ptr = "/settings/materials/" + escapePointer(it.key());
      auto m = std::make_shared<Material>();
      m->name = it.key();
      const Json& d = it.value();
      if (!d.is_object()) {
        problem(ptr, "expected a material {\"color\": [r, g, b, a], ...}");
        continue;
      }
      for (auto p = d.begin(); p != d.end(); ++p) {
        if (p.key() == "unlit") {
          if (p.value().is_boolean()) m->unlit = p.value().get<bool>();
          else problem(ptr + "/unlit", "expected true or false");
          continue;
        }
        if (p.key() == "texture") {
          const auto& names = textureNames();
          if (p.value().is_string() && std::find(names.begin(), names.end(), p.value().get<std::string>()) != names.end())
            m->texture = p.value().get<std::string>();
          else problem(ptr + "/texture", "expected the name of a generated texture");
          continue;
        }
        if (p.key() == "tile") {
          const Json& t = p.value();
          if (t.is_array() && t.size() == 2 && t[0].is_number() && t[1].is_number() && t[0].get<float>() >= 0 &&
              t[1].get<float>() >= 0) {
            m->tileU = t[0].get<float>();
            m->tileV = t[1].get<float>();
          } else {
            problem(ptr + "/tile", "expected [u, v] metres per repeat (0 or more)");
          }
          continue;
        }
        const Json& c = p.value();
        bool ok = c.is_array() && (c.size() == 3 || c.size() == 4);
        for (std::size_t i = 0; ok && i < c.size(); ++i) ok = c[i].is_number();
        if (!ok) {
          problem(ptr + "/" + escapePointer(p.key()), "expected a colour [r, g, b] or [r, g, b, a]");
          continue;
        }
        Color col(c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c.size() == 4 ? c[3].get<float>() : 1.0f);
        if (p.key() == "color") m->color = col;
        else m->setColor(p.key(), col);
      }
      materials_[it.key()] = m;
    }
  }
  if (s.contains("sky") && !(s["sky"].is_string() && materials_.count(s["sky"].get<std::string>())))
    problem("/settings/sky", "expected the name of a material in settings.materials");
}

LoadedScene SceneLoader::loadJson(const Json& doc, const std::string& file) {
  file_ = file;
  LoadedScene scene;
  if (!doc.is_object()) throw SceneLoadError({{file, "", "expected a scene object"}});
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!allowed(it.key(), kDocKeys)) problem("/" + escapePointer(it.key()), "unknown key " + it.key());
  if (doc.contains("name")) {
    if (doc["name"].is_string()) scene.name = doc["name"].get<std::string>();
    else problem("/name", "expected a text");
  }
  if (doc.contains("settings")) {
    if (doc["settings"].is_object()) scene.sceneData = std::make_shared<const Json>(doc["settings"]);
    else problem("/settings", "expected an object");
  }
  loadTemplateFiles(doc);
  loadMaterials(doc);
  if (!doc.contains("objects") || !doc["objects"].is_array()) {
    problem("/objects", "expected a list of objects");
  } else {
    const Json& objs = doc["objects"];
    for (std::size_t i = 0; i < objs.size(); ++i) {
      std::vector<std::string> stack;
      if (auto o = buildObject(objs[i], "/objects/" + std::to_string(i), nullptr, stack)) roots_.push_back(o);
    }
  }
  // Template definitions are checked even when no object uses them.
  for (const auto& [name, def] : templates_) {
    (void)def;
    std::vector<std::string> stack{name};
    std::vector<SceneProblem> before = problems_;
    const std::size_t refsBefore = refs_.size();
    auto o = buildObject(*templates_[name], "/templates/" + escapePointer(name), nullptr, stack);
    // References inside a template resolve where it is copied; only relative ones are checked here.
    std::vector<PendingRef> keep;
    for (std::size_t k = refsBefore; k < refs_.size(); ++k)
      if (!refs_[k].path.empty() && refs_[k].path[0] == '.') keep.push_back(std::move(refs_[k]));
    refs_.resize(refsBefore);
    for (auto& r : keep) {
      std::string err;
      if (!r.path.empty() && !resolvePath(r.from, r.path, err)) problem(r.pointer, err);
    }
  }
  resolveRefs();
  if (!problems_.empty()) throw SceneLoadError(problems_);
  scene.roots = std::move(roots_);
  scene.templates = templates_;
  scene.materials = materials_;
  return scene;
}

std::shared_ptr<Object> SceneLoader::instantiate(const Prefab& prefab,
                                                 const std::map<std::string, std::shared_ptr<const Json>>& templates) {
  file_ = "template " + prefab.name;
  live_ = true;
  templates_ = templates;
  std::vector<std::string> stack{prefab.name};
  auto o = buildObject(*prefab.def, "", nullptr, stack);
  resolveRefs();
  if (!problems_.empty() || !o) throw SceneLoadError(problems_);
  return o;
}

std::shared_ptr<Object> SceneLoader::buildObject(const Json& def, const std::string& ptr, Object* parent,
                                                 std::vector<std::string>& stack) {
  if (!def.is_object()) {
    problem(ptr, "expected an object");
    return nullptr;
  }
  for (auto it = def.begin(); it != def.end(); ++it)
    if (!allowed(it.key(), kObjectKeys)) problem(ptr + "/" + escapePointer(it.key()), "unknown key " + it.key());

  std::shared_ptr<Object> o;
  if (def.contains("template")) {
    const Json& t = def["template"];
    if (!t.is_string()) {
      problem(ptr + "/template", "expected a template name");
    } else {
      const std::string tn = t.get<std::string>();
      auto it = templates_.find(tn);
      if (it == templates_.end()) {
        problem(ptr + "/template", "unknown template " + tn);
      } else if (std::find(stack.begin(), stack.end(), tn) != stack.end()) {
        std::string chain;
        for (const auto& s : stack) chain += s + " -> ";
        problem(ptr + "/template", "cycle in templates: " + chain + tn);
      } else {
        stack.push_back(tn);
        o = buildObject(*it->second, ptr + "/template", parent, stack);
        stack.pop_back();
      }
    }
  }
  if (!o) {
    std::string name;
    if (def.contains("name") && def["name"].is_string()) name = def["name"].get<std::string>();
    else if (!def.contains("template")) problem(ptr + "/name", "expected the object's name");
    o = std::make_shared<Object>(engine_, name);
    if (parent) o->setParentInternal(parent);
  }
  if (def.contains("name")) {
    if (def["name"].is_string()) o->name = def["name"].get<std::string>();
    else problem(ptr + "/name", "expected a text");
  }
  if (def.contains("tag")) {
    if (def["tag"].is_string()) o->tag = def["tag"].get<std::string>();
    else problem(ptr + "/tag", "expected a text");
  }
  if (def.contains("active")) {
    if (def["active"].is_boolean()) o->setActive(def["active"].get<bool>());
    else problem(ptr + "/active", "expected true or false");
  }
  Vec3 v;
  if (def.contains("position")) {
    if (readVec3(def["position"], v)) o->localPosition = v;
    else problem(ptr + "/position", "expected an array of 3 numbers");
  }
  if (def.contains("rotation")) {
    if (readVec3(def["rotation"], v)) o->localRotation = eulerToQuat(v);
    else problem(ptr + "/rotation", "expected an array of 3 numbers (Euler angles in degrees)");
  }
  if (def.contains("scale")) {
    if (readVec3(def["scale"], v)) o->localScale = v;
    else problem(ptr + "/scale", "expected an array of 3 numbers");
  }
  if (def.contains("components")) {
    const Json& cs = def["components"];
    if (!cs.is_array()) problem(ptr + "/components", "expected a list of components");
    else
      for (std::size_t i = 0; i < cs.size(); ++i) addComponent(*o, cs[i], ptr + "/components/" + std::to_string(i));
  }
  if (def.contains("children")) {
    const Json& ch = def["children"];
    if (!ch.is_array()) {
      problem(ptr + "/children", "expected a list of objects");
    } else {
      for (std::size_t i = 0; i < ch.size(); ++i) {
        auto c = buildObject(ch[i], ptr + "/children/" + std::to_string(i), o.get(), stack);
        if (c) {
          c->setParentInternal(o.get());
          o->childrenInternal().push_back(c);
        }
      }
    }
  }
  if (def.contains("set")) {
    // Per-copy values for a template's components: {"Class.field": value}.
    const Json& s = def["set"];
    if (!s.is_object()) {
      problem(ptr + "/set", "expected an object of \"Class.field\": value");
    } else {
      for (auto it = s.begin(); it != s.end(); ++it) {
        const std::string fp = ptr + "/set/" + escapePointer(it.key());
        const auto dot = it.key().find('.');
        if (dot == std::string::npos) {
          problem(fp, "expected a key of the form Class.field");
          continue;
        }
        const std::string cls = it.key().substr(0, dot), fname = it.key().substr(dot + 1);
        Component* target = nullptr;
        for (auto& c : o->componentsInternal())
          if (c->className() == cls) target = c.get();
        if (!target) {
          problem(fp, "object has no " + cls + " component");
          continue;
        }
        const FieldInfo* f = target->classInfo()->field(fname);
        if (!f) {
          problem(fp, "unknown field " + fname + " of class " + cls);
          continue;
        }
        LoaderFieldContext ctx(*this, o.get(), fp);
        try {
          f->load(*target, it.value(), ctx);
        } catch (const FieldError& e) {
          problem(fp, e.what());
        }
      }
    }
  }
  // Paths need unique names among siblings; report duplicates where a reference walks through them.
  return o;
}

void SceneLoader::addComponent(Object& o, const Json& def, const std::string& ptr) {
  if (!def.is_object()) {
    problem(ptr, "expected a component object");
    return;
  }
  for (auto it = def.begin(); it != def.end(); ++it)
    if (!allowed(it.key(), kComponentKeys)) problem(ptr + "/" + escapePointer(it.key()), "unknown key " + it.key());
  if (!def.contains("class") || !def["class"].is_string()) {
    problem(ptr + "/class", "expected the component's class name");
    return;
  }
  const std::string cls = def["class"].get<std::string>();
  const ClassInfo* info = engine_.reg().find(cls);
  if (!info) {
    problem(ptr + "/class", "unknown class " + cls);
    return;
  }
  auto c = engine_.reg().create(*info);
  Component* raw = c.get();
  raw->attachInternal(&o, info, info->hooks);
  for (const auto& f : info->fields) f.label(*raw);
  if (def.contains("enabled")) {
    if (def["enabled"].is_boolean()) raw->setEnabled(def["enabled"].get<bool>());
    else problem(ptr + "/enabled", "expected true or false");
  }
  if (def.contains("fields")) {
    const Json& fs = def["fields"];
    if (!fs.is_object()) {
      problem(ptr + "/fields", "expected an object of field values");
    } else {
      for (auto it = fs.begin(); it != fs.end(); ++it) {
        const std::string fp = ptr + "/fields/" + escapePointer(it.key());
        const FieldInfo* f = info->field(it.key());
        if (!f) {
          problem(fp, "unknown field " + it.key() + " of class " + cls);
          continue;
        }
        LoaderFieldContext ctx(*this, &o, fp);
        try {
          f->load(*raw, it.value(), ctx);
        } catch (const FieldError& e) {
          std::string msg = e.what();
          std::string sub;
          while (!msg.empty() && msg[0] == '/') {  // nested list entries report their index first
            const auto colon = msg.find(": ");
            if (colon == std::string::npos) break;
            sub += msg.substr(0, colon);
            msg = msg.substr(colon + 2);
          }
          problem(fp + sub, msg);
        }
      }
    }
  }
  o.componentsInternal().push_back(std::move(c));
}

Object* SceneLoader::resolvePath(Object* from, const std::string& path, std::string& error) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  const bool absolute = !path.empty() && path[0] == '/';
  if (!absolute && path.rfind(".", 0) != 0) {
    error = "expected a path starting with / or ./ (got \"" + path + "\")";
    return nullptr;
  }
  if (absolute) i = 1;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  auto pick = [&](const std::vector<std::shared_ptr<Object>>& list, const std::string& name,
                  const std::string& where) -> Object* {
    Object* found = nullptr;
    for (const auto& c : list)
      if (c->name == name) {
        if (found) {
          error = "duplicate name " + name + " " + where + ": the path " + path + " is ambiguous";
          return nullptr;
        }
        found = c.get();
      }
    if (!found && error.empty()) error = "dangling reference: no object at " + path;
    return found;
  };
  Object* cur = nullptr;
  std::size_t k = 0;
  if (absolute) {
    if (parts.empty() || parts[0].empty()) {
      error = "empty path";
      return nullptr;
    }
    std::vector<std::shared_ptr<Object>> top = roots_;
    if (live_) {
      top.insert(top.end(), engine_.roots().begin(), engine_.roots().end());
      top.insert(top.end(), engine_.persistentRoots().begin(), engine_.persistentRoots().end());
    }
    cur = pick(top, parts[0], "among the scene roots");
    k = 1;
  } else {
    cur = from;
  }
  for (; cur && k < parts.size(); ++k) {
    const std::string& p = parts[k];
    if (p == "." || p.empty()) continue;
    if (p == "..") {
      cur = cur->parent();
      if (!cur) error = "dangling reference: " + path + " goes above the scene roots";
      continue;
    }
    cur = pick(cur->children(), p, "under " + cur->path());
  }
  return cur;
}

void SceneLoader::resolveRefs() {
  for (auto& r : refs_) {
    std::string err;
    Object* o = resolvePath(r.from, r.path, err);
    if (!o) {
      problem(r.pointer, err.empty() ? "dangling reference " + r.path : err);
      continue;
    }
    try {
      r.apply(o);
    } catch (const FieldError& e) {
      problem(r.pointer, e.what());
    }
  }
  refs_.clear();
}

}  // namespace bg
