#pragma once
// A person walking the pavements: its navigation agent takes it from one of its points to the
// next and back along the list, with a pause at each. Far from every bus it stands still with its
// agent off, so a town of walkers costs the crowd nothing where nobody sees them.
#include "platform/animator.hpp"
#include "platform/engine.hpp"
#include "platform/navigation.hpp"
#include "platform/registry.hpp"

class Pedestrian : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Pedestrian>& b);
  /// Where the walk turns: walked in order, then back (a point list of one is a place to stand).
  bg::List<bg::ObjRef> points;
  /// The longest pause at a point, in seconds; each pause is drawn from the game's random numbers.
  float pause = 4.0f;
  /// Beyond this many metres from every bus the walker stands still.
  float wakeDistance = 250.0f;
  /// The point the walker is heading for.
  int target = 0;

  void start() override;
  void update() override;

private:
  bool busNear() const;
  void advance();
  bg::Ref<bg::NavAgent> agent;
  bg::Ref<bg::Animator> anim;
  bool* walkFlag_ = nullptr;  // anim's "walk" flag (anim is found once, at start)
  int step_ = 1;
  double moveAt_ = 0;
  bool walking_ = false;
  bool woken_ = false;
};
