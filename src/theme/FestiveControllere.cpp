/*
 * Switches a scene between two looks. At start the stored preference, or "Normal" when there is
 * none, goes to ChangeCondition, which also serves later callers by name. It keeps the text, swaps
 * the object sets and the skybox, then tints both glow materials.
 */
#include "theme/FestiveControllere.hpp"

#include "platform/errors.hpp"
#include "platform/prefs.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

namespace {

void tint(const bg::MaterialRef& material, const char* field, const bg::Color& c) {
  // The field name lets the message tell which of the two glow materials is unset.
  if (!material) throw bg::ReferenceError(std::string("FestiveControllere.") + field + " is not set");
  material->setColor("_TintColor", c);
}

}  // namespace

void FestiveControllere::start() {
  ChangeCondition(bg::prefs().hasKey(keys::ui) ? bg::prefs().getString(keys::ui) : "Normal");
}

void FestiveControllere::ChangeCondition(std::string cond) {
  condition = cond;
  const bool festive = cond == "Festive";
  auto& on = festive ? FestiveUi : NormalUi;
  auto& off = festive ? NormalUi : FestiveUi;
  for (auto& o : on) o->setActive(true);
  // Hiding comes after showing, so an object listed in both sets ends up inactive.
  for (auto& o : off) o->setActive(false);
  bg::renderSettings().skybox = skyboxes[festive ? 1 : 0];
  const bg::Color& glow = festive ? kFestiveGlow : kNormalGlow;
  tint(glowParent, "glowParent", glow);
  tint(glowChild, "glowChild", glow);
}

void FestiveControllere::describe(bg::ClassBuilder<FestiveControllere>& b) {
  b.field("NormalUi", &FestiveControllere::NormalUi)
      .field("FestiveUi", &FestiveControllere::FestiveUi)
      .field("condition", &FestiveControllere::condition)
      .field("skyboxes", &FestiveControllere::skyboxes)
      .field("glowParent", &FestiveControllere::glowParent)
      .field("glowChild", &FestiveControllere::glowChild)
      .method("ChangeCondition", &FestiveControllere::ChangeCondition);
}
