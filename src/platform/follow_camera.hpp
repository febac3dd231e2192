#pragma once
// A camera rig that trails the active object of a tag (the bus): one camera object serves every
// bus of a level, whichever of them the level switches on. It never ends up behind a wall.
// The player's camera view (settings camera.view, cycled with the "camera" action) picks where it
// sits: behind ("follow", "near", "far"), in the driver's seat ("driver") or above ("top").
#include <string>

#include "platform/engine.hpp"
#include "platform/ref.hpp"

namespace bg {

/// Places its own object (a camera) behind and above the target each late update, looking at it.
class FollowCamera : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<FollowCamera>& b);
  /// Tag of the object trailed: the first active one with it.
  std::string targetTag = "Player";
  Vec3 offset{0, 6, -14};  ///< in the target's frame: up and behind
  float lookHeight = 2.0f;  ///< the point looked at, above the target's origin
  float wallGap = 0.4f;     ///< how far short of a wall a pulled-in camera stops
  Vec3 seat{0, 2.3f, 5.7f};  ///< the driver's eye in the target's frame: just past the windscreen, which is opaque
  float topHeight = 42.0f;    ///< the top-down view's height above the target
  bool shaking = false;       ///< a shake is running (set by the camera)
  /// Inset cameras shown as side mirrors in the driver's seat (switched on only there).
  ObjRef leftMirror, rightMirror;
  Vec3 mirrorPoint{1.45f, 2.35f, 5.3f};  ///< the right mirror in the target's frame (the left one at -x)
  void lateUpdate() override;
  void onGui() override;

  /// Where the camera goes on its line of sight from `from` (the looked-at point) to `wanted`:
  /// `wanted`, or just short of the first solid collider in between that is not part of `target`.
  Vec3 pullIn(const Object& target, const Vec3& from, const Vec3& wanted) const;

  /// The view in use: the settings' camera view, or this run's own when no settings are installed.
  static const std::string& view();
  /// The view after `now` in the cycle of the "camera" action: follow, near, driver, top.
  static std::string nextView(const std::string& now);
  /// Moves to the next view and keeps it (in the settings, so it holds for later levels and runs).
  static void cycleView();

  /// Every follow camera shakes for a moment: strength 0..1 (1 = a crash at full speed).
  static void shakeAll(float strength);

private:
  TagFollow targetTagId_;
  // pullIn, answered once per frame for every camera that asks the same.
  Vec3 pullInShared(const Object& target, const Vec3& from, const Vec3& wanted) const;
  void placeMirrors(const Object* target, const Vec3& at, const Vec3& ahead, const Vec3& side, bool shown);
  double shakeUntil_ = 0.0;
  float shakeStrength_ = 0.0f;
  double shakeSeen_ = -1.0;  // when the last shake this camera took up was asked for
};

}  // namespace bg
