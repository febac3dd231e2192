#pragma once
// Switches a scene between its normal and festive objects, offers the festive look to the player
// and writes the save file.
#include <string>

#include "platform/engine.hpp"

class FestiveCondition : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<FestiveCondition>& b);
  bg::List<bg::ObjRef> NormalUi;
  bg::List<bg::ObjRef> FestiveUi;
  /// The look last applied, whatever text it was.
  std::string Condition;

  void start() override;
  void changeCondition(std::string cond);
  /// Back to the normal look in this scene only; the stored look stays.
  void AdCancel();
  /// The player chose the festive look: stored for every later scene and shown at once.
  void BuyUI();
  /// Replaces "/save.dat" in the data folder; a failed write throws and leaves the old file.
  void SaveInFile();
};
