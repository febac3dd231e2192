#pragma once
// The level outcome controller: fail and complete panels, silence, banners, the completion event
// and the next action that unlocks the next level.
#include "platform/engine.hpp"
#include "state/cross_scene.hpp"

namespace bg {
class Registry;
}
void registerLevel(bg::Registry& reg);

class Gamecontroller : public bg::Component {
 public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Gamecontroller>& b);
  static bg::Ref<Gamecontroller> instance;
  /// Open a level selection by itself at the next menu start.
  static inline bool& ms = NextMenu::ms;

  bg::ObjRef Fail_panel;
  bg::ObjRef Completepanel;
  bg::ObjRef jetcontroller;

  void start() override;
  void Level_fail();
  void LevelComplete();
  void Next();

 private:
  friend void registerLevel(bg::Registry& reg);
  /// Banners are shown by the first outcome of a play only.
  bool ads = true;
  void showOutcomeBanners();
};
