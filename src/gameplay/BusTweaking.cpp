/*
 * Switches bus models and hides mesh parts according to the scene name, which is read once in
 * start(). In the two gameplay scenes start() first switches all the listed buses off; update()
 * then forces entry 3 on and entry 0 off in whatever scene it runs. Entry 3 is read every frame,
 * so the list needs at least four entries.
 */
#include "gameplay/BusTweaking.hpp"

#include "platform/log.hpp"
#include "platform/registry.hpp"

void BusTweaking::hideParts() {
  for (auto& r : MeshRenderer) r->setVisible(false);
}

void BusTweaking::start() {
  scene = engine().activeSceneName();
  if (scene == "GamePlayScene01" || scene == "GamePlayScene") {
    bg::log("Level Name" + scene);
    hideParts();
    for (auto& b : buses) b->setActive(false);
  }
  if (scene == "GamePlayScene01") buses[3]->setActive(true);
}

void BusTweaking::update() {
  // Enforced every frame: whatever else switched the buses this frame, model 3 wins.
  buses[3]->setActive(true);
  buses[0]->setActive(false);
  if (scene == "GamePlayScene01") {
    buses[3]->setActive(true);
    hideParts();
  }
}

void BusTweaking::describe(bg::ClassBuilder<BusTweaking>& b) {
  b.field("MeshRenderer", &BusTweaking::MeshRenderer)
      .field("buses", &BusTweaking::buses);
}
