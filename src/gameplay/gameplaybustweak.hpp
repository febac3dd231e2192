#pragma once
// Hides listed bus models and mesh parts in "GamePlayScene" when bus 3 is the selected bus.
#include "platform/engine.hpp"
#include "platform/render.hpp"

class gameplaybustweak : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<gameplaybustweak>& b);
  bg::List<bg::Ref<bg::MeshRenderer>> MeshRenderer;
  bg::List<bg::ObjRef> buses;

  void start() override;
};
