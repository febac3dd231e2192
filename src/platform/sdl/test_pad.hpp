#pragma once
// A test hook, for tests in a real window only: with BUSGAME_TEST_PAD naming a FIFO, a virtual
// game controller is attached and the lines written to the FIFO work it ("down a", "up a",
// "axis lefty -1"), so the controller's events come through SDL as a real one's do.
#include <memory>
#include <string>

namespace bg {

class TestPad {
public:
  TestPad();
  ~TestPad();
  TestPad(const TestPad&) = delete;
  TestPad& operator=(const TestPad&) = delete;
  /// Attaches the controller when the environment asks for one (after the window opened).
  void openFromEnvironment();
  /// Applies the lines written since the last call.
  void poll();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bg
