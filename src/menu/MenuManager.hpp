#pragma once
// The main menu controller: panels, garages, coins, level launch and the back key.
#include "platform/engine.hpp"

class MenuManager : public bg::Component {
public:
  /// The bus shown in a garage; it carries the chosen bus into the gameplay scene.
  static int _index;
  /// The level launched last.
  static int currentLevelIndex;
  static bg::Ref<MenuManager> instance;
};
