#include "gameplay/Buscollider.hpp"
#include "gameplay/GameManager.hpp"
#include "gameplay/Gamecontroller.hpp"
#include "gameplay/ResultPanel.hpp"
#include "gameplay/LevelFinish.hpp"
#include "gameplay/fadeinout.hpp"
#include "gameplay/register_gameplay.hpp"

/// The fields and methods both level manager classes share, in their declared order; `layout`
/// registers the field that stands after `jetcontoller` (controlgui or playercontroller).
struct LevelManagerFields {
  template <class T, class Layout>
  static void describe(bg::ClassBuilder<T>& b, Layout layout) {
    b.field("aPA", &T::aPA)
        .field("axis", &T::axis)
        .field("speed", &T::speed)
        .field("bus", &T::bus)
        .field("bus2", &T::bus2)
        .field("bus3", &T::bus3)
        .field("panel1", &T::panel1)
        .field("panel2", &T::panel2)
        .field("jetcontoller", &T::jetcontoller);
    layout(b);
    b.field("BusesGamePlay", &T::BusesGamePlay)
        .field("tapToPlay", &T::tapToPlay)
        .field("isStartPressed", &T::isStartPressed)
        .field("isThrottlePressed", &T::isThrottlePressed)
        .field("isJoystickPressd", &T::isJoystickPressd)
        .field("Complete_panel", &T::Complete_panel)
        .field("Pause_panel", &T::Pause_panel)
        .field("Fail_panel", &T::Fail_panel)
        .field("guidePanel", &T::guidePanel)
        .field("busPos", &T::busPos)
        .field("currentLevel", &T::currentLevel)
        .field("currentbus", &T::currentbus)
        .field("Levels", &T::Levels)
        .field("SelectedLevelNO", &T::SelectedLevelNO)
        .field("selectedbusno1", &T::selectedbusno1)
        .field("selectedbusno2", &T::selectedbusno2)
        .field("ads", &T::ads)
        .field("gerage_Scene", &T::gerage_Scene)
        .field("gerage_Scene2", &T::gerage_Scene2);
    if constexpr (requires { &T::garageBuses; }) b.field("garageBuses", &T::garageBuses);
    b.field("busStop", &T::busStop)
        .field("MainBusCam", &T::MainBusCam)
        .field("ambulence_Scene", &T::ambulence_Scene)
        .field("passanger_scene", &T::passanger_scene)
        .field("skip", &T::skip);

    b.method("StartBtnPressed", &T::StartBtnPressed)
        .method("ThrotleBtnPressed", &T::ThrotleBtnPressed)
        .method("JoyBtnPressed", &T::JoyBtnPressed)
        .method("TapToPlayActive", &T::TapToPlayActive)
        .method("StartBtn", &T::StartBtn)
        .method("Tap", &T::Tap)
        .method("closepanel", &T::closepanel)
        .method("Buttons", &T::Buttons)
        .method("Restart", &T::Restart)
        .method("Back", &T::Back)
        .method("Next", &T::Next)
        .method("After_Anim", &T::After_Anim)
        .method("Lvl6Camoff", &T::Lvl6Camoff)
        .method("Lvl7Start", &T::Lvl7Start)
        .method("Lvl8Start", &T::Lvl8Start)
        .method("Lvl9Start", &T::Lvl9Start)
        .method("Lvl10Start", &T::Lvl10Start)
        .method("AmbulanceLvl1", &T::AmbulanceLvl1)
        .method("AmbulanceLvl2", &T::AmbulanceLvl2)
        .method("AmbulanceLvl3", &T::AmbulanceLvl3)
        .method("AmbulanceLvl4", &T::AmbulanceLvl4)
        .method("AmbulanceLvl5", &T::AmbulanceLvl5)
        .method("Passangerlvl1", &T::Passangerlvl1)
        .method("Passangerlvl2", &T::Passangerlvl2)
        .method("Passangerlvl3", &T::Passangerlvl3)
        .method("Passangerlvl4", &T::Passangerlvl4)
        .method("Passangerlvl5", &T::Passangerlvl5);

    b.staticField("gm", &T::gm)
        .staticField("ms", &T::ms)
        .staticField("isNexttrain", &T::isNexttrain)
        .staticField("isNextschool", &T::isNextschool)
        .staticField("isNextambu", &T::isNextambu)
        .staticField("isNextPass", &T::isNextPass);
  }
};

void registerLevel(bg::Registry& reg) {
  {
    bg::ClassBuilder<GameManager> b(reg, "GameManager");
    LevelManagerFields::describe(b, [](auto& c) { c.field("controlgui", &GameManager::controlgui); });
  }
  {
    bg::ClassBuilder<GameManager1> b(reg, "GameManager1");
    LevelManagerFields::describe(b, [](auto& c) { c.field("playercontroller", &GameManager1::playercontroller); });
  }

  bg::ClassBuilder<fadeinout>(reg, "fadeinout")
      .field("ImageFade", &fadeinout::ImageFade)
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

  bg::ClassBuilder<ResultPanel>(reg, "ResultPanel")
      .field("panel", &ResultPanel::panel)
      .field("reward", &ResultPanel::reward)
      .field("checkpoints", &ResultPanel::checkpoints)
      .field("time", &ResultPanel::time)
      .field("coins", &ResultPanel::coins)
      .field("stars", &ResultPanel::stars)
      .field("best", &ResultPanel::best)
      .field("parSeconds", &ResultPanel::parSeconds)
      .field("parPerCheckpoint", &ResultPanel::parPerCheckpoint);
  bg::ClassBuilder<Gamecontroller>(reg, "Gamecontroller")
      .field("Fail_panel", &Gamecontroller::Fail_panel)
      .field("Completepanel", &Gamecontroller::Completepanel)
      .field("jetcontroller", &Gamecontroller::jetcontroller)
      .field("ads", &Gamecontroller::ads)
      .method("Level_fail", &Gamecontroller::Level_fail)
      .method("LevelComplete", &Gamecontroller::LevelComplete)
      .method("Next", &Gamecontroller::Next)
      .staticField("instance", &Gamecontroller::instance)
      .staticField("ms", &Gamecontroller::ms);

  bg::ClassBuilder<LevelFinish>(reg, "LevelFinish")
      .field("rb", &LevelFinish::rb)
      .field("nurse", &LevelFinish::nurse)
      .field("ambulance", &LevelFinish::ambulance)
      .field("passanger", &LevelFinish::passanger)
      .method("delaykinematicfalse", &LevelFinish::delaykinematicfalse)
      .method("Delayy", &LevelFinish::Delayy)
      .staticField("pass", &LevelFinish::pass)
      .staticField("score", &LevelFinish::score);

  bg::ClassBuilder<Buscollider>(reg, "Buscollider");
}
