#pragma once
// The level manager of the gameplay scene (GameManager) and its copy for another gameplay scene
// (GameManager1): set-up of level and bus, the on-screen commands and the intro hand-overs.
#include <string>

#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "platform/vehicle.hpp"
#include "state/cross_scene.hpp"

/// Everything the two level manager classes share; Self supplies the few points where they differ
/// (menu scene, on-screen control layout, garage buses, logging and the kinematic switch at set-up).
template <class Self>
class LevelManager : public bg::Component {
 public:
  /// Fields, methods and statics both level managers share, in scene-file order; Self's
  /// describeControls adds the field that stands after jetcontoller.
  static void describe(bg::ClassBuilder<Self>& b);
  bg::List<bg::Ref<bg::VehicleAnimation>> aPA;
  std::string axis = "Vertical";
  float speed = 2.0f;
  bg::ObjRef bus;
  bg::ObjRef bus2;
  bg::ObjRef bus3;
  bg::ObjRef panel1;
  bg::ObjRef panel2;
  bg::ObjRef jetcontoller;
  bg::List<bg::ObjRef> BusesGamePlay;
  bg::Ref<bg::Button> tapToPlay;
  bool isStartPressed = false;
  bool isThrottlePressed = false;
  bool isJoystickPressd = false;
  bg::ObjRef Complete_panel;
  bg::ObjRef Pause_panel;
  bg::ObjRef Fail_panel;
  bg::ObjRef guidePanel;
  bg::ObjRef busPos;
  int currentLevel = 0;
  int currentbus = 0;
  bg::List<bg::ObjRef> Levels;
  bg::ObjRef gerage_Scene;
  bg::ObjRef gerage_Scene2;
  bg::ObjRef busStop;
  bg::ObjRef MainBusCam;
  bg::ObjRef ambulence_Scene;
  bg::ObjRef passanger_scene;
  bg::ObjRef skip;

  void start() override;
  void update() override;

  void StartBtnPressed() { isStartPressed = true; }
  void ThrotleBtnPressed() { isThrottlePressed = true; }
  void JoyBtnPressed() { isJoystickPressd = true; }
  void TapToPlayActive();
  void StartBtn();
  void Tap();
  void closepanel();
  void Buttons(std::string name);
  void Restart();
  void Back();
  void Next();

  // Hand-overs at the end of the intros.
  void After_Anim();
  void Lvl6Camoff();
  void Lvl7Start();
  void Lvl8Start();
  void Lvl9Start();
  void Lvl10Start();
  void AmbulanceLvl1();
  void AmbulanceLvl2();
  void AmbulanceLvl3();
  void AmbulanceLvl4();
  void AmbulanceLvl5();
  void Passangerlvl1();
  void Passangerlvl2();
  void Passangerlvl3();
  void Passangerlvl4();
  void Passangerlvl5();

 protected:
  int SelectedLevelNO = 0;
  int selectedbusno1 = 0;
  int selectedbusno2 = 0;
  bool ads = true;

 private:
  Self& self() { return static_cast<Self&>(*this); }
  void setUpRow();
  /// The common hand-over: camera on, the intro's own object off, controls on, bus at its pose.
  /// The intro part is looked up after the main bus camera is on, so a scene that lacks it still
  /// hands the camera over before the lookup fails.
  template <class Find> void handOver(Find introPart);
  void placeBusAtStart();
};

class GameManager : public LevelManager<GameManager> {
 public:
  static bg::Ref<GameManager> gm;
  static bool ms;
  /// The menu's garage to reopen, read by the menu at its next start.
  static inline bool& isNexttrain = NextMenu::isNexttrain;
  static inline bool& isNextschool = NextMenu::isNextschool;
  static inline bool& isNextambu = NextMenu::isNextambu;
  static inline bool& isNextPass = NextMenu::isNextPass;

  static constexpr const char* kMenuScene = "newmain";
  static constexpr bool kIsCopy = false;
  static void describeControls(bg::ClassBuilder<GameManager>& b);

  bg::ObjRef controlgui;
  bg::List<bg::ObjRef> garageBuses;
};

class GameManager1 : public LevelManager<GameManager1> {
 public:
  static bg::Ref<GameManager1> gm;
  static bool ms;
  /// Declared for the copy but unused: its next action sets GameManager's flags, which the menus read.
  static bool isNexttrain, isNextschool, isNextambu, isNextPass;

  static constexpr const char* kMenuScene = "MainMenu";
  static constexpr bool kIsCopy = true;
  static void describeControls(bg::ClassBuilder<GameManager1>& b);

  /// Stands where GameManager has its control layout; nothing switches it.
  bg::ObjRef playercontroller;
};

extern template class LevelManager<GameManager>;
extern template class LevelManager<GameManager1>;
