#include "platform/gl/frame_fence.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

namespace bg::gl {

namespace {
// A frame that has not finished in this long is not coming: the frame goes on without it rather
// than freezing the game on a lost context.
constexpr GLuint64 kWaitLimitNs = 2'000'000'000ull;
}  // namespace

FrameFence::~FrameFence() { release(); }

void FrameFence::markSwap() {
  release();
  sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // The fence must reach the GL, or a wait on it could only time out.
  glFlush();
}

bool FrameFence::waitPrevious() {
  if (!sync_) return true;
  const GLenum r = glClientWaitSync(static_cast<GLsync>(sync_), GL_SYNC_FLUSH_COMMANDS_BIT, kWaitLimitNs);
  release();
  return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED;
}

void FrameFence::release() {
  if (sync_) glDeleteSync(static_cast<GLsync>(sync_));
  sync_ = nullptr;
}

}  // namespace bg::gl
