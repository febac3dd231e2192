#pragma once
// One checkpoint of a route: the bus's checkpoint collider passing it pays 20 coins, advances the
// shared route counter, shows the running total and switches the checkpoint off.
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"

class NextCheckPoint : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<NextCheckPoint>& b);
  /// Checkpoints passed on the current route (shared by every route controller).
  static int checkPointNumber;
  bg::Ref<bg::Text> text;
  /// Running total of all checkpoints passed since the program started.
  static int no;
  bg::Prefab textprefab;

  static constexpr int kReward = 20;

  void onTriggerEnter(bg::Collider& other) override;
};
