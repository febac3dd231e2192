/*
 * Applies one of two looks by switching two lists of scene objects on and off. A look stored in
 * the preferences is applied at start, and buying the festive one stores it before applying it.
 * Start, purchase and cancel all go through changeCondition(), which also records the text it was
 * given.
 */
#include "theme/FestiveCondition.hpp"

#include "platform/atomic_file.hpp"
#include "platform/data_dir.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

void FestiveCondition::start() {
  const std::string stored = bg::prefs().getString(keys::ui);
  // Without a stored look the scene's own arrangement stands.
  if (bg::prefs().hasKey(keys::ui)) changeCondition(stored);
  bg::log("Value of Condition " + stored);
}

// The match is exact: any other text, "festive" in lower case for example, switches no object and
// leaves the arrangement as it was.
void FestiveCondition::changeCondition(std::string cond) {
  Condition = cond;
  // The hiding loop runs last in both branches, so an object that stands in both lists ends up
  // switched off.
  if (cond == "Normal") {
    for (auto& o : NormalUi) o->setActive(true);
    for (auto& o : FestiveUi) o->setActive(false);
  } else if (cond == "Festive") {
    for (auto& o : FestiveUi) o->setActive(true);
    for (auto& o : NormalUi) o->setActive(false);
  }
}

void FestiveCondition::AdCancel() { changeCondition("Normal"); }

void FestiveCondition::BuyUI() {
  bg::savePrefs([] { bg::prefs().setString(keys::ui, "Festive"); });
  changeCondition("Festive");
}

void FestiveCondition::SaveInFile() {
  bg::writeSaveFile(bg::persistentDataPath() + "/save.dat", {{"Level", "Completed"}, {"Repo", "Finished"}});
}

void FestiveCondition::describe(bg::ClassBuilder<FestiveCondition>& b) {
  b.field("NormalUi", &FestiveCondition::NormalUi)
      .field("FestiveUi", &FestiveCondition::FestiveUi)
      .field("Condition", &FestiveCondition::Condition)
      .method("changeCondition", &FestiveCondition::changeCondition)
      .method("AdCancel", &FestiveCondition::AdCancel)
      .method("BuyUI", &FestiveCondition::BuyUI)
      .method("SaveInFile", &FestiveCondition::SaveInFile);
}
