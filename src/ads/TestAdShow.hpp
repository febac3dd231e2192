#pragma once
// Ad test panel: its buttons call the ad manager's show and hide operations one by one; the
// medium rectangle shows when its scene starts.
#include "platform/component.hpp"

class TestAdShow : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<TestAdShow>& b);
  void start() override;
  void showBannerTop();
  void hideBannerTop();
  void showBannerRect();
  void hideBanerRect();
  void showInterstitial();
  void showTarpo();
};
