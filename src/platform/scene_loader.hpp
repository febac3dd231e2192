#pragma once
// Builds scene objects from JSON scene files; a bad file is reported whole and never half-loaded.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.hpp"

namespace bg {

/// One fault of a scene file: where it is and what is wrong.
struct SceneProblem {
  /// The file it was found in (a template file for its own faults).
  std::string file;
  std::string pointer;  ///< JSON pointer into the file
  /// What is wrong, in words for whoever writes the scene.
  std::string message;
  /// "file: /pointer: message", as --check-scenes prints it.
  std::string str() const { return file + ": " + (pointer.empty() ? "/" : pointer) + ": " + message; }
};

/// Every problem found in one scene file.
class SceneLoadError : public std::runtime_error {
public:
  /// Its message lists every problem, one per line.
  explicit SceneLoadError(std::vector<SceneProblem> problems);
  /// The problems in the order found.
  const std::vector<SceneProblem>& problems() const { return problems_; }

private:
  std::vector<SceneProblem> problems_;
};

/// What one scene file may ask of the loader. A file over a limit is refused with a message naming
/// the limit before anything large is built, so a hostile file costs milliseconds, not gigabytes.
struct SceneLimits {
  /// Bytes one file may have.
  std::size_t maxFileBytes = 8u << 20;
  int maxNesting = 256;             ///< JSON arrays and objects inside each other
  int maxHierarchyDepth = 256;      ///< objects under objects, templates expanded
  int maxTemplateDepth = 32;        ///< templates used inside templates
  std::uint64_t maxObjects = 200000;    ///< objects built for one file, templates expanded
  /// Components built for one file, templates expanded.
  std::uint64_t maxComponents = 1000000;
};

/// Parses JSON text with a bound on nesting; errors (syntax, a number too large for a double, too
/// deep) name the JSON pointer where they happen. Throws SceneLoadError.
Json parseSceneJson(std::string_view text, const std::string& file, int maxNesting = SceneLimits{}.maxNesting);

/// Appends key to a JSON pointer, escaped ("~" as "~0", "/" as "~1").
void appendPointerKey(std::string& out, std::string_view key);

/// Reads and parses scene files on a background thread, so that their loads find them parsed (the
/// game reads its build list ahead while the splash shows). A later call replaces the one running.
void prefetchSceneFiles(std::vector<std::string> files);

/// Turns scene files and templates into objects; one loader per load.
class SceneLoader {
public:
  /// Loads against engine (its registry, and its live scene for instantiate) within limits.
  explicit SceneLoader(Engine& engine, SceneLimits limits = {}) : engine_(engine), limits_(limits) {}

  /// Reads and builds a scene file; throws SceneLoadError listing every problem.
  LoadedScene loadFile(const std::string& file);
  /// Builds from parsed JSON (file names the source in messages).
  LoadedScene loadJson(const Json& doc, const std::string& file);
  /// Builds a copy of a template for the running scene (relative and absolute references).
  std::shared_ptr<Object> instantiate(const Prefab& prefab,
                                      const std::map<std::string, std::shared_ptr<const Json>>& templates);

  /// A JSON pointer as a chain of the builder's stack frames: extending it costs nothing, and it
  /// becomes text only when a problem is reported.
  struct Ptr {
    /// The frame it extends (nullptr at the root).
    const Ptr* parent = nullptr;
    /// The key (Key frames).
    std::string_view key;
    /// The index (Index frames).
    std::size_t index = 0;
    /// Which kind of step this frame is.
    enum Kind { Root, Key, Index } kind = Root;
    /// The pointer one key further; it refers to this frame, so it lives no longer than this one.
    Ptr child(std::string_view k) const { return Ptr{this, k, 0, Key}; }
    /// The pointer one index further; it refers to this frame likewise.
    Ptr at(std::size_t i) const { return Ptr{this, {}, i, Index}; }
    /// The pointer as text ("/objects/3/name"), escaped as JSON pointers are.
    std::string str() const;
    /// Appends the pointer's text to out.
    void appendTo(std::string& out) const;
  };

private:
  friend class LoaderFieldContext;
  struct PendingRef {
    Object* from;
    std::string path;
    std::string pointer;
    std::function<void(Object*)> apply;
  };
  struct Extent {
    std::uint64_t objects = 0, components = 0;
    int depth = 0;  // object levels, this one included
  };
  /// Thrown inside the loader when a limit is crossed: the build stops at once.
  struct LimitReached {};

  std::shared_ptr<Object> buildObject(const Json& def, const Ptr& ptr, Object* parent,
                                      std::vector<std::string>& templateStack, int level);
  void addComponent(Object& o, const Json& def, const Ptr& ptr);
  void applySet(Object& o, const Json& s, const Ptr& ptr);
  void problem(const Ptr& ptr, const std::string& msg) { problems_.push_back({file_, ptr.str(), msg}); }
  void problem(const std::string& ptr, const std::string& msg) { problems_.push_back({file_, ptr, msg}); }
  [[noreturn]] void limit(const Ptr& ptr, const std::string& msg);
  Object* resolvePath(Object* from, const std::string& path, std::string& error);
  void resolveRefs();
  void loadTemplateFiles(const Json& doc);
  void loadSettings(const Json& doc);
  Extent measure(const Json& def, const Ptr& ptr, int level, std::vector<std::string>& stack);
  Extent measureTemplate(const std::string& name, const Ptr& ptr, int level, std::vector<std::string>& stack);
  void add(Extent& into, const Extent& e) const;
  void checkExtents(const Json& doc, std::vector<std::string>& toCheck);

  Engine& engine_;
  SceneLimits limits_;
  std::string file_;
  std::vector<SceneProblem> problems_;
  std::vector<PendingRef> refs_;
  std::vector<std::shared_ptr<Object>> roots_;
  std::map<std::string, std::shared_ptr<const Json>> templates_;
  std::map<std::string, std::string> templateOrigin_;  // template name -> file, for messages
  std::map<std::string, std::shared_ptr<class Material>> materials_;
  std::map<std::string, Extent> templateExtent_;
  std::set<std::string> reached_;  // templates that objects built so far expand
  std::uint64_t built_ = 0;
  bool live_ = false;  // instantiating into the running scene: absolute paths see live objects
};

}  // namespace bg
