#pragma once
// The main menu controller of the festive look. It behaves as the normal one and shares its selection
// (`MenuManager::_index`, `MenuManager::currentLevelIndex`), so either look hands the same bus and level on.
#include "menu/MenuController.hpp"

class MenuManagerFestive : public MenuController {
public:
  static bg::Ref<MenuManagerFestive> instance;

protected:
  void becomeInstance() override { instance = this; }
};
