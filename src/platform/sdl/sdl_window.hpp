#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, and the devices that play
// it (keyboard, mouse, touch, game controllers) turned into raw input events. What they mean to
// the game (axes, dead zones, on-screen controls) is the input map's business, not the window's.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/input.hpp"

namespace bg {

struct WindowConfig {
  std::string title = "busgame";
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::optional<int> x, y;  // unset: centred on the display
  int display = 0;
  bool vsync = true;
  std::string iconPath;  // a PNG; empty or unreadable keeps the system's icon
};

/// Where the window is at the end of a run, to be remembered for the next one.
struct WindowPlacement {
  bool valid = false;
  int x = 0, y = 0, width = 0, height = 0;  // in screen coordinates, not pixels
  int display = 0;
  bool fullscreen = false;
};

/// What the window asks of the loop after an event poll.
struct WindowRequests {
  bool quit = false;
  bool toggleFullscreen = false;  // F11, Alt+Enter
  bool screenshot = false;        // F12
  bool cycleQuality = false;      // F8
  bool toggleRecording = false;   // F9
  bool focusLost = false, focusGained = false;
  bool resized = false;
};

class SdlWindow {
public:
  SdlWindow();
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  /// Opens the window and its context; false with a message when the system has no display or GL.
  bool open(const WindowConfig& config, std::string& error);
  /// Reads every pending event: keys, pointers and controller buttons and axes are queued on
  /// input as raw events for the next snapshot.
  WindowRequests poll(Input& input);
  void swap();
  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  WindowPlacement placement() const;
  /// Waits for the display's refresh at each swap, or not.
  void setVsync(bool on);
  /// Size in pixels that drawing covers.
  int pixelWidth() const;
  int pixelHeight() const;
  /// Binds or releases the GL context on the calling thread.
  void makeCurrent(bool on);

  /// Sees every raw event first (the UI drawer needs them); opaque to code outside this folder.
  std::function<void(const void* event)> eventTap;

  void* nativeWindow() const;
  void* nativeContext() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool fullscreen_ = false;
  bool mouseHeld_ = false;
};

}  // namespace bg
