#pragma once
// The main menu controller of the normal look: panels, garages, coins, level launch and the back key.
#include "menu/MenuController.hpp"
#include "state/cross_scene.hpp"

class MenuManager : public MenuController {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<MenuManager>& b);
  /// The bus shown in a garage; it carries the chosen bus into the gameplay scene.
  static inline int& _index = MenuChoice::_index;
  /// The level launched last.
  static inline int& currentLevelIndex = MenuChoice::currentLevelIndex;
  static bg::Ref<MenuManager> instance;

protected:
  void becomeInstance() override { instance = this; }
};
