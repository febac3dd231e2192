#pragma once
// The main menu controller of the festive look. It behaves as the normal one and shares its selection
// (`MenuManager::_index`, `MenuManager::currentLevelIndex`), so either look hands the same bus and level on.
#include "menu/MenuController.hpp"

class MenuManagerFestive : public MenuController {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<MenuManagerFestive>& b);
  static bg::Ref<MenuManagerFestive> instance;

protected:
  void becomeInstance() override { instance = this; }
};
