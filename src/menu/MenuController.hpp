#pragma once
// The main menu's behaviour, shared by both looks: panels, mode garages, coins, level launch and
// the back key. Each look's controller derives from it and only says where its `instance` lives.
#include <string>

#include "platform/engine.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

class MenuController : public bg::Component {
public:
  /// What both looks' controllers carry under their own class names (`b.inherit<MenuController>()`).
  static void describe(bg::ClassBuilder<MenuController>& b);
  int NoOfLevelUnlocked = 0;
  bg::ObjRef ModePanel;
  bg::ObjRef Bgimage;
  bg::ObjRef Mainmenupanel;
  bg::ObjRef Levelselectionpanel;
  bg::ObjRef LevelSelectionPanelPassengerMode;
  bg::ObjRef Levelselectionpanelschoolbus;
  bg::ObjRef quit_panel;
  bg::ObjRef setting_panel;
  bg::ObjRef playerBus;
  bg::ObjRef ambuLevels;
  bool isBusSelectionActive = false;
  bg::ObjRef geragePanel;
  bg::List<bg::ObjRef> buses;
  bg::List<bg::Ref<bg::MeshRenderer>> wings;
  bg::List<int> busesPrice{{0, 0, 0, 0, 0, 0, 0, 0}};
  bg::ObjRef mainCAm;
  bg::ObjRef Nbutton;
  bg::ObjRef Pbutton;
  bg::Ref<bg::Text> Scorepoint;
  int moneyamount = 0;
  bg::ObjRef buyy2;
  int isbus2sold = 0;
  // Assigned by the scene; nothing reads them.
  int levelno = 0;
  bg::List<bg::ObjRef> levelButtons;
  bg::ObjRef loadingScreen;
  bg::ObjRef gCam;
  bg::ObjRef Nbuttonbus;

  bg::ObjRef tmGaragePanel, tmPbutton, tmNbutton, tmBuyButton, tmPricePanel, tmNoAmount;
  bg::Ref<bg::Text> tmScorePoint, tmpriceText;
  bg::ObjRef bmGaragePanel, bmPbutton, bmNbutton, bmBuyButton, bmPricePanel, bmNoAmount;
  bg::Ref<bg::Text> bmScorePoint, bmpriceText;
  bg::ObjRef amGaragePanel, amPbutton, amNbutton, amBuyButton, amPricePanel, amNoAmount;
  bg::Ref<bg::Text> amScorePoint, ampriceText;
  bg::ObjRef pmGaragePanel, pmPbutton, pmNbutton, pmBuyButton, pmPricePanel, pmNoAmount;
  bg::Ref<bg::Text> pmScorePoint, pmpriceText;

  // The external pages are configuration: the store and policy addresses change per release.
  std::string privacyPolicyUrl;
  std::string rateUsUrl;
  std::string moreGamesUrl;

  void start() override;
  void onEnable() override;
  void update() override;

  void Buttons(std::string name);
  void LoadLevel(int index);
  void tm();
  void Bm();
  void buy1();

protected:
  /// Points the look's own static `instance` at this controller.
  virtual void becomeInstance() = 0;

private:
  struct Garage;
  static const Garage kGarages[4];

  void showPrice(const Garage& g);
  void enterGarage(const Garage& g);
  void nextInGarage(const Garage& g);
  void prevInGarage(const Garage& g);
  void buyInGarage(const Garage& g);
  void nextModeFromGarage(const Garage& g);
  void backFromGarage(bg::ObjRef& panel);
  void sharedNext();
  void sharedPrev();
  void sharedNextMode();
  void back();
  void allBusesOff();
  void openUrl(const std::string& address);
};
