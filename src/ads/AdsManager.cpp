/*
 * Runs all ads through one manager object that outlives scene changes. InitializeAds has to come
 * first, with the identifiers already filled in: it passes on the consent, starts the service and
 * requests both banners, an interstitial and a rewarded video. Until then the banner and
 * interstitial handles are null, and showing or hiding them does nothing. A reward takes two
 * steps: the Rewarded handler sets callbackCalled on the ad network's thread, and the periodic
 * check in update takes the flag back and pays the coins.
 */
#include "ads/AdsManager.hpp"

#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "platform/sound_fx.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

bg::Ref<AdsManager> AdsManager::instance;
bool AdsManager::isInitialized = false;
std::atomic<bool> AdsManager::callbackCalled{false};

AdsManager* AdsManager::Instance() {
  if (!instance) {
    bg::Object& o = bg::engine().createObject("AdsManager");
    instance = &bg::engine().addComponent<AdsManager>(o);
    bg::engine().dontDestroyOnLoad(o);
  }
  return instance.get();
}

void AdsManager::start() { bg::log("Mediation Suit Initialize"); }

void AdsManager::InitializeAds() {
  if (isInitialized) return;
  // Set before the requests below, because RequestBanner and RequestInterstitial return at once
  // while it is false. It also makes a second call do nothing, so identifiers changed later do not
  // restart the service.
  isInitialized = true;
  bg::log("Mediation Mediation Initializing ads");
  bg::AdService& service = bg::ads();
  // The player's own choice from the settings; not having chosen is not consent.
  service.setMediatedNetworkConsent(bg::prefs().getInt(keys::adConsent, 0) == 1);
  // Comes after the consent and before the requests, so the first ads are already asked for under
  // the player's choice.
  service.start(OrvexAppID);
  RequestBanner();
  RequestInterstitial();
  // Has to be filled in before the request that follows, which returns while the pointer is null.
  // The manager only borrows the object and never deletes it.
  rewardBasedVideo = &service.rewardedVideo();
  RequestRewardBasedVideo();
  rewardBasedVideo->addHandler(bg::RewardedEvent::Loaded, &HandleRewardBasedVideoLoaded);
  rewardBasedVideo->addHandler(bg::RewardedEvent::FailedToLoad, &HandleRewardBasedVideoFailedToLoad);
  rewardBasedVideo->addHandler(bg::RewardedEvent::Opening, &HandleRewardBasedVideoOpened);
  rewardBasedVideo->addHandler(bg::RewardedEvent::Started, &HandleRewardBasedVideoStarted);
  rewardBasedVideo->addHandler(bg::RewardedEvent::Rewarded, &HandleRewardBasedVideoRewarded);
  rewardBasedVideo->addHandler(bg::RewardedEvent::Closed, &HandleRewardBasedVideoClosed);
  rewardBasedVideo->addHandler(bg::RewardedEvent::LeftApplication, &HandleRewardBasedVideoLeftApplication);
}

// The service is only asked for ads once it has been started.
void AdsManager::RequestBanner() {
  if (!isInitialized) return;
  bg::AdService& service = bg::ads();
  bannerView1 = service.createBanner(OrvexBannerID, bg::AdSize::Banner(), bg::AdPosition::Top);
  rectBannerView = service.createBanner(RectBannerID, bg::AdSize::MediumRectangle(), bg::AdPosition::BottomRight);
  const bg::AdRequest request;
  bannerView1->loadAd(request);
  rectBannerView->loadAd(request);
}

void AdsManager::RequestInterstitial() {
  if (!isInitialized) return;
  // Each request makes a new interstitial; the assignment gives up the manager's share in the
  // previous one.
  interstitial = bg::ads().createInterstitial(OrvexIntersID);
  const bg::AdRequest request;
  interstitial->loadAd(request);
  bg::log("Mediation Load Interstitial " + request.toText());
}

void AdsManager::RequestRewardBasedVideo() {
  // Null until InitializeAds has fetched it, so an earlier call does nothing. Unlike the
  // interstitial, the same object is loaded again each time.
  if (!rewardBasedVideo) return;
  rewardBasedVideo->loadAd(bg::AdRequest{}, myOrvexRewardedID);
}

void AdsManager::ShowBannerTop() {
  bg::log("Mediation Show Banner Top");
  // The handle is null until RequestBanner has run; the other show, hide and destroy methods guard
  // against this in the same way.
  if (bannerView1) bannerView1->show();
}

void AdsManager::ShowBannerRectangle() {
  if (rectBannerView) rectBannerView->show();
}

void AdsManager::HideOrvexBannerTop() {
  if (bannerView1) bannerView1->hide();
}

void AdsManager::HideOrvexBannerRectangle() {
  if (rectBannerView) rectBannerView->hide();
}

// Covers the two banners only; an interstitial or a rewarded video is left as it is.
void AdsManager::HideAllAds() {
  HideOrvexBannerTop();
  HideOrvexBannerRectangle();
}

void AdsManager::DestroyOrvexBannerTop() {
  if (bannerView1) bannerView1->destroy();
}

void AdsManager::DestroyOrvexRectangle() {
  if (rectBannerView) rectBannerView->destroy();
}

// Shows the interstitial if it has finished loading. Another one is requested in both cases, so a
// call that finds a handle ends with a fresh request under way.
void AdsManager::ShowInterstitial() {
  if (!interstitial) return;
  if (interstitial->isLoaded()) {
    interstitial->show();
    bg::log("Mediation Show Interstitial" + bg::toText(interstitial->isLoaded()));
  }
  RequestInterstitial();
}

void AdsManager::HideInterstitial() {}

void AdsManager::DestroyInterstitial() {
  if (interstitial) interstitial->destroy();
}

void AdsManager::ShowRewardBasedVideo() {
  if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
    rewardBasedVideo->show();
    RequestRewardBasedVideo();
    // The loaded ad has been used; update sets this again once a check finds the next one ready.
    RewardIsAwailable = false;
    return;
  }
  RequestRewardBasedVideo();
  bg::log("Mediation Reward based video ad is not ready yet");
  const float w = static_cast<float>(bg::engine().screenWidth());
  const float h = static_cast<float>(bg::engine().screenHeight());
  // Sized from the screen: at 1920 by 1080 the button starts at y 864 and is 768 wide and 108
  // high.
  bg::engine().gui().button(bg::Rect{0, 0.8f * h, 0.4f * w, 0.1f * h}, "ShowTarpoRewardedVideo");
}

void AdsManager::GiveRewardsMine() {
  // A balance not yet stored counts as 0, so a first reward leaves 100, and 250 becomes 350. The
  // read and the write sit in the same savePrefs call, and the sound follows only once that has
  // returned.
  bg::savePrefs([] { bg::prefs().setInt(keys::Cash, bg::prefs().getInt(keys::Cash, 0) + 100); });
  bg::playSoundEffect("fx_coin.wav", 1.0f, true);
}

// Only raises the flag, since preferences and sound are not to be touched on the ad network's
// thread; update does the paying.
void AdsManager::Callback() { callbackCalled.store(true); }

void AdsManager::InitializeTarpoAds() {}
void AdsManager::ShowTarpoAds() {}
void AdsManager::HideTarpoAds() {}
void AdsManager::ShowTarpoRewardedVideo() {}

void AdsManager::update() {
  const bg::Time& t = engine().time();
  // With the clock stopped (timeScale 0) the timer is passed over and every frame runs the check,
  // so a reward earned while the game is paused does not wait for it to resume.
  if (t.timeScale > 0) {
    adTimer += t.deltaTime();
    // At a frequency of 1.0 and frames of 0.4 s the timer reads 0.4, 0.8, 1.2, and the third frame
    // runs the check.
    if (!(adTimer > updateFrequency)) return;
    // The surplus, 0.2 in that example, is dropped, so checks lie slightly further apart than
    // updateFrequency.
    adTimer = 0;
  }
  // Goes only from false to true here; ShowRewardBasedVideo is what clears it.
  if (!RewardIsAwailable) RewardIsAwailable = rewardBasedVideo && rewardBasedVideo->isLoaded();
  // Taking the flag before paying means a reward earned during the payment stays pending for the
  // next check instead of being cleared unpaid.
  if (callbackCalled.exchange(false)) {
    try {
      GiveRewardsMine();
    } catch (...) {
      callbackCalled.store(true);  // not stored: the next check pays it
      throw;
    }
  }
}

void AdsManager::HandleRewardBasedVideoLoaded(const void*, const bg::RewardedEventArgs&) {
  bg::log("Mediation HandleRewardBasedVideoLoaded event received");
}
void AdsManager::HandleRewardBasedVideoFailedToLoad(const void*, const bg::RewardedEventArgs& args) {
  bg::log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}
void AdsManager::HandleRewardBasedVideoOpened(const void*, const bg::RewardedEventArgs&) {
  bg::log("Mediation HandleRewardBasedVideoOpened event received");
}
void AdsManager::HandleRewardBasedVideoStarted(const void*, const bg::RewardedEventArgs&) {
  bg::log("Mediation HandleRewardBasedVideoStarted event received");
}
// The reward hangs on this event and not on Closed, so an ad closed before it was earned pays
// nothing.
void AdsManager::HandleRewardBasedVideoRewarded(const void*, const bg::RewardedEventArgs&) { Callback(); }
void AdsManager::HandleRewardBasedVideoClosed(const void*, const bg::RewardedEventArgs&) {
  bg::log("Mediation HandleRewardBasedVideoClosed event received");
}
void AdsManager::HandleRewardBasedVideoLeftApplication(const void*, const bg::RewardedEventArgs&) {
  bg::log("Mediation HandleRewardBasedVideoLeftApplication event received");
}

void AdsManager::describe(bg::ClassBuilder<AdsManager>& b) {
  // The ad handles and callbackCalled are not listed, as they are filled in only at run time.
  b.field("updateFrequency", &AdsManager::updateFrequency)
      .field("adTimer", &AdsManager::adTimer)
      .field("OrvexAppID", &AdsManager::OrvexAppID)
      .field("OrvexBannerID", &AdsManager::OrvexBannerID)
      .field("RectBannerID", &AdsManager::RectBannerID)
      .field("OrvexIntersID", &AdsManager::OrvexIntersID)
      .field("myOrvexRewardedID", &AdsManager::myOrvexRewardedID)
      .field("RewardIsAwailable", &AdsManager::RewardIsAwailable)
      .method("InitializeAds", &AdsManager::InitializeAds)
      .method("RequestBanner", &AdsManager::RequestBanner)
      .method("RequestInterstitial", &AdsManager::RequestInterstitial)
      .method("RequestRewardBasedVideo", &AdsManager::RequestRewardBasedVideo)
      .method("ShowBannerTop", &AdsManager::ShowBannerTop)
      .method("ShowBannerRectangle", &AdsManager::ShowBannerRectangle)
      .method("HideOrvexBannerTop", &AdsManager::HideOrvexBannerTop)
      .method("HideOrvexBannerRectangle", &AdsManager::HideOrvexBannerRectangle)
      .method("HideAllAds", &AdsManager::HideAllAds)
      .method("DestroyOrvexBannerTop", &AdsManager::DestroyOrvexBannerTop)
      .method("DestroyOrvexRectangle", &AdsManager::DestroyOrvexRectangle)
      .method("ShowInterstitial", &AdsManager::ShowInterstitial)
      .method("HideInterstitial", &AdsManager::HideInterstitial)
      .method("DestroyInterstitial", &AdsManager::DestroyInterstitial)
      .method("ShowRewardBasedVideo", &AdsManager::ShowRewardBasedVideo)
      .method("GiveRewardsMine", &AdsManager::GiveRewardsMine)
      .method("InitializeTarpoAds", &AdsManager::InitializeTarpoAds)
      .method("ShowTarpoAds", &AdsManager::ShowTarpoAds)
      .method("HideTarpoAds", &AdsManager::HideTarpoAds)
      .method("ShowTarpoRewardedVideo", &AdsManager::ShowTarpoRewardedVideo)
      .staticField("instance", &AdsManager::instance)
      .staticField("isInitialized", &AdsManager::isInitialized);
}
