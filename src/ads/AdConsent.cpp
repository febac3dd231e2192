/*
 * Records the answer on personalised ads as one preference; both fixed-answer methods go through
 * SetConsent, so storing it and telling a running ad service happen in one place.
 */
#include "ads/AdConsent.hpp"

#include "ads/AdsManager.hpp"
#include "platform/ads.hpp"
#include "platform/prefs.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

void AdConsent::GiveConsent() { SetConsent(true); }
void AdConsent::RefuseConsent() { SetConsent(false); }

void AdConsent::SetConsent(bool consent) {
  // Stored first and in either case, so the choice is kept even while no service runs.
  bg::savePrefs([&] { bg::prefs().setInt(keys::adConsent, consent ? 1 : 0); });
  // A service already started learns of the change now; otherwise the start passes it.
  if (AdsManager::isInitialized) bg::ads().setMediatedNetworkConsent(consent);
}

bool AdConsent::Given() { return bg::prefs().getInt(keys::adConsent, 0) == 1; }

void AdConsent::describe(bg::ClassBuilder<AdConsent>& b) {
  b.method("GiveConsent", &AdConsent::GiveConsent)
      .method("RefuseConsent", &AdConsent::RefuseConsent)
      .method("SetConsent", &AdConsent::SetConsent);
}
