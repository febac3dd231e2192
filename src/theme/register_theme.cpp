#include "theme/register_theme.hpp"

#include "theme/FestiveCondition.hpp"
#include "theme/FestiveControllere.hpp"

void registerTheme(bg::Registry& reg) {
  using bg::ClassBuilder;
  ClassBuilder<FestiveCondition>(reg, "FestiveCondition")
      .field("NormalUi", &FestiveCondition::NormalUi)
      .field("FestiveUi", &FestiveCondition::FestiveUi)
      .field("Condition", &FestiveCondition::Condition)
      .method("changeCondition", &FestiveCondition::changeCondition)
      .method("AdCancel", &FestiveCondition::AdCancel)
      .method("BuyUI", &FestiveCondition::BuyUI)
      .method("SaveInFile", &FestiveCondition::SaveInFile);
  ClassBuilder<FestiveControllere>(reg, "FestiveControllere")
      .field("NormalUi", &FestiveControllere::NormalUi)
      .field("FestiveUi", &FestiveControllere::FestiveUi)
      .field("condition", &FestiveControllere::condition)
      .field("skyboxes", &FestiveControllere::skyboxes)
      .field("glowParent", &FestiveControllere::glowParent)
      .field("glowChild", &FestiveControllere::glowChild)
      .method("ChangeCondition", &FestiveControllere::ChangeCondition);
}
