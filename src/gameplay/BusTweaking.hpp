#pragma once
// Keeps bus model 3 in place of bus 0 and hides listed mesh parts in the gameplay scenes.
#include <string>

#include "platform/engine.hpp"
#include "platform/render.hpp"

class BusTweaking : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<BusTweaking>& b);
  /// Parts to hide; their objects stay switched on.
  bg::List<bg::Ref<bg::MeshRenderer>> MeshRenderer;
  /// Bus models; entries 0 and 3 are used by number.
  bg::List<bg::ObjRef> buses;
  /// Name of the scene that was active when this component started.
  std::string scene;

  void start() override;
  void update() override;

private:
  void hideParts();
};
