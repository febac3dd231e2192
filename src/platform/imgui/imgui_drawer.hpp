#pragma once
// Draws everything flat over the 3D scene with Dear ImGui, in this order: the retained UI
// controls from their screen rectangles, the immediate-mode GUI records, the ad placeholders,
// then the window's own overlays (touch controls, speed, frame rate).
#include <memory>
#include <string>

#include "platform/engine.hpp"
#include "platform/render.hpp"
#include "platform/input_map.hpp"

namespace bg {

class ImguiDrawer {
public:
  ImguiDrawer();
  ~ImguiDrawer();
  ImguiDrawer(const ImguiDrawer&) = delete;
  ImguiDrawer& operator=(const ImguiDrawer&) = delete;

  /// Takes the window and GL context of an SdlWindow (nativeWindow/nativeContext).
  bool init(void* sdlWindow, void* glContext, std::string& error);
  void processEvent(const void* sdlEvent);

  void beginFrame();
  /// When the first thing the UI would draw is a see-through colour over the whole w x h screen
  /// (a menu's tint), its colour: the scene then blends it in as it draws, and drawRetainedUi
  /// leaves it out. A software GL pays a whole screen of blending for such a rectangle.
  /// Call before the scene is drawn, each frame; false (and nothing left out) otherwise.
  bool takeBackdrop(const Engine& engine, int w, int h, Color& out);
  void drawRetainedUi(const Engine& engine);
  /// A ring around the control that keyboard and controller navigation has selected.
  void drawFocus(const Engine& engine);
  void drawGuiRecords(const Gui& gui);
  /// The flat shapes of the last GUI pass (the minimap, the dashboard dial).
  void drawOverlay();
  void drawAds(const AdOverlayLayout& ads);
  void drawTouchControls(const TouchLayout& layout, const TouchReading& reading);
  void drawSpeed(float kmh, int w, int h);
  /// One line of renderer figures in the top-left corner, on a dark strip so it reads on any scene.
  void drawDebugOverlay(const std::string& line);
  /// The red dot in the top-right corner that says a recording is running.
  void drawRecordingDot(int w, int h);
  /// Renders the recorded draw lists into the current GL framebuffer.
  void endFrame();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bg
