#pragma once
// On the bus: reaching a finish trigger pays the level's reward, freezes the bus and completes the
// level (the ambulance and passenger finishes after a short hand-over); an obstacle fails it.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

namespace bg {
class Registry;
}
void registerLevel(bg::Registry& reg);

class LevelFinish : public bg::Component {
 public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<LevelFinish>& b);
  static bool pass;
  /// The reward paid at the last finish.
  static int score;

  bg::ObjRef nurse;
  bg::ObjRef ambulance;
  bg::ObjRef passanger;

  void start() override;
  void onTriggerEnter(bg::Collider& other) override;
  void onCollisionEnter(const bg::Collision& collision) override;
  void delaykinematicfalse();
  void Delayy();

 private:
  friend void registerLevel(bg::Registry& reg);
  bg::Ref<bg::Rigidbody> rb;
  /// The reward is paid once per play: the released bus may enter the finish again.
  bool paid_ = false;
  void payReward(const std::string& finishTag);
  void handOverAndComplete(bg::ObjRef& shown);
};
