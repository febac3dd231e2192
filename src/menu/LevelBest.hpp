#pragma once
// The best a player did on a level, shown on its level button: the fastest time and the most
// stars, once the level was completed (empty before).
#include "platform/engine.hpp"
#include "platform/ui.hpp"

class LevelBest : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<LevelBest>& b);
  int level = 0;  // level index 0-19
  bg::Ref<bg::Text> label;

  void onEnable() override { show(); }
  void start() override { show(); }

  /// "0:45  2 of 3 stars", or "" for a level never completed.
  static std::string textFor(int level);

private:
  void show();
};
