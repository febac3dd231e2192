#pragma once
// The windowed run: one window and GL context, the renderer and the UI drawer hooked into the
// engine's frame as a module, real frame time, desktop keys, screenshots and the loading bar.
//
// In the frame, render() draws the 3D scene (the GUI pass has not run yet), and endFrame() draws
// the flat layers in order (retained UI, immediate-mode GUI records of the pass just run, ad
// placeholders, overlays) and presents. Drawing the retained UI in endFrame rather than render
// keeps all flat layers in one UI frame.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.hpp"
#include "platform/gl/frame_fence.hpp"
#include "platform/gl/gl_renderer.hpp"
#include "platform/render.hpp"
#include "platform/sdl/sdl_window.hpp"
#include "platform/sdl/test_pad.hpp"

namespace bg {

class ImguiDrawer;
class SessionRecorder;

/// Where F12 screenshots go: the XDG pictures folder (XDG_PICTURES_DIR, or its entry in
/// user-dirs.dirs under configHome) when it exists, otherwise the data folder.
std::string screenshotFolder(const std::string& home, const std::string& configHome, const std::string& dataDir);

class WindowSession : public EngineModule {
public:
  WindowSession(Engine& engine, WindowConfig config, std::string dataDir);
  ~WindowSession() override;

  /// Opens the window, the renderer and the UI drawer and joins the engine's frame.
  bool open(std::string& error);
  /// Plays frames with real time until the player quits, or for `frames` frames; with a
  /// screenshot path the last frame is written there. Returns the exit code.
  /// Plays frames until quit or `frames`; with `fixedStep` every frame advances by that many
  /// seconds whatever the wall clock says.
  int run(std::optional<long> frames, const std::string& screenshot, std::optional<double> fixedStep = {});

  void beginFrame(Engine& engine) override;
  void render(Engine& engine) override;
  void endFrame(Engine& engine) override;

  /// A quality named on the command line ("" for the kept or measured one) and whether the
  /// per-frame draw figures show. Call before open().
  void setRenderOptions(const std::string& quality, bool debugOverlay);
  /// The quality drawn now.
  RenderQuality quality() const;
  /// Draw calls, instances and triangles of the last frame.
  const gl::RenderStats& renderStats() const;

  /// The session recorder F9 toggles (and whose dot shows while it records); F9's files go to folder.
  void setRecorder(SessionRecorder* recorder, std::string folder) {
    recorder_ = recorder;
    recordFolder_ = std::move(folder);
  }

  /// Writes the frame being drawn to path at its end; false when it could not be written.
  void captureNextFrame(std::string path) { capturePath_ = std::move(path); }
  bool lastCaptureOk() const { return captureOk_; }
  const SdlWindow& window() const { return window_; }

private:
  bool onScreenControlsWanted() const;
  void startLoadingBar();
  void stopLoadingBar();
  void saveScreenshot();
  void applySettingsChanges();
  void toggleFullscreen();
  void applyQuality(RenderQuality q, bool keep, const std::string& why);
  void measureForQuality(float dt);

  Engine& engine_;
  WindowConfig config_;
  std::string dataDir_;
  SdlWindow window_;
  TestPad testPad_;  // after the window: it goes before the window's SDL does
  std::unique_ptr<gl::GlRenderer> renderer_;
  std::unique_ptr<ImguiDrawer> drawer_;
  bool opened_ = false;
  gl::FrameFence fence_;  // the frame in flight
  std::string capturePath_;
  bool captureOk_ = false;
  bool screenshotRequested_ = false;
  std::uint64_t settingsSeen_ = 0;
  float smoothedFrame_ = 1.0f / 60.0f;
  std::string qualityOption_;
  bool debugOverlay_ = false;
  SessionRecorder* recorder_ = nullptr;
  std::string recordFolder_;
  // With no kept choice, frames drawn at medium are timed once and the quality follows from them.
  bool measuring_ = false;
  int measureSkip_ = 0;
  std::vector<float> measured_;
  // Where the last frame started and the frame time not yet handed on: a run that follows another
  // times its first frame from there, like every other frame, instead of from its own start.
  std::optional<std::chrono::steady_clock::time_point> lastFrameStart_;
  double frameCarry_ = 0;

  // The loading bar is drawn by a helper thread while the main thread builds a scene.
  std::thread loader_;
  std::mutex loaderMutex_;
  std::condition_variable loaderWake_;
  bool loaderStop_ = false;
};

}  // namespace bg
