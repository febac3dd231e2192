#pragma once
// Holds the deployment's ad identifiers as scene settings, hands them to the ad manager, starts the
// advertising service and hides both banners, so banners appear only when a screen asks for them.
#include <string>

#include "platform/component.hpp"

class InitializeAdsManager : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<InitializeAdsManager>& b);
  void start() override;

  std::string myOrvexAppID;
  std::string myOrvexBannerID1;
  std::string myOrvexBannerID2;
  std::string myOrvexIntersID;
  std::string myOrvexRewardedID;
};
