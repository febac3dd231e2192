/*
 * Opens an SDL window with an OpenGL context and turns SDL's event queue into named key, button,
 * axis and pointer events on an Input. open must succeed before poll, swap or makeCurrent are
 * used, since they work on the window without checking for it. poll drains the queue once per
 * call: device events go to Input, while window events and the reserved function keys come back as
 * WindowRequests for the caller to act on. The SDL handles live in Impl, which the rumble callback
 * also reads, and the destructor releases whatever open managed to create.
 */
#include "platform/sdl/sdl_window.hpp"
#include "platform/sdl/window_icon.hpp"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/haptics.hpp"

namespace bg {

namespace {

// An empty result means the key has no name here, and poll then queues nothing for it. The Android
// back key shares a name with Escape, and the keypad's Enter with Return.
std::string keyName(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return "Escape";
    case SDLK_SPACE: return "Space";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Return";
    case SDLK_UP: return "Up";
    case SDLK_DOWN: return "Down";
    case SDLK_LEFT: return "Left";
    case SDLK_RIGHT: return "Right";
    default: break;
  }
  // SDL's keycodes for letters and digits are their ASCII values, and F1 to F12 are consecutive,
  // so an offset is enough: SDLK_c is 2 past SDLK_a and gives "C".
  if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
  if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
  if (k >= SDLK_F1 && k <= SDLK_F12) return "F" + std::to_string(1 + (k - SDLK_F1));
  if (k == SDLK_TAB) return "Tab";
  return "";
}

// The controller's names, in the game's words (the D-pad's directions are plain directions).
std::string buttonName(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
    default: break;
  }
  // SDL returns null for a button it doesn't know, and a std::string must not be built from null.
  const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
  return n ? n : "";
}

// SDL's own strings for the triggers are "lefttrigger" and "righttrigger", so these two are
// renamed before falling back to SDL's name for the other axes.
std::string axisName(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "triggerleft";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "triggerright";
    default: break;
  }
  const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a));
  return n ? n : "";
}
}  // namespace

struct SdlWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::vector<SDL_GameController*> controllers;
  // Set once SDL_InitSubSystem has succeeded, so that the destructor's SDL_QuitSubSystem matches a
  // real start; SDL counts the two against each other.
  bool inited = false;
};

SdlWindow::SdlWindow() : impl_(std::make_unique<Impl>()) {}

SdlWindow::~SdlWindow() {
  // The installed callback holds a raw pointer to Impl, so it is replaced before the controllers
  // it loops over are closed and Impl goes away. The context then goes before its window, and the
  // subsystems last.
  installRumble(nullptr);
  for (auto* c : impl_->controllers) SDL_GameControllerClose(c);
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  if (impl_->inited) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

// A failure returns at once and leaves what was already created in Impl, where the destructor
// finds it.
bool SdlWindow::open(const WindowConfig& config, std::string& error) {
  // Touches arrive as touches (with their own pointer ids), not again as mouse clicks.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return false;
  }
  impl_->inited = true;
  // The list is read at the time of the call, so controllers plugged in later rumble too. A
  // strength of 0.5 gives 32767 for the low motor and 22528 for the high one; seconds become SDL's
  // milliseconds.
  installRumble([impl = impl_.get()](float strength, float seconds) {
    // Heavy motor for the knock, the light one a little less; controllers without motors say no.
    const auto low = static_cast<Uint16>(strength * 0xffff), high = static_cast<Uint16>(strength * 0xb000);
    for (SDL_GameController* c : impl->controllers)
      SDL_GameControllerRumble(c, low, high, static_cast<Uint32>(seconds * 1000));
  });
  // SDL reads these attributes when the window and context are created, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // A display that is gone (a monitor unplugged since) falls back to the first one.
  const int display = config.display < SDL_GetNumVideoDisplays() ? config.display : 0;
  // A saved position counts only when both coordinates are set; with just one of them the window
  // is centred on the chosen display.
  const int x = config.x && config.y ? *config.x : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  const int y = config.x && config.y ? *config.y : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  impl_->window = SDL_CreateWindow(config.title.c_str(), x, y, config.width, config.height, flags);
  if (!impl_->window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  if (!config.iconPath.empty()) setWindowIcon(impl_->window, config.iconPath);
  impl_->context = SDL_GL_CreateContext(impl_->window);
  if (!impl_->context) {
    error = std::string("cannot make an OpenGL 3.3 context: ") + SDL_GetError();
    return false;
  }
  // The swap interval belongs to the current context, and SDL_GL_CreateContext has just made the
  // new one current on this thread.
  SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
  fullscreen_ = config.fullscreen;
  return true;
}

void SdlWindow::setFullscreen(bool on) {
  if (!impl_->window) return;
  // fullscreen_ follows only when SDL reports success, so fullscreen() and placement() keep the
  // old state after a refusal.
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void SdlWindow::setVsync(bool on) {
  if (impl_->context) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

WindowPlacement SdlWindow::placement() const {
  WindowPlacement p;
  if (!impl_->window) return p;
  SDL_GetWindowPosition(impl_->window, &p.x, &p.y);
  SDL_GetWindowSize(impl_->window, &p.width, &p.height);
  // SDL gives a negative index when it can't tell the display; that becomes the first display.
  // Without a window the result stays at its defaults, with valid false.
  p.display = std::max(0, SDL_GetWindowDisplayIndex(impl_->window));
  p.fullscreen = fullscreen_;
  p.valid = p.width > 0 && p.height > 0;
  return p;
}

int SdlWindow::pixelWidth() const {
  int w = 0, h = 0;
  if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int SdlWindow::pixelHeight() const {
  int w = 0, h = 0;
  if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

void SdlWindow::swap() { SDL_GL_SwapWindow(impl_->window); }

// Passing a null context releases whatever context the calling thread has, which must happen
// before another thread can bind it.
void SdlWindow::makeCurrent(bool on) { SDL_GL_MakeCurrent(impl_->window, on ? impl_->context : nullptr); }

void* SdlWindow::nativeWindow() const { return impl_->window; }
void* SdlWindow::nativeContext() const { return impl_->context; }

WindowRequests SdlWindow::poll(Input& input) {
  WindowRequests req;
  int winW = 1, winH = 1;
  SDL_GetWindowSize(impl_->window, &winW, &winH);
  // Mouse coordinates are in window units; drawing is in pixels (they differ on high-density screens).
  const float sx = static_cast<float>(pixelWidth()) / static_cast<float>(std::max(winW, 1));
  const float sy = static_cast<float>(pixelHeight()) / static_cast<float>(std::max(winH, 1));
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The event is a local that the next SDL_PollEvent overwrites, so a tap must not keep the
    // pointer after it returns.
    if (eventTap) eventTap(&e);
    switch (e.type) {
      case SDL_QUIT: req.quit = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          req.focusLost = true;
          // A release that happens while another window has the focus may not arrive here, so held
          // input is let go now. Clearing mouseHeld_ also stops later motion from counting as a
          // drag.
          input.queueReleaseAll();
          mouseHeld_ = false;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          req.focusGained = true;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          req.resized = true;
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode k = e.key.keysym.sym;
        // The window's own keys break out before queueKeyDown, so Alt+Enter doesn't also press
        // Return in the game. Auto-repeat is skipped, or holding F11 would keep asking for a
        // toggle.
        if (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
          if (!e.key.repeat) req.toggleFullscreen = true;
          break;
        }
        if (k == SDLK_F12) {
          if (!e.key.repeat) req.screenshot = true;
          break;
        }
        if (k == SDLK_F8) {
          if (!e.key.repeat) req.cycleQuality = true;
          break;
        }
        if (k == SDLK_F9) {
          if (!e.key.repeat) req.toggleRecording = true;
          break;
        }
        if (!e.key.repeat) {
          const std::string name = keyName(k);
          if (!name.empty()) input.queueKeyDown(name);
        }
        break;
      }
      case SDL_KEYUP: {
        const std::string name = keyName(e.key.keysym.sym);
        if (!name.empty()) input.queueKeyUp(name);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseHeld_ = true;
        input.queuePointerDown(kMousePointer, static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy,
                               Device::Mouse);
        break;
      case SDL_MOUSEMOTION:
        // Motion is passed on only between a left press and its release; plain hovering queues
        // nothing.
        if (e.motion.which != SDL_TOUCH_MOUSEID && mouseHeld_)
          input.queuePointerMove(kMousePointer, static_cast<float>(e.motion.x) * sx, static_cast<float>(e.motion.y) * sy);
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // SDL negates the wheel's values when the system reports flipped scrolling; negating again
        // gives the same sign for both settings.
        input.queueWheel(static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseHeld_ = false;
        input.queuePointerUp(kMousePointer, static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Fingers come in 0..1 of the window.
        const float px = e.tfinger.x * static_cast<float>(pixelWidth());
        const float py = e.tfinger.y * static_cast<float>(pixelHeight());
        // Finger ids are never the mouse's.
        const long id = static_cast<long>(e.tfinger.fingerId & 0x7fffffff);
        if (e.type == SDL_FINGERDOWN) input.queuePointerDown(id, px, py, Device::Touch);
        else if (e.type == SDL_FINGERMOTION) input.queuePointerMove(id, px, py);
        else input.queuePointerUp(id, px, py);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // Here which is a device index, as SDL_GameControllerOpen expects; in the removal event
        // below it is an instance id, hence the comparison there. A controller that fails to open
        // is not stored.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) impl_->controllers.push_back(c);
        break;
      case SDL_CONTROLLERDEVICEREMOVED: {
        bool removed = false;
        std::erase_if(impl_->controllers, [&](SDL_GameController* c) {
          if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
          // The predicate closes the handle just before erase_if drops it from the list, so the
          // destructor can't close it a second time.
          SDL_GameControllerClose(c);
          removed = true;
          return true;
        });
        // A pulled cable sends no releases: nothing it held may stay held.
        if (removed) {
          // Input is given names without a controller's id, so each named button is released and
          // each named axis returned to 0, whichever were in use.
          for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (const std::string n = buttonName(static_cast<Uint8>(b)); !n.empty()) input.queueButtonUp(n);
          for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            if (const std::string n = axisName(static_cast<Uint8>(a)); !n.empty()) input.queuePadAxis(n, 0);
        }
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        const std::string name = buttonName(e.cbutton.button);
        if (name.empty()) break;
        if (e.type == SDL_CONTROLLERBUTTONDOWN) input.queueButtonDown(name);
        else input.queueButtonUp(name);
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        const std::string name = axisName(e.caxis.axis);
        // Raw values run from -32768 to 32767, so full left comes out a hair below -1. No dead
        // zone is applied here.
        if (!name.empty()) input.queuePadAxis(name, static_cast<float>(e.caxis.value) / 32767.0f);
        break;
      }
      default: break;
    }
  }
  return req;
}

}  // namespace bg
