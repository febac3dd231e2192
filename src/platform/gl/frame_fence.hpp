#pragma once
// Keeps at most one frame in flight: a fence goes in after each swap, and the next frame waits for
// it before it submits. Without it a swap that does not block (the offscreen driver, some
// compositors) lets the main thread queue frames far faster than the GL draws them. Needs a
// current context in every call.

namespace bg::gl {

class FrameFence {
public:
  FrameFence() = default;
  ~FrameFence();
  FrameFence(const FrameFence&) = delete;
  FrameFence& operator=(const FrameFence&) = delete;

  /// After a swap: marks the end of the frame just submitted (replacing an older mark).
  void markSwap();
  /// Before submitting a frame: waits until the GL has finished the previously marked one.
  /// Returns false when it gave up (the GL did not finish within the time limit or failed).
  bool waitPrevious();
  /// Drops the mark without waiting (before the context goes away).
  void release();

private:
  void* sync_ = nullptr;  // GLsync
};

}  // namespace bg::gl
