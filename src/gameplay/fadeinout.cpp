/*
 * Drives the fade image and passes named calls on to GameManager. Most of the relays forward to
 * one fixed method, while Lvl11Start and Lvl12Start choose by the current level index. All the
 * relays go through GameManager::gm, which must be set before any of them is called.
 */
#include "gameplay/fadeinout.hpp"

#include "gameplay/GameManager.hpp"
#include "platform/registry.hpp"
#include "state/cross_scene.hpp"

void fadeinout::start() { instance = this; }

// Fades count game time, so they halt with the game while paused.
void fadeinout::fade_in() {
  // The alpha is set first so that the fade begins from a known value, whatever an earlier fade
  // left behind. This one takes 2 seconds, twice as long as Fade_out.
  ImageFade->setAlpha(0.0f);
  ImageFade->crossFadeAlpha(1.0f, 2.0f, false);
}

void fadeinout::Fade_out() {
  ImageFade->setAlpha(1.0f);
  ImageFade->crossFadeAlpha(0.0f, 1.0f, false);
}

void fadeinout::object_close() { Image_object->setActive(false); }
void fadeinout::object_open() { Image_object->setActive(true); }

void fadeinout::GameStart() { GameManager::gm->After_Anim(); }
// Unlike its neighbours, this relay's target has a different name, Lvl6Camoff.
void fadeinout::Lvl6Start() { GameManager::gm->Lvl6Camoff(); }
void fadeinout::Lvl7Start() { GameManager::gm->Lvl7Start(); }
void fadeinout::Lvl8Start() { GameManager::gm->Lvl8Start(); }
void fadeinout::Lvl9Start() { GameManager::gm->Lvl9Start(); }
void fadeinout::Lvl10Start() { GameManager::gm->Lvl10Start(); }

void fadeinout::Lvl11Start() {
  // The passenger intros share the ambulance scene's first hand-over, so both run in one call.
  GameManager& gm = *GameManager::gm;
  // Runs for every level that gets here, before the level is looked at. Level 17 gets
  // AmbulanceLvl1 and then Passangerlvl3; level 10 gets AmbulanceLvl1 alone.
  gm.AmbulanceLvl1();
  switch (MenuChoice::currentLevelIndex) {
    case 15:
      gm.Passangerlvl1();
      break;
    case 16:
      gm.Passangerlvl2();
      break;
    case 17:
      gm.Passangerlvl3();
      break;
    case 18:
      gm.Passangerlvl4();
      break;
    case 19:
      gm.Passangerlvl5();
      break;
    default:
      break;
  }
}

void fadeinout::Lvl12Start() {
  GameManager& gm = *GameManager::gm;
  // The method number is the level index minus 9, so level 11 runs AmbulanceLvl2 and level 14 runs
  // AmbulanceLvl5. Other levels do nothing here.
  switch (MenuChoice::currentLevelIndex) {
    case 11:
      gm.AmbulanceLvl2();
      break;
    case 12:
      gm.AmbulanceLvl3();
      break;
    case 13:
      gm.AmbulanceLvl4();
      break;
    case 14:
      gm.AmbulanceLvl5();
      break;
    default:
      break;
  }
}

// The strings are the names the scene file uses, so renaming one breaks the scene entries that
// refer to it.
void fadeinout::describe(bg::ClassBuilder<fadeinout>& b) {
  b.field("ImageFade", &fadeinout::ImageFade)
      .field("Image_object", &fadeinout::Image_object)
      .method("fade_in", &fadeinout::fade_in)
      .method("Fade_out", &fadeinout::Fade_out)
      .method("object_close", &fadeinout::object_close)
      .method("object_open", &fadeinout::object_open)
      .method("GameStart", &fadeinout::GameStart)
      .method("Lvl6Start", &fadeinout::Lvl6Start)
      .method("Lvl7Start", &fadeinout::Lvl7Start)
      .method("Lvl8Start", &fadeinout::Lvl8Start)
      .method("Lvl9Start", &fadeinout::Lvl9Start)
      .method("Lvl10Start", &fadeinout::Lvl10Start)
      .method("Lvl11Start", &fadeinout::Lvl11Start)
      .method("Lvl12Start", &fadeinout::Lvl12Start)
      .staticField("instance", &fadeinout::instance);
}
