#include "diag/FPSDisplay.hpp"
#include "platform/registry.hpp"

#include <cmath>
#include <cstdio>

using namespace bg;

// Shown again, the overlay measures afresh rather than from where it stopped long ago.
void FPSDisplay::onEnable() { samples_ = 0; }

void FPSDisplay::update() {
  // Real time, so the overlay keeps measuring while the game is paused. The first frames are
  // averaged as they come (the first one read as it is), then each frame moves the figure a tenth
  // of the way: smoothing from nothing would show ten times the real rate on the first frame.
  if (samples_ < 10) ++samples_;
  const float gain = samples_ < 10 ? 1.0f / static_cast<float>(samples_) : 0.1f;
  deltaTime += (engine().time().unscaledDeltaTime() - deltaTime) * gain;
}

std::string FPSDisplay::format(float smoothed) {
  if (!(smoothed > 0.0f)) return "-- ms (-- fps)";
  const float ms = smoothed * 1000.0f;
  // A slow machine is shown as slow: the overlay exists to tell the real rate.
  const float fps = 1.0f / smoothed;
  // Rounded half away from zero, as the overlay has always shown it.
  const double msRounded = std::round(static_cast<double>(ms) * 10.0) / 10.0;
  const double fpsRounded = std::round(static_cast<double>(fps));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", msRounded, fpsRounded);
  return buf;
}

void FPSDisplay::onGui() {
  const int w = engine().screenWidth();
  const int h = engine().screenHeight();
  const Rect rect{0.0f, static_cast<float>(h / 2), static_cast<float>(w), static_cast<float>(2 * h / 10)};
  GuiStyle style;
  style.alignment = TextAnchor::UpperLeft;
  style.fontSize = 2 * h / 50;
  style.textColor = Color(0.9f, 0.0f, 0.0f, 1.0f);
  engine().gui().label(rect, format(deltaTime), style);
}

bool FPSToggle::shown = false;

void FPSToggle::start() { apply(); }

void FPSToggle::update() {
  if (!engine().input().keyDown("F10")) return;
  shown = !shown;
  apply();
}

void FPSToggle::apply() {
  if (auto* display = object().getComponent<FPSDisplay>(); display && display->enabled() != shown)
    display->setEnabled(shown);
}

void FPSDisplay::describe(bg::ClassBuilder<FPSDisplay>& b) {
  b.field("deltaTime", &FPSDisplay::deltaTime);
}

void FPSToggle::describe(bg::ClassBuilder<FPSToggle>& b) {
  b.staticField("shown", &FPSToggle::shown);
}
