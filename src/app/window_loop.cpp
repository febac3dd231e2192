#include "app/window_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/record.hpp"
#include "platform/app_services.hpp"
#include "platform/audio.hpp"
#include "platform/gl/gl_renderer.hpp"
#include "platform/gl/png.hpp"
#include "platform/imgui/imgui_drawer.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/ui_focus.hpp"
#include "platform/settings_service.hpp"
#include "platform/vehicle.hpp"

namespace bg {

namespace fs = std::filesystem;

namespace {
// A scene that builds quicker than this shows no loading bar; a flash of one would look worse.
constexpr auto kLoadingBarDelay = std::chrono::milliseconds(250);

std::string expandHome(std::string v, const std::string& home) {
  if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
  else if (v.rfind("~", 0) == 0) v = home + v.substr(1);
  return v;
}

VehicleController* playerVehicle(const Engine& e) {
  Object* player = e.findWithTag("Player");
  if (!player) return nullptr;
  auto* v = player->getComponent<VehicleController>();
  if (!v) v = player->getComponentInChildren<VehicleController>();
  return v && v->isActiveAndEnabled() ? v : nullptr;
}
}  // namespace

std::string screenshotFolder(const std::string& home, const std::string& configHome, const std::string& dataDir) {
  std::string pictures;
  if (const char* env = std::getenv("XDG_PICTURES_DIR"); env && *env) pictures = expandHome(env, home);
  if (pictures.empty() && !home.empty()) {
    const std::string cfg = configHome.empty() ? home + "/.config" : configHome;
    std::ifstream in(cfg + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
      if (line.rfind(key, 0) != 0) continue;
      std::string v = line.substr(key.size());
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      pictures = expandHome(v, home);
    }
  }
  std::error_code ec;
  if (!pictures.empty() && fs::is_directory(pictures, ec)) return pictures;
  return dataDir;
}

WindowSession::WindowSession(Engine& engine, WindowConfig config, std::string dataDir)
    : engine_(engine), config_(std::move(config)), dataDir_(std::move(dataDir)) {}

WindowSession::~WindowSession() {
  stopLoadingBar();
  if (opened_) engine_.removeModule(this);
  // GL objects go before the context that holds them.
  fence_.release();
  drawer_.reset();
  renderer_.reset();
}

void WindowSession::setRenderOptions(const std::string& quality, bool debugOverlay) {
  qualityOption_ = quality;
  debugOverlay_ = debugOverlay;
}

RenderQuality WindowSession::quality() const { return renderer_ ? renderer_->quality() : RenderQuality::Medium; }

const gl::RenderStats& WindowSession::renderStats() const { return renderer_->lastStats(); }

void WindowSession::applyQuality(RenderQuality q, bool keep, const std::string& why) {
  renderer_->setQuality(q);
  log(std::string("Render quality ") + qualityName(q) + " (" + why + ")");
  SettingsService* service = settingsService();
  if (!keep || !service) return;
  Settings next = service->current();
  next.quality = qualityName(q);
  std::string error;
  if (service->change(next, error) != SettingsService::Change::Kept) log("Render quality could not be kept: " + error);
}

void WindowSession::measureForQuality(float dt) {
  if (!measuring_) return;
  // Frames around a scene load say nothing about drawing; neither do frames with nothing to draw.
  if (engine_.hasPendingLoad() || !activeCamera(engine_)) {
    measureSkip_ = 20;
    return;
  }
  if (measureSkip_ > 0) {
    --measureSkip_;
    return;
  }
  measured_.push_back(dt);
  if (measured_.size() < 90) return;
  std::nth_element(measured_.begin(), measured_.begin() + 45, measured_.end());
  const double median = measured_[45];
  measuring_ = false;
  measured_.clear();
  char why[96];
  std::snprintf(why, sizeof why, "measured: %.1f ms a frame at medium", median * 1000.0);
  applyQuality(qualityForFrameTime(median), true, why);
}

bool WindowSession::open(std::string& error) {
  if (!window_.open(config_, error)) return false;
  renderer_ = std::make_unique<gl::GlRenderer>();
  RenderQuality q = RenderQuality::Medium;
  std::string why = "to be measured";
  if (parseQuality(qualityOption_, q)) {
    why = "from the command line";
  } else if (settingsService() && parseQuality(settingsService()->current().quality, q)) {
    why = "kept";
  } else {
    measuring_ = true;
    measureSkip_ = 30;
  }
  renderer_->setQuality(q);
  if (!renderer_->init(error)) return false;
  log(std::string("Render quality ") + qualityName(q) + " (" + why + ")");
  drawer_ = std::make_unique<ImguiDrawer>();
  if (!drawer_->init(window_.nativeWindow(), window_.nativeContext(), error)) return false;
  window_.eventTap = [this](const void* e) { drawer_->processEvent(e); };
  engine_.setScreenSize(window_.pixelWidth(), window_.pixelHeight());
  engine_.addModule(this);
  testPad_.openFromEnvironment();
  opened_ = true;
  return true;
}

int WindowSession::run(std::optional<long> frames, const std::string& screenshot, std::optional<double> fixedStep) {
  using Clock = std::chrono::steady_clock;
  auto last = lastFrameStart_.value_or(Clock::now());
  long frame = 0;
  int extraFrames = 0;
  constexpr int kCaptureGrace = 60;
  // Real frame times go to the engine in steps of 1/240 s (the rest carries over), as floats:
  // a recording writes each one exactly, and a steady frame rate gives long runs of one value.
  constexpr double kStep = 1.0 / 240.0;
  double carry = frameCarry_;
  while (!frames || frame < *frames) {
    const auto now = Clock::now();
    double dt = fixedStep ? *fixedStep : std::chrono::duration<double>(now - last).count();
    last = now;
    lastFrameStart_ = now;
    if (!fixedStep) {
      const double steps = std::max(1.0, std::floor((dt + carry) / kStep));
      carry = std::max(-kStep, dt + carry - steps * kStep);
      frameCarry_ = carry;
      dt = steps * kStep;
    }
    dt = static_cast<float>(dt);
    engine_.inputMap().setOnScreenControls(onScreenControlsWanted());
    testPad_.poll();
    const WindowRequests req = window_.poll(engine_.input());
    if (req.quit || app().quitRequested()) break;
    if (req.toggleFullscreen) toggleFullscreen();
    if (req.cycleQuality) {
      measuring_ = false;
      const RenderQuality next = renderer_->quality() == RenderQuality::Low      ? RenderQuality::Medium
                                 : renderer_->quality() == RenderQuality::Medium ? RenderQuality::High
                                                                                 : RenderQuality::Low;
      applyQuality(next, true, "F8");
    }
    applySettingsChanges();
    if (req.screenshot) screenshotRequested_ = true;
    if (req.toggleRecording && recorder_) log(recorder_->toggle(recordFolder_));
    if (req.focusLost || req.focusGained)
      for (auto* m : engine_.modules())
        if (auto* audio = dynamic_cast<AudioDevice*>(m)) audio->setPaused(req.focusLost && !req.focusGained);
    // Controls are anchored to the screen, so a new size is all the layout needs.
    engine_.setScreenSize(window_.pixelWidth(), window_.pixelHeight());
    if (frames && frame + 1 == *frames && !screenshot.empty()) captureNextFrame(screenshot);
    engine_.frame(dt);
    ++frame;
    // A frame that drew nothing (a scene load in progress) leaves the capture waiting: a few more
    // frames are played for it rather than ending without the picture that was asked for.
    if (frames && frame == *frames && !capturePath_.empty() && extraFrames++ < kCaptureGrace) --frame;
  }
  stopLoadingBar();
  Log::get().flush();
  if (!screenshot.empty()) {
    if (!captureOk_) {
      std::cerr << "busgame: could not write the screenshot " << screenshot << "\n";
      return 1;
    }
    std::cout << "busgame: screenshot written to " << screenshot << "\n";
  }
  return 0;
}

void WindowSession::toggleFullscreen() {
  window_.setFullscreen(!window_.fullscreen());
  // F11 is the player's choice as much as the settings screen's switch: kept the same way.
  if (SettingsService* settings = settingsService()) {
    Settings next = settings->current();
    next.fullscreen = window_.fullscreen();
    std::string error;
    if (settings->change(next, error) != SettingsService::Change::Kept) log("Settings: fullscreen not kept: " + error);
    settingsSeen_ = settings->generation();
  }
}

void WindowSession::applySettingsChanges() {
  // Only changes made during the run: the window opened with the settings (or the command line).
  const SettingsService* settings = settingsService();
  if (!settings || settings->generation() == settingsSeen_) return;
  settingsSeen_ = settings->generation();
  if (settings->current().fullscreen != window_.fullscreen()) window_.setFullscreen(settings->current().fullscreen);
  window_.setVsync(settings->current().vsync);
  // A quality chosen in the settings applies at once, unless the command line named one for the run.
  RenderQuality q;
  if (qualityOption_.empty() && parseQuality(settings->current().quality, q) && q != renderer_->quality()) {
    measuring_ = false;
    renderer_->setQuality(q);
  }
}

void WindowSession::beginFrame(Engine&) { stopLoadingBar(); }

void WindowSession::render(Engine& engine) {
  const int w = window_.pixelWidth(), h = window_.pixelHeight();
  Color tint(0, 0, 0, 0);
  if (!drawer_->takeBackdrop(engine, w, h, tint)) tint = Color(0, 0, 0, 0);
  renderer_->setScreenTint(tint);
  // One frame in flight: this one is submitted only once the GL has finished the last, but what
  // is in view and the instance data are worked out before that, while the GL's threads still
  // draw the last frame. The wait falls inside the frame the loop times, so the engine's frame
  // time is what a frame really takes.
  renderer_->prepareScene(engine, w, h);
  fence_.waitPrevious();
  renderer_->submitScene();
}

bool WindowSession::onScreenControlsWanted() const {
  // Only for a player who drives by mouse or touch, and never over a panel, a dialog or an ad:
  // keys and controllers have no use for them, and a panel's buttons must stay pressable.
  const Device d = engine_.input().lastDevice();
  if (d != Device::Mouse && d != Device::Touch) return false;
  if (!playerVehicle(engine_)) return false;
  const TouchLayout& l = engine_.inputMap().layout();
  return uiOnScreenControlsFit(engine_, {{l.stickX, l.stickY},
                                         {l.gas.x + l.gas.w / 2, l.gas.y + l.gas.h / 2},
                                         {l.brake.x + l.brake.w / 2, l.brake.y + l.brake.h / 2}});
}

void WindowSession::endFrame(Engine& engine) {
  const int w = window_.pixelWidth(), h = window_.pixelHeight();
  const float dt = engine.time().unscaledDeltaTime();
  if (dt > 0) smoothedFrame_ += (dt - smoothedFrame_) * 0.1f;
  if (dt > 0) measureForQuality(dt);
  drawer_->beginFrame();
  drawer_->drawRetainedUi(engine);
  drawer_->drawFocus(engine);
  drawer_->drawOverlay();
  drawer_->drawGuiRecords(engine.gui());
  drawer_->drawAds(layoutAdOverlay(currentAdOverlay(), w, h));
  if (VehicleController* v = playerVehicle(engine)) {
    if (engine.inputMap().onScreenControls())
      drawer_->drawTouchControls(engine.inputMap().layout(), engine.inputMap().touchReading());
    drawer_->drawSpeed(v->speedKmh(), w, h);
  }
  if (recorder_ && recorder_->recording()) drawer_->drawRecordingDot(w, h);
  if (debugOverlay_) {
    const gl::RenderStats& st = renderer_->lastStats();
    char line[160];
    std::snprintf(line, sizeof line, "%s  %.0f fps  draws %d  instances %d  triangles %ld  shadow casters %d",
                  qualityName(renderer_->quality()), static_cast<double>(smoothedFrame_ > 0 ? 1.0f / smoothedFrame_ : 0.0f),
                  st.draws, st.instances, st.triangles, st.shadowInstances);
    drawer_->drawDebugOverlay(line);
  }
  drawer_->endFrame();
  if (!capturePath_.empty()) {
    captureOk_ = gl::writePng(capturePath_, w, h, gl::GlRenderer::readPixels(w, h));
    capturePath_.clear();
  }
  if (screenshotRequested_) {
    screenshotRequested_ = false;
    saveScreenshot();
  }
  window_.swap();
  fence_.markSwap();
  if (engine.hasPendingLoad()) startLoadingBar();
}

void WindowSession::saveScreenshot() {
  const char* home = std::getenv("HOME");
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  const std::string folder = screenshotFolder(home ? home : "", cfg ? cfg : "", dataDir_);
  const std::time_t t = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
  std::string path = folder + "/busgame-" + stamp + ".png";
  for (int n = 2; fs::exists(path); ++n) path = folder + "/busgame-" + stamp + "-" + std::to_string(n) + ".png";
  const int w = window_.pixelWidth(), h = window_.pixelHeight();
  if (gl::writePng(path, w, h, gl::GlRenderer::readPixels(w, h))) log("Screenshot saved to " + path);
  else log("Screenshot could not be saved to " + path);
}

void WindowSession::startLoadingBar() {
  stopLoadingBar();
  loaderStop_ = false;
  // The context moves to the helper for the load; the main thread takes it back afterwards.
  window_.makeCurrent(false);
  loader_ = std::thread([this] {
    std::unique_lock lock(loaderMutex_);
    if (loaderWake_.wait_for(lock, kLoadingBarDelay, [this] { return loaderStop_; })) return;
    window_.makeCurrent(true);
    const auto start = std::chrono::steady_clock::now();
    while (!loaderStop_) {
      lock.unlock();
      const float t = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
      // The load reports no progress; the bar moves on a curve that slows as it nears the end.
      const float fraction = 1.0f - std::exp(-t / 1.5f);
      fence_.waitPrevious();
      gl::drawLoadingBar(window_.pixelWidth(), window_.pixelHeight(), fraction);
      window_.swap();
      fence_.markSwap();
      lock.lock();
      loaderWake_.wait_for(lock, std::chrono::milliseconds(33), [this] { return loaderStop_; });
    }
    window_.makeCurrent(false);
  });
}

void WindowSession::stopLoadingBar() {
  if (!loader_.joinable()) return;
  {
    std::lock_guard lock(loaderMutex_);
    loaderStop_ = true;
  }
  loaderWake_.notify_all();
  loader_.join();
  window_.makeCurrent(true);
}

}  // namespace bg
