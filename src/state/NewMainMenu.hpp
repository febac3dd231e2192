#pragma once
// A menu component that only holds scene references; nothing calls it.
#include "platform/engine.hpp"

class NewMainMenu : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<NewMainMenu>& b);
  NewMainMenu() { locked.items.assign(8, false); }
  bg::ObjRef MenuPanel, ModePanel, GaragaPanel;
  bg::ObjRef TrainingLevel, SchoolLevel, AmbulanceLevel, PassengerLevel, SilentLevel;
  bg::List<bg::ObjRef> Vehicles;
  bg::List<bool> locked;
};
