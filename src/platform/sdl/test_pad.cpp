/*
 * Attaches a virtual SDL game controller and drives it with text lines read from a FIFO, so
 * scripted input takes the same path as a real controller's. openFromEnvironment sets it up when
 * BUSGAME_TEST_PAD names a FIFO, and needs SDL's joystick subsystem running. poll then reads what
 * has arrived without waiting and sets the virtual buttons and axes, which SDL reports as events
 * when it next updates its joysticks.
 */
#include "platform/sdl/test_pad.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/log.hpp"

namespace bg {

namespace {
// Returns -1 for an unknown name, which poll checks before using the result as an index; axisNamed
// does the same.
int buttonNamed(const std::string& n) {
  static const struct {
    const char* name;
    SDL_GameControllerButton b;
  } names[] = {{"a", SDL_CONTROLLER_BUTTON_A},         {"b", SDL_CONTROLLER_BUTTON_B},
               {"x", SDL_CONTROLLER_BUTTON_X},         {"y", SDL_CONTROLLER_BUTTON_Y},
               {"back", SDL_CONTROLLER_BUTTON_BACK},   {"start", SDL_CONTROLLER_BUTTON_START},
               {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},  {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
               {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT}};
  for (const auto& e : names)
    if (n == e.name) return e.b;
  return -1;
}
int axisNamed(const std::string& n) {
  if (n == "leftx") return SDL_CONTROLLER_AXIS_LEFTX;
  if (n == "lefty") return SDL_CONTROLLER_AXIS_LEFTY;
  if (n == "triggerleft") return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
  if (n == "triggerright") return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  return -1;
}
}  // namespace

struct TestPad::Impl {
  int fd = -1;
  int device = -1;
  SDL_Joystick* joystick = nullptr;
  // Text read but not yet ended by a newline; it waits here for a later poll.
  std::string pending;
};

TestPad::TestPad() : impl_(std::make_unique<Impl>()) {}

TestPad::~TestPad() {
  // The joystick is closed before its virtual device is detached, and each step is skipped if
  // setup never got that far.
  if (impl_->joystick) SDL_JoystickClose(impl_->joystick);
  if (impl_->device >= 0) SDL_JoystickDetachVirtual(impl_->device);
  if (impl_->fd >= 0) close(impl_->fd);
}

void TestPad::openFromEnvironment() {
  const char* fifo = std::getenv("BUSGAME_TEST_PAD");
  if (!fifo || !*fifo) return;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // Declaring SDL's full axis and button counts lets the SDL_CONTROLLER constants serve directly
  // as indexes on the virtual joystick.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "busgame test controller";
  impl_->device = SDL_JoystickAttachVirtualEx(&desc);
  if (impl_->device < 0) {
    log(std::string("Test controller could not be attached: ") + SDL_GetError());
    return;
  }
  impl_->joystick = SDL_JoystickOpen(impl_->device);
  // Read and write: the open never waits for a writer, and the FIFO never reads as closed.
  impl_->fd = open(fifo, O_RDWR | O_NONBLOCK);
  log(impl_->joystick && impl_->fd >= 0 ? "Test controller attached" : "Test controller could not be opened");
}

void TestPad::poll() {
  // Also covers the case where no FIFO was asked for or setup failed, so poll can be called
  // regardless.
  if (impl_->fd < 0 || !impl_->joystick) return;
  char buf[256];
  ssize_t n;
  while ((n = read(impl_->fd, buf, sizeof buf)) > 0) impl_->pending.append(buf, static_cast<std::size_t>(n));
  std::size_t nl;
  // One read may bring several lines or half of one: "down a\nup" handles "down a" and keeps "up"
  // in pending.
  while ((nl = impl_->pending.find('\n')) != std::string::npos) {
    std::istringstream line(impl_->pending.substr(0, nl));
    impl_->pending.erase(0, nl + 1);
    std::string verb, what;
    float value = 0;
    line >> verb >> what;
    if ((verb == "down" || verb == "up") && buttonNamed(what) >= 0) {
      SDL_JoystickSetVirtualButton(impl_->joystick, buttonNamed(what), verb == "down" ? SDL_PRESSED : SDL_RELEASED);
    } else if (verb == "axis" && axisNamed(what) >= 0 && (line >> value)) {
      // Clamping keeps the product within Sint16: "axis leftx 0.5" sets 16383, and a value of 3
      // sets 32767. An axis line without a readable number is logged as unknown instead.
      const float v = value < -1 ? -1 : value > 1 ? 1 : value;
      SDL_JoystickSetVirtualAxis(impl_->joystick, axisNamed(what), static_cast<Sint16>(v * 32767));
    } else {
      log("Test controller: unknown line \"" + verb + " " + what + "\"");
    }
  }
}

}  // namespace bg
