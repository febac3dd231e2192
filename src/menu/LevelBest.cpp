/*
 * Turns a level's saved best time and stars into one line of text and puts it on the level
 * button's label whenever the button is enabled or started.
 */
#include "menu/LevelBest.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/prefs.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

std::string LevelBest::textFor(int level) {
  bg::PreferenceStore& p = bg::prefs();
  const int stars = p.getInt(keys::bestStars(level));
  if (stars <= 0 || !p.hasKey(keys::bestTime(level))) return "";
  // Whole seconds, rounded down: 125.9 with two stars reads "2:05  2 stars". Negative times count
  // as 0.
  const long total = static_cast<long>(std::floor(std::max(0.0f, p.getFloat(keys::bestTime(level)))));
  const long s = total % 60;
  return std::to_string(total / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s) + "  " + std::to_string(stars) +
         (stars == 1 ? " star" : " stars");
}

void LevelBest::show() {
  if (bg::Text* t = label.get()) t->text = textFor(level);
}

void LevelBest::describe(bg::ClassBuilder<LevelBest>& b) {
  b.field("level", &LevelBest::level).field("label", &LevelBest::label);
}
