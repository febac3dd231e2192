/*
 * Turns a scene's JSON text into a tree of objects with components, or throws one error that lists
 * the problems found. A load reads the text, takes the parsed document from a small cache shared
 * with a read-ahead thread, collects templates and then materials, measures the expanded size,
 * builds the objects and at last connects references between them. That order matters: the build
 * looks up templates and materials, and a reference may name an object built after the one that
 * holds it. Problems gather in one list while the work goes on, but a passed size limit ends the
 * load at once. Copying a template into a running scene takes the same measure, build and resolve
 * steps, with the engine's own objects and materials as a fallback.
 */
#include "platform/scene_loader.hpp"

#include <charconv>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <sstream>

#include "platform/file_text.hpp"
#include "platform/render.hpp"

namespace bg {

namespace {

// One problem per line with no newline after the last; SceneLoadError uses the result as its
// what() text.
std::string joinProblems(const std::vector<SceneProblem>& ps) {
  std::string s;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (i) s += "\n";
    s += ps[i].str();
  }
  return s;
}

// "generated_by" names the script a generated scene comes from (edit that, not the file).
const char* const kDocKeys[] = {"name", "generated_by", "settings", "templates", "templateFiles", "objects", "comment"};
const char* const kSettingsKeys[] = {"materials", "sky", "ambient", "fog", "comment"};
// Fog takes no "comment" key, unlike the scene, its settings, objects and components: one there is
// reported as unknown.
const char* const kFogKeys[] = {"color", "density"};

// N is deduced from the array, so a key added to a list needs no count changed elsewhere.
template <std::size_t N> bool allowed(const std::string& k, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* a) { return k == a; });
}

std::string sizeText(std::uint64_t n) { return std::to_string(n); }

// The members of one object definition, found in a single walk over it: a town has thousands of
// objects, and a lookup per possible key (each a string search of the member tree) added up to a
// fifth of the build.
struct ObjectMembers {
  // The pointers lead into the definition and last only as long as it does. nullptr means the key
  // is absent; a key whose value is JSON null still gets a pointer, so the build reports it as a
  // wrong type.
  const Json* name = nullptr;
  const Json* tag = nullptr;
  const Json* active = nullptr;
  const Json* position = nullptr;
  const Json* rotation = nullptr;
  const Json* scale = nullptr;
  const Json* templateName = nullptr;
  const Json* components = nullptr;
  const Json* children = nullptr;
  const Json* set = nullptr;
  /// Sorts the members of def (an object); unknown(key) is called for each key of no meaning.
  template <class Unknown> ObjectMembers(const Json& def, Unknown&& unknown) {
    // get_ref throws on anything but an object, so callers test is_object() before they construct
    // this.
    for (const auto& [key, value] : def.get_ref<const Json::object_t&>()) {
      const std::string_view k = key;
      const Json** slot = k == "name"         ? &name
                          : k == "tag"        ? &tag
                          : k == "active"     ? &active
                          : k == "position"   ? &position
                          : k == "rotation"   ? &rotation
                          : k == "scale"      ? &scale
                          : k == "template"   ? &templateName
                          : k == "components" ? &components
                          : k == "children"   ? &children
                          : k == "set"        ? &set
                                              : nullptr;
      if (slot) *slot = &value;
      else if (k != "comment") unknown(key);
    }
  }
};

// Turns each read outcome other than success into the message a problem shows; error is left as it
// was when the read succeeds.
bool readFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error) {
  switch (readFileText(path, text, maxBytes)) {
    case FileRead::Read: return true;
    case FileRead::Folder: error = "is a folder, not a scene file"; return false;
    case FileRead::TooLarge: error = "the file is larger than the limit of " + sizeText(maxBytes) + " bytes"; return false;
    case FileRead::Unreadable: error = "cannot read the scene file"; return false;
    case FileRead::Missing:
    case FileRead::NotRegular:
    case FileRead::Unopenable: break;
  }
  error = "cannot open the scene file";
  return false;
}

}  // namespace

// Gives the place as a JSON pointer: the root is the empty text, and the fourth object's children
// are "/objects/3/children".
std::string SceneLoader::Ptr::str() const {
  // Built for every object reference a scene holds (it is kept for messages about the reference),
  // so it walks the frames root first by recursion instead of collecting them.
  std::string out;
  out.reserve(96);  // deep enough for the town's pointers without regrowing on the way
  appendTo(out);
  return out;
}

// Each frame asks its parent to write first and then adds its own part. The frames are linked by
// plain pointers, so every parent must still exist when this runs; that is why callers keep them
// as named locals.
void SceneLoader::Ptr::appendTo(std::string& out) const {
  if (kind == Root) return;
  if (parent) parent->appendTo(out);
  out += '/';
  if (kind == Index) {
    // Even a 64-bit index takes at most 20 characters, so to_chars cannot run out of room and its
    // error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    out.append(digits, end);
  }
  else if (key.find_first_of("~/") == std::string_view::npos) out += key;
  else appendPointerKey(out, key);
}

// The base class is initialised before the member, so the text is joined while the list is still
// whole; only then is the list moved.
SceneLoadError::SceneLoadError(std::vector<SceneProblem> problems)
    : std::runtime_error(joinProblems(problems)), problems_(std::move(problems)) {}

// What a field's load function sees of the loader. One is made for each field value and used only
// during that load, since it refers to the caller's pointer frame rather than copying it.
class LoaderFieldContext : public FieldLoad {
public:
  LoaderFieldContext(SceneLoader& l, Object* from, const SceneLoader::Ptr& ptr) : l_(l), from_(from), ptr_(ptr) {}
  void deferObject(const std::string& path, std::function<void(Object*)> apply) override {
    // The pointer is written out as text now, because the frames it is made of are locals of the
    // build and are gone when resolveRefs reports on this entry.
    l_.refs_.push_back({from_, path, ptr_.str(), std::move(apply)});
  }
  std::shared_ptr<Material> material(const std::string& name) override {
    // The scene's own materials come first; the running scene's are asked only when a template is
    // copied into it. While a scene file loads, a name missing from its settings gives nullptr.
    auto it = l_.materials_.find(name);
    if (it != l_.materials_.end()) return it->second;
    return l_.live_ ? l_.engine_.material(name) : nullptr;
  }
  std::shared_ptr<const Json> templateDef(const std::string& name) override {
    // Hands out a share of the definition, so the holder can keep it after the loader is gone.
    auto it = l_.templates_.find(name);
    return it == l_.templates_.end() ? nullptr : it->second;
  }

private:
  SceneLoader& l_;
  Object* from_;
  const SceneLoader::Ptr& ptr_;
};

// Never returns: the exception unwinds the whole build and is caught in loadJson or instantiate,
// which then throw the recorded problems.
void SceneLoader::limit(const Ptr& ptr, const std::string& msg) {
  problem(ptr, msg);
  throw LimitReached{};
}

namespace {

// The same scenes load again and again (every level loads its scene afresh, the menu comes back
// after each): a file whose text is unchanged since one of the last loads is not parsed again.
// Never destroyed: freeing a few big documents node by node at exit is tens of milliseconds spent
// on memory the process is about to give back anyway.
class ParsedScenes {
public:
  using Doc = std::shared_ptr<const Json>;
  // A function-local static is initialised once even if the read-ahead thread and a load make the
  // first call together.
  static ParsedScenes& get() {
    static ParsedScenes& p = *new ParsedScenes;
    return p;
  }

  // The document of the text, parsed here unless an earlier or running parse of the same text has it.
  std::shared_future<Doc> parsed(const std::string& file, std::string text, int maxNesting) {
    // The entry and this call share the text, so the parse below can go on reading it if another
    // thread drops the entry meanwhile.
    auto kept = std::make_shared<const std::string>(std::move(text));
    std::promise<Doc> promise;
    const std::shared_future<Doc> doc = promise.get_future().share();
    std::uint64_t serial = 0;
    {
      // The lock covers the lookup and the new entry, not the parse. A second caller with the same
      // text finds the entry at once and waits on its future instead of parsing again.
      std::lock_guard lock(mutex_);
      for (auto it = recent_.begin(); it != recent_.end(); ++it)
        if (it->file == file && it->maxNesting == maxNesting && *it->text == *kept) {
          // A hit moves to the back, so the entry dropped from the front is the one used longest
          // ago.
          Entry e = std::move(*it);
          recent_.erase(it);
          recent_.push_back(std::move(e));
          return recent_.back().doc;
        }
      // Entries of this file with another text or nesting limit are out of date. Whoever already
      // holds their future still gets its result.
      std::erase_if(recent_, [&](const Entry& e) { return e.file == file; });
      // The serial marks this very entry. By the time a parse fails the list may have been
      // reordered, or hold a newer entry of the same file that must stay.
      serial = ++serials_;
      recent_.push_back({file, kept, maxNesting, doc, serial});
      // With eight entries kept, adding a ninth drops the front one.
      if (recent_.size() > kKept) recent_.erase(recent_.begin());
    }
    try {
      promise.set_value(std::make_shared<const Json>(parseSceneJson(*kept, file, maxNesting)));
    } catch (...) {
      // A text that does not parse is not kept: its next load reports it afresh.
      promise.set_exception(std::current_exception());
      // Callers already waiting on this future receive the same exception; removing the entry only
      // affects later loads.
      std::lock_guard lock(mutex_);
      std::erase_if(recent_, [&](const Entry& e) { return e.serial == serial; });
    }
    // Ready when the parse ran in this call. For a caller that found another's entry, get() may
    // wait, and it rethrows a failed parse.
    return doc;
  }

private:
  // One text and its parse, finished or still running.
  struct Entry {
    std::string file;
    std::shared_ptr<const std::string> text;
    // Part of what a hit must match, since the limit decides whether a text parses at all.
    int maxNesting;
    std::shared_future<Doc> doc;
    std::uint64_t serial;
  };
  // The game's whole build list fits, so a scene read ahead at start-up is still there when loaded.
  static constexpr std::size_t kKept = 8;
  // Guards recent_ and serials_; it is not held during a parse.
  std::mutex mutex_;
  std::vector<Entry> recent_;  // the most recent last
  std::uint64_t serials_ = 0;
};

// Reads ahead; at exit it is asked to stop after the file in hand and joined.
std::jthread g_prefetch;

}  // namespace

// Reads the file on every load, even when its document is kept, because the cache recognises a
// file by comparing its text. If the read-ahead is parsing that same text, the load waits for it.
LoadedScene SceneLoader::loadFile(const std::string& file) {
  file_ = file;
  std::string text, error;
  if (!readFile(file, limits_.maxFileBytes, text, error)) throw SceneLoadError({{file, "", error}});
  // The local share keeps the document alive through loadJson even if other loads push it out of
  // the cache.
  const std::shared_ptr<const Json> doc = ParsedScenes::get().parsed(file, std::move(text), limits_.maxNesting).get();
  return loadJson(*doc, file);
}

// Assigning a new jthread asks the previous one to stop and joins it, so a second call returns
// only after the earlier run has finished its file in hand.
void prefetchSceneFiles(std::vector<std::string> files) {
  g_prefetch = std::jthread([files = std::move(files)](std::stop_token stop) {
    // The nesting limit is part of a cache hit, so the read-ahead serves only loads that use the
    // same limit as these defaults.
    const SceneLimits limits;
    for (const auto& file : files) {
      if (stop.stop_requested()) return;
      std::string text, error;
      // A file that cannot be read or parsed is reported by its load, as without the read-ahead.
      if (!readFile(file, limits.maxFileBytes, text, error)) continue;
      try {
        // get() rethrows a failed parse here, inside the try, so that one bad file does not end
        // the thread's work on the rest.
        ParsedScenes::get().parsed(file, std::move(text), limits.maxNesting).get();
      } catch (const std::exception&) {
      }
    }
  });
}

// Fills templates_ from the listed files first and then from the scene itself. The first
// definition of a name stays and a later one is a problem, so a clash with a file is reported at
// the scene's own template. file_ must be set already, as file names are taken relative to its
// folder. Members of a template file other than "templates" are not looked at.
void SceneLoader::loadTemplateFiles(const Json& doc) {
  // Problems are stored with origin, so they name the file that holds the template rather than the
  // scene that lists it.
  auto addTemplates = [&](const Json& t, const std::string& origin, const char* key) {
    if (!t.is_object()) {
      problems_.push_back({origin, std::string("/") + key, "expected an object of templates by name"});
      return;
    }
    for (auto it = t.begin(); it != t.end(); ++it) {
      if (templates_.count(it.key())) {
        std::string ptr = std::string("/") + key + "/";
        appendPointerKey(ptr, it.key());
        problems_.push_back({origin, ptr, "duplicate template " + it.key() + " (also in " + templateOrigin_[it.key()] + ")"});
        continue;
      }
      // A copy of its own, because a template file's document is dropped after its turn in the
      // loop, while the definitions go on into the LoadedScene.
      templates_[it.key()] = std::make_shared<const Json>(it.value());
      templateOrigin_[it.key()] = origin;
    }
  };
  if (auto tf = doc.find("templateFiles"); tf != doc.end()) {
    if (!tf->is_array()) {
      problem("/templateFiles", "expected a list of file names");
    } else {
      const auto base = std::filesystem::path(file_).parent_path();
      for (std::size_t i = 0; i < tf->size(); ++i) {
        const std::string ptr = "/templateFiles/" + std::to_string(i);
        const Json& entry = (*tf)[i];
        if (!entry.is_string()) {
          problem(ptr, "expected a file name");
          continue;
        }
        const std::string name = entry.get<std::string>();
        // Joining a path with an absolute name would discard the base folder. ".." is refused
        // anywhere in the name, so "a..b.json" is turned down as well as "../a.json".
        if (name.empty() || name.find("..") != std::string::npos || name[0] == '/') {
          problem(ptr, "template files must lie in the scenes folder");
          continue;
        }
        const std::string path = (base / name).string();
        std::string text, error;
        if (!readFile(path, limits_.maxFileBytes, text, error)) {
          problem(ptr, "template file " + path + ": " + error);
          continue;
        }
        Json t;
        try {
          // Template files are parsed afresh on each load, not through ParsedScenes. A failed
          // parse adds its problems to the list and the next file is still read.
          t = parseSceneJson(text, path, limits_.maxNesting);
        } catch (const SceneLoadError& e) {
          problems_.insert(problems_.end(), e.problems().begin(), e.problems().end());
          continue;
        }
        if (!t.is_object() || !t.contains("templates")) {
          problems_.push_back({path, "", "expected {\"templates\": {...}}"});
          continue;
        }
        addTemplates(t["templates"], path, "templates");
      }
    }
  }
  if (auto t = doc.find("templates"); t != doc.end()) addTemplates(*t, file_, "templates");
}

// Creates the materials, but only checks sky, ambient and fog: their values travel on in the
// settings copy that loadJson puts into sceneData. It must run before the build, where material
// fields look names up in materials_.
void SceneLoader::loadSettings(const Json& doc) {
  auto sit = doc.find("settings");
  if (sit == doc.end()) return;
  const Json& s = *sit;
  if (!s.is_object()) {
    problem("/settings", "expected an object");
    return;
  }
  // Child frames point back at their parent, so root has to be a variable that lives as long as
  // settings does.
  const Ptr root, settings = root.child("settings");
  for (auto it = s.begin(); it != s.end(); ++it)
    if (!allowed(it.key(), kSettingsKeys)) problem(settings.child(it.key()), "unknown key " + it.key());
  // Checks the value and drops the colour. e.at() is added to the pointer so that the report can
  // name a spot inside the value.
  auto colourAt = [&](const Json& j, const Ptr& p) {
    try {
      parse::colour(j);
    } catch (const ValueError& e) {
      problem(p.str() + e.at(), e.what());
    }
  };
  if (auto ms = s.find("materials"); ms != s.end()) {
    const Ptr mp = settings.child("materials");
    if (!ms->is_object()) {
      problem(mp, "expected an object of materials by name");
    } else {
      for (auto it = ms->begin(); it != ms->end(); ++it) {
        const Ptr ptr = mp.child(it.key());
        auto m = std::make_shared<Material>();
        m->name = it.key();
        const Json& d = it.value();
        // Such an entry is not stored, so a sky that names it is reported as well.
        if (!d.is_object()) {
          problem(ptr, "expected a material {\"color\": [r, g, b, a], ...}");
          continue;
        }
        // Every key other than "unlit", "texture" and "tile" is read as a colour: "color" sets the
        // main one, and the rest become named properties under their own key.
        for (auto p = d.begin(); p != d.end(); ++p) {
          if (p.key() == "unlit") {
            if (p.value().is_boolean()) m->unlit = p.value().get<bool>();
            else problem(ptr.child(p.key()), "expected true or false");
            continue;
          }
          if (p.key() == "texture") {
            const auto& names = textureNames();
            if (p.value().is_string() && std::find(names.begin(), names.end(), p.value().get<std::string>()) != names.end())
              m->texture = p.value().get<std::string>();
            else problem(ptr.child(p.key()), "expected the name of a generated texture");
            continue;
          }
          if (p.key() == "tile") {
            const Json& t = p.value();
            try {
              if (!t.is_array() || t.size() != 2) throw ValueError("not a pair");
              // Both numbers are parsed before either is stored, so [2, -1] leaves the tiling at
              // 0, 0 rather than half set. The catch shows one fixed message, whichever check
              // failed.
              const float u = static_cast<float>(parse::number(t[0], 0.0, kMaxCoordinate));
              const float v = static_cast<float>(parse::number(t[1], 0.0, kMaxCoordinate));
              m->tileU = u;
              m->tileV = v;
            } catch (const ValueError&) {
              problem(ptr.child(p.key()), "expected [u, v] metres per repeat (0 or more)");
            }
            continue;
          }
          Color col;
          try {
            col = parse::colour(p.value());
          } catch (const ValueError& e) {
            problem(ptr.child(p.key()).str() + e.at(), e.what());
            continue;
          }
          if (p.key() == "color") m->color = col;
          else m->setColor(p.key(), col);
        }
        // Stored even when some of its properties were wrong, so that uses of its name do not add
        // follow-up problems.
        materials_[it.key()] = m;
      }
    }
  }
  if (auto sky = s.find("sky"); sky != s.end() && !(sky->is_string() && materials_.count(sky->get<std::string>())))
    problem(settings.child("sky"), "expected the name of a material in settings.materials");
  if (auto a = s.find("ambient"); a != s.end()) colourAt(*a, settings.child("ambient"));
  if (auto f = s.find("fog"); f != s.end()) {
    const Ptr fp = settings.child("fog");
    if (!f->is_object()) {
      problem(fp, "expected {\"color\": [r, g, b], \"density\": number}");
    } else {
      for (auto it = f->begin(); it != f->end(); ++it)
        if (!allowed(it.key(), kFogKeys)) problem(fp.child(it.key()), "unknown key " + it.key());
      if (auto c = f->find("color"); c != f->end()) colourAt(*c, fp.child("color"));
      if (auto d = f->find("density"); d != f->end()) {
        try {
          // Only the range 0 to 1 is checked here; the number itself is dropped.
          parse::number(*d, 0.0, 1.0);
        } catch (const ValueError& e) {
          problem(fp.child("density"), e.what());
        }
      }
    }
  }
}

// Sums the counts only. Depth does not add up between siblings, so measure takes a maximum for it.
void SceneLoader::add(Extent& into, const Extent& e) const {
  into.objects += e.objects;
  into.components += e.components;
}

// Measures a template once and remembers the result. If each of ten templates holds two children
// of the next, the first expands to 1023 objects, yet only ten definitions are walked. The name
// must exist in templates_, which measure checks before calling.
SceneLoader::Extent SceneLoader::measureTemplate(const std::string& name, const Ptr& ptr, int level,
                                                 std::vector<std::string>& stack) {
  if (auto it = templateExtent_.find(name); it != templateExtent_.end()) return it->second;
  // Marks the template as used by something, so checkExtents does not list it for a build on its
  // own.
  reached_.insert(name);
  // The stack holds the templates being expanded, outermost first. With a limit of 3, a template
  // entered here while three are open stops the load.
  if (static_cast<int>(stack.size()) >= limits_.maxTemplateDepth)
    limit(ptr, "templates nest deeper than " + std::to_string(limits_.maxTemplateDepth) + " levels (" +
                   stack.front() + " -> ... -> " + name + ")");
  stack.push_back(name);
  const Extent e = measure(*templates_.at(name), ptr, level, stack);
  stack.pop_back();
  templateExtent_[name] = e;
  return e;
}

// Returns the objects, components and levels that a definition stands for once templates are
// expanded. A template's root counts as the object itself, not as one more. For a template of {2,
// 3, 2}, a copy that adds one component and one bare child comes to 3 objects, 4 components and
// still 2 levels, as the child lies beside the template's own.
SceneLoader::Extent SceneLoader::measure(const Json& def, const Ptr& ptr, int level, std::vector<std::string>& stack) {
  Extent e;
  if (!def.is_object()) return e;  // the build reports it
  // Tested on the way down, so an over-deep definition stops the recursion itself; roots are level
  // 1.
  if (level > limits_.maxHierarchyDepth)
    limit(ptr, "objects nest deeper than " + std::to_string(limits_.maxHierarchyDepth) + " levels (templates expanded)");
  const ObjectMembers m(def, [](const std::string&) {});  // the build reports unknown keys
  if (const Json* t = m.templateName; t && t->is_string()) {
    const std::string& name = t->get_ref<const std::string&>();
    // Unknown names and cycles are skipped because the build reports them. Without the stack test
    // a cycle would end as a depth limit instead of a message showing its chain.
    if (templates_.count(name) && std::find(stack.begin(), stack.end(), name) == stack.end())
      e = measureTemplate(name, ptr.child("template"), level, stack);
  }
  // No objects means that no template was expanded, so the definition counts as one object of its
  // own, one level deep.
  if (e.objects == 0) e = {1, 0, 1};
  if (const Json* cs = m.components; cs && cs->is_array()) e.components += cs->size();
  if (const Json* ch = m.children; ch && ch->is_array()) {
    const Ptr cp = ptr.child("children");
    for (std::size_t i = 0; i < ch->size(); ++i) {
      const Ptr at = cp.at(i);
      const Extent c = measure((*ch)[i], at, level + 1, stack);
      add(e, c);
      e.depth = std::max(e.depth, c.depth + 1);
      // Tested after each child, so counting stops at the first one that passes the limit.
      if (e.objects > limits_.maxObjects)
        limit(at, "more than " + sizeText(limits_.maxObjects) + " objects in one scene (templates expanded)");
      if (e.components > limits_.maxComponents)
        limit(at, "more than " + sizeText(limits_.maxComponents) + " components in one scene (templates expanded)");
    }
  }
  // A remembered template extent was measured at some other level, so its depth is tested again
  // from here. With a limit of 10, a copy at level 8 may be 3 levels deep (8 + 3 - 1 = 10) but not
  // 4.
  if (level + e.depth - 1 > limits_.maxHierarchyDepth)
    limit(ptr, "objects nest deeper than " + std::to_string(limits_.maxHierarchyDepth) + " levels (templates expanded)");
  return e;
}

// Runs before anything is built, so a small file that expands to a huge scene is refused before
// its objects exist. toCheck receives the templates that loadJson builds once just to find their
// problems.
void SceneLoader::checkExtents(const Json& doc, std::vector<std::string>& toCheck) {
  Extent total;
  // measure limits a single root; this limits the running total over all roots and the separately
  // checked templates.
  auto count = [&](const Extent& e, const Ptr& at) {
    add(total, e);
    if (total.objects > limits_.maxObjects)
      limit(at, "more than " + sizeText(limits_.maxObjects) + " objects in one scene (templates expanded)");
    if (total.components > limits_.maxComponents)
      limit(at, "more than " + sizeText(limits_.maxComponents) + " components in one scene (templates expanded)");
  };
  const Ptr root;
  if (auto objs = doc.find("objects"); objs != doc.end() && objs->is_array()) {
    const Ptr op = root.child("objects");
    for (std::size_t i = 0; i < objs->size(); ++i) {
      std::vector<std::string> stack;
      const Ptr at = op.at(i);
      count(measure((*objs)[i], at, 1, stack), at);
    }
  }
  // A template that no object expands is built once on its own, so that its own problems show too;
  // one that the scene (or another such template) expands was checked where it was built.
  const Ptr tp = root.child("templates");
  for (const auto& [name, def] : templates_) {
    if (reached_.count(name)) continue;
    // Templates are walked in name order and measuring one marks those it expands. If "a" expands
    // "b", only "a" is listed; if "b" expands "a", both are.
    reached_.insert(name);
    // The stack starts with the template's own name, so one that expands itself is seen as a
    // cycle.
    std::vector<std::string> stack{name};
    const Ptr at = tp.child(name);
    const Extent e = measure(*def, at, 1, stack);
    templateExtent_[name] = e;
    count(e, at);
    toCheck.push_back(name);
  }
}

// A document that is not an object fails at once; other problems are collected and thrown together
// at the end. Nothing here resets the loader's members, so each load needs a fresh loader: a
// second one would find the first one's templates and call them duplicates.
LoadedScene SceneLoader::loadJson(const Json& doc, const std::string& file) {
  file_ = file;
  LoadedScene scene;
  if (!doc.is_object()) throw SceneLoadError({{file, "", "expected a scene object"}});
  const Ptr root;
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!allowed(it.key(), kDocKeys)) problem(root.child(it.key()), "unknown key " + it.key());
  if (auto n = doc.find("name"); n != doc.end()) {
    if (n->is_string()) scene.name = n->get<std::string>();
    else problem("/name", "expected a text");
  }
  if (auto g = doc.find("generated_by"); g != doc.end() && !g->is_string()) problem("/generated_by", "expected a text");
  // A copy, since the document belongs to the caller and the scene may outlive it. Settings of a
  // wrong type are reported by loadSettings.
  if (auto s = doc.find("settings"); s != doc.end() && s->is_object()) scene.sceneData = std::make_shared<const Json>(*s);
  try {
    loadTemplateFiles(doc);
    loadSettings(doc);
    std::vector<std::string> toCheck;
    checkExtents(doc, toCheck);
    auto objs = doc.find("objects");
    if (objs == doc.end() || !objs->is_array()) {
      problem("/objects", "expected a list of objects");
    } else {
      const Ptr op = root.child("objects");
      for (std::size_t i = 0; i < objs->size(); ++i) {
        std::vector<std::string> stack;
        // A null result means the entry was not an object, which is already recorded. Roots must
        // be in roots_ before resolveRefs, because absolute paths start there.
        if (auto o = buildObject((*objs)[i], op.at(i), nullptr, stack, 1)) roots_.push_back(o);
      }
    }
    const Ptr tp = root.child("templates");
    for (const auto& name : toCheck) {
      std::vector<std::string> stack{name};
      // References queued by the trial build lie from this index on, which lets them be told apart
      // from the scene's own and taken off again.
      const std::size_t refsBefore = refs_.size();
      auto o = buildObject(*templates_[name], tp.child(name), nullptr, stack, 1);
      // References inside a template resolve where it is copied; only relative ones are checked here.
      std::vector<PendingRef> keep;
      for (std::size_t k = refsBefore; k < refs_.size(); ++k)
        if (!refs_[k].path.empty() && refs_[k].path[0] == '.') keep.push_back(std::move(refs_[k]));
      // These entries hold plain pointers into the trial object, which is destroyed at the end of
      // this turn, so none may be left for resolveRefs.
      refs_.resize(refsBefore);
      for (auto& r : keep) {
        std::string err;
        // Only looks the target up; the reference's apply is not called on the trial copy.
        if (!r.path.empty() && !resolvePath(r.from, r.path, err)) problem(r.pointer, err);
      }
    }
    resolveRefs();
  } catch (const LimitReached&) {
    // The problem is recorded; whatever was built goes with the loader.
  }
  if (!problems_.empty()) throw SceneLoadError(problems_);
  scene.roots = std::move(roots_);
  scene.templates = templates_;
  scene.materials = materials_;
  return scene;
}

// Builds one copy of a template for the running scene. There is no scene file here, so problems
// name "template" and the prefab's name in place of one.
std::shared_ptr<Object> SceneLoader::instantiate(const Prefab& prefab,
                                                 const std::map<std::string, std::shared_ptr<const Json>>& templates) {
  file_ = "template " + prefab.name;
  // Set before the build, as it opens the engine's materials to field loading and the engine's
  // roots to absolute paths.
  live_ = true;
  templates_ = templates;
  std::shared_ptr<Object> o;
  try {
    const Ptr root;
    std::vector<std::string> stack{prefab.name};
    // The extent is not used; the call is made for the limits it enforces before the build.
    measure(*prefab.def, root, 1, stack);
    stack = {prefab.name};
    // The copy is not put in roots_, so an absolute path is looked up among the engine's roots,
    // and relative paths reach the copy's own parts.
    o = buildObject(*prefab.def, root, nullptr, stack, 1);
    resolveRefs();
  } catch (const LimitReached&) {
  }
  if (!problems_.empty() || !o) throw SceneLoadError(problems_);
  return o;
}

// Builds the template's object first, if one is named, and then lays this definition over it:
// name, tag, active state and transform replace the template's, components and children are added
// after its own, and "set" comes last. Returns nullptr only when the definition is not an object.
std::shared_ptr<Object> SceneLoader::buildObject(const Json& def, const Ptr& ptr, Object* parent,
                                                 std::vector<std::string>& stack, int level) {
  if (!def.is_object()) {
    problem(ptr, "expected an object");
    return nullptr;
  }
  // The extents were measured before the build; this guards the build itself should they disagree.
  if (++built_ > limits_.maxObjects || level > limits_.maxHierarchyDepth)
    limit(ptr, "the scene is larger than the loader's limits");
  const ObjectMembers m(def, [&](const std::string& key) { problem(ptr.child(key), "unknown key " + key); });

  std::shared_ptr<Object> o;
  if (const Json* t = m.templateName) {
    const Ptr tptr = ptr.child("template");
    if (!t->is_string()) {
      problem(tptr, "expected a template name");
    } else {
      const std::string& tn = t->get_ref<const std::string&>();
      auto it = templates_.find(tn);
      if (it == templates_.end()) {
        problem(tptr, "unknown template " + tn);
      } else if (std::find(stack.begin(), stack.end(), tn) != stack.end()) {
        // For a template "a" that uses "b", which uses "a" again, the message ends in "a -> b ->
        // a".
        std::string chain;
        for (const auto& s : stack) chain += s + " -> ";
        problem(tptr, "cycle in templates: " + chain + tn);
      } else {
        stack.push_back(tn);
        --built_;  // the template's root is this same object
        // The template's root takes this object's place, so it gets the same parent and level. Its
        // problems are reported under this use, as in "/objects/0/template/components/1".
        o = buildObject(*it->second, tptr, parent, stack, level);
        stack.pop_back();
      }
    }
  }
  const Json* name = m.name;
  const bool named = name && name->is_string();
  // Also reached when the template was unknown, cyclic or malformed: a bare object stands in so
  // that the rest of this definition is still checked in the same load.
  if (!o) {
    if (!named && !m.templateName) problem(ptr.child("name"), "expected the object's name");
    o = std::make_shared<Object>(engine_, named ? name->get_ref<const std::string&>() : std::string());
    if (parent) o->setParentInternal(parent);
  } else if (named) {
    o->name = name->get_ref<const std::string&>();
  }
  if (name && !named) problem(ptr.child("name"), "expected a text");
  if (const Json* tag = m.tag) {
    if (tag->is_string()) o->tag = tag->get_ref<const std::string&>();
    else problem(ptr.child("tag"), "expected a text");
  }
  if (const Json* a = m.active) {
    if (a->is_boolean()) o->setActive(a->get<bool>());
    else problem(ptr.child("active"), "expected true or false");
  }
  // An absent key leaves the value alone, so a copy keeps its template's position, rotation or
  // scale unless it gives its own.
  auto vector = [&](const Json* j, const char* key, auto apply) {
    if (!j) return;
    try {
      apply(*j);
    } catch (const ValueError& e) {
      problem(ptr.child(key).str() + e.at(), std::string(e.what()) + (std::string_view(key) == "rotation" ? " (Euler angles in degrees)" : ""));
    }
  };
  vector(m.position, "position", [&](const Json& j) { o->localPosition = parse::vec3(j); });
  vector(m.rotation, "rotation", [&](const Json& j) { o->localRotation = parse::rotation(j); });
  vector(m.scale, "scale", [&](const Json& j) { o->localScale = parse::vec3(j); });
  if (const Json* cs = m.components) {
    const Ptr cp = ptr.child("components");
    if (!cs->is_array()) problem(cp, "expected a list of components");
    else
      for (std::size_t i = 0; i < cs->size(); ++i) addComponent(*o, (*cs)[i], cp.at(i));
  }
  if (const Json* ch = m.children) {
    const Ptr cp = ptr.child("children");
    if (!ch->is_array()) {
      problem(cp, "expected a list of objects");
    } else {
      for (std::size_t i = 0; i < ch->size(); ++i) {
        // The stack is passed on unchanged, so a template that contains itself through a child is
        // caught too.
        auto c = buildObject((*ch)[i], cp.at(i), o.get(), stack, level + 1);
        if (c) {
          c->setParentInternal(o.get());
          o->childrenInternal().push_back(c);
        }
      }
    }
  }
  // Comes after the components, so it can reach both the template's and those listed in this
  // definition.
  if (m.set) applySet(*o, *m.set, ptr.child("set"));
  // Paths need unique names among siblings; report duplicates where a reference walks through them.
  return o;
}

void SceneLoader::applySet(Object& o, const Json& s, const Ptr& ptr) {
  // Per-copy values for a template's components: {"Class.field": value}.
  if (!s.is_object()) {
    problem(ptr, "expected an object of \"Class.field\": value");
    return;
  }
  for (auto it = s.begin(); it != s.end(); ++it) {
    const Ptr fp = ptr.child(it.key());
    // The first dot splits the key: "Door.speed" means field "speed" of the component "Door".
    const auto dot = it.key().find('.');
    if (dot == std::string::npos) {
      problem(fp, "expected a key of the form Class.field");
      continue;
    }
    const std::string cls = it.key().substr(0, dot), fname = it.key().substr(dot + 1);
    Component* target = nullptr;
    // The loop runs to the end, so among several components of one class the last gets the value.
    for (auto& c : o.componentsInternal())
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
    // Relative paths in the value start at this object. A reference set here is queued after the
    // template's own for that field, and resolveRefs works in queue order, so the copy's is
    // applied last.
    LoaderFieldContext ctx(*this, &o, fp);
    try {
      f->load(*target, it.value(), ctx);
    } catch (const ValueError& e) {
      // ValueError comes first because it also tells where inside the value the fault lies; other
      // exceptions are reported at the field as a whole.
      problem(fp.str() + e.at(), e.what());
    } catch (const std::exception& e) {
      problem(fp, e.what());
    }
  }
}

// Creates the component, attaches it, loads its fields, runs the class's check and then hands it
// to the object. Without a known class nothing is added; a bad field is only reported and the rest
// are still loaded.
void SceneLoader::addComponent(Object& o, const Json& def, const Ptr& ptr) {
  if (!def.is_object()) {
    problem(ptr, "expected a component object");
    return;
  }
  const Json *ci = nullptr, *en = nullptr, *fs = nullptr;
  for (const auto& [key, value] : def.get_ref<const Json::object_t&>()) {
    const std::string_view k = key;
    if (k == "class") ci = &value;
    else if (k == "enabled") en = &value;
    else if (k == "fields") fs = &value;
    else if (k != "comment") problem(ptr.child(key), "unknown key " + key);
  }
  if (!ci || !ci->is_string()) {
    problem(ptr.child("class"), "expected the component's class name");
    return;
  }
  const std::string& cls = ci->get_ref<const std::string&>();
  const ClassInfo* info = engine_.reg().find(cls);
  if (!info) {
    problem(ptr.child("class"), "unknown class " + cls);
    return;
  }
  auto c = engine_.reg().create(*info);
  Component* raw = c.get();
  raw->attachInternal(&o, info, info->hooks);
  for (const auto& f : info->fields) f.label(*raw);
  if (en) {
    if (en->is_boolean()) raw->setEnabled(en->get<bool>());
    else problem(ptr.child("enabled"), "expected true or false");
  }
  if (fs) {
    const Ptr fsp = ptr.child("fields");
    if (!fs->is_object()) {
      problem(fsp, "expected an object of field values");
    } else {
      for (const auto& [key, value] : fs->get_ref<const Json::object_t&>()) {
        const Ptr fp = fsp.child(key);
        const FieldInfo* f = info->field(key);
        if (!f) {
          problem(fp, "unknown field " + key + " of class " + cls);
          continue;
        }
        LoaderFieldContext ctx(*this, &o, fp);
        try {
          f->load(*raw, value, ctx);
        } catch (const ValueError& e) {
          problem(fp.str() + e.at(), e.what());
        } catch (const std::exception& e) {
          problem(fp, e.what());
        }
      }
    }
  }
  // Runs once the listed fields are loaded, but before queued object references are connected and
  // before any "set" is applied, so a check must not expect those.
  if (info->check) {
    const FieldProblem bad = info->check(*raw);
    if (!bad.empty()) problem(ptr.child("fields").child(bad.field), bad.message);
  }
  // Added even when some fields failed, so a later "set" on this class does not also complain of a
  // missing component.
  o.componentsInternal().push_back(std::move(c));
}

// Finds the object a path names: "/Bus/Door" starts from the scene roots, "./Door" and "../Stop"
// from the object holding the reference. On failure it returns nullptr and puts the reason in
// error.
Object* SceneLoader::resolvePath(Object* from, const std::string& path, std::string& error) {
  const bool absolute = !path.empty() && path[0] == '/';
  if (!absolute && path.rfind(".", 0) != 0) {
    error = "expected a path starting with / or ./ (got \"" + path + "\")";
    return nullptr;
  }
  const std::vector<std::string> parts = splitPath(path, absolute ? 1 : 0);
  // Looks through the whole list instead of stopping at the first match, since two siblings of one
  // name make the path ambiguous and that is an error.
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
    // error is filled only if still empty, so an earlier reason is not overwritten.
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
      // In the running scene all these roots form one list, so a name found both among the scene's
      // roots and the persistent ones counts as ambiguous.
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
    // The "." that opens "./Door" stays on the same object, and so does an empty part, as in
    // "/Bus//Door".
    if (p == "." || p.empty()) continue;
    if (p == "..") {
      // A root has no parent, so cur becomes null here and the loop ends with the error set.
      cur = cur->parent();
      if (!cur) error = "dangling reference: " + path + " goes above the scene roots";
      continue;
    }
    cur = pick(cur->children(), p, "under " + cur->path());
  }
  return cur;
}

// Connects the queued references once all objects of the load exist, so a field may name an object
// that comes later in the file. One that fails is reported and the rest are still tried.
void SceneLoader::resolveRefs() {
  for (auto& r : refs_) {
    std::string err;
    Object* o = resolvePath(r.from, r.path, err);
    if (!o) {
      problem(r.pointer, err.empty() ? "dangling reference " + r.path : err);
      continue;
    }
    // The object was found, but the field may still refuse it; a FieldError is reported at the
    // place where the reference was written.
    try {
      r.apply(o);
    } catch (const FieldError& e) {
      problem(r.pointer, e.what());
    }
  }
  // The entries hold plain object pointers and callbacks, which are of no use once applied.
  refs_.clear();
}

}  // namespace bg
