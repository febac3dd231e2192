#pragma once
// The route controller: shows the checkpoint at the shared route counter, one at a time, in order.
#include "platform/engine.hpp"
#include "platform/registry.hpp"

class CheckPoints : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<CheckPoints>& b);
  /// Cleared by every route start; kept for scenes that inspect it.
  static bool pass;
  /// The route in driving order; the scene places them switched off.
  bg::List<bg::ObjRef> checkPoints;

  void start() override;
  void update() override;

private:
  friend void registerMechanics(bg::Registry& reg);
  int currentCheckPoint = 0;
};
