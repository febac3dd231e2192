#pragma once
// The player's choice about personalised ads, offered by the settings: its methods are bound to
// settings controls and store the choice, which the ad manager passes to the service when it starts.
#include "platform/component.hpp"

class AdConsent : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<AdConsent>& b);
  void GiveConsent();
  void RefuseConsent();
  /// For a single toggle-like control.
  void SetConsent(bool consent);

  /// Whether the player has consented (absent means not given).
  static bool Given();
};
