#pragma once
// Builds scene objects from JSON scene files; a bad file is reported whole and never half-loaded.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine.hpp"

namespace bg {

struct SceneProblem {
  std::string file;
  std::string pointer;  // JSON pointer into the file
  std::string message;
  std::string str() const { return file + ": " + (pointer.empty() ? "/" : pointer) + ": " + message; }
};

/// Every problem found in one scene file.
class SceneLoadError : public std::runtime_error {
public:
  explicit SceneLoadError(std::vector<SceneProblem> problems);
  const std::vector<SceneProblem>& problems() const { return problems_; }

private:
  std::vector<SceneProblem> problems_;
};

class SceneLoader {
public:
  explicit SceneLoader(Engine& engine) : engine_(engine) {}

  /// Reads and builds a scene file; throws SceneLoadError listing every problem.
  LoadedScene loadFile(const std::string& file);
  /// Builds from parsed JSON (file names the source in messages).
  LoadedScene loadJson(const Json& doc, const std::string& file);
  /// Builds a copy of a template for the running scene (relative and absolute references).
  std::shared_ptr<Object> instantiate(const Prefab& prefab,
                                      const std::map<std::string, std::shared_ptr<const Json>>& templates);

private:
  friend class LoaderFieldContext;
  struct PendingRef {
    Object* from;
    std::string path;
    std::string pointer;
    std::function<void(Object*)> apply;
  };

  std::shared_ptr<Object> buildObject(const Json& def, const std::string& ptr, Object* parent,
                                      std::vector<std::string>& templateStack);
  void addComponent(Object& o, const Json& def, const std::string& ptr);
  void problem(const std::string& ptr, const std::string& msg) { problems_.push_back({file_, ptr, msg}); }
  Object* resolvePath(Object* from, const std::string& path, std::string& error);
  void resolveRefs();
  void loadTemplateFiles(const Json& doc);
  void loadMaterials(const Json& doc);

  Engine& engine_;
  std::string file_;
  std::vector<SceneProblem> problems_;
  std::vector<PendingRef> refs_;
  std::vector<std::shared_ptr<Object>> roots_;
  std::map<std::string, std::shared_ptr<const Json>> templates_;
  std::map<std::string, std::string> templateOrigin_;
  std::map<std::string, std::shared_ptr<class Material>> materials_;  // template name -> file:pointer, for messages
  bool live_ = false;  // instantiating into the running scene: absolute paths see live objects
};

}  // namespace bg
