/*
 * Registers the two theme classes under the names that scene files refer to.
 */
#include "theme/register_theme.hpp"

#include "theme/FestiveCondition.hpp"
#include "theme/FestiveControllere.hpp"

void registerTheme(bg::Registry& reg) {
  bg::registerClass<FestiveCondition>(reg, "FestiveCondition");
  bg::registerClass<FestiveControllere>(reg, "FestiveControllere");
}
