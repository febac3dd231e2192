/*
 * Exposes the inherited menu fields for the festive look, with its own static instance.
 */
#include "menu/MenuManagerFestive.hpp"

#include "platform/registry.hpp"

bg::Ref<MenuManagerFestive> MenuManagerFestive::instance;

void MenuManagerFestive::describe(bg::ClassBuilder<MenuManagerFestive>& b) {
  b.inherit<MenuController>().staticField("instance", &MenuManagerFestive::instance);
}
