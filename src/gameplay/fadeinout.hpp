#pragma once
// The fade image of the gameplay scene: fades in and out, and relays the end of each intro to the
// running level manager's hand-over.
#include "platform/engine.hpp"
#include "platform/ui.hpp"

class fadeinout : public bg::Component {
 public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<fadeinout>& b);
  static bg::Ref<fadeinout> instance;

  bg::Ref<bg::Image> ImageFade;
  bg::ObjRef Image_object;

  void start() override;

  void fade_in();
  void Fade_out();
  void object_close();
  void object_open();

  void GameStart();
  void Lvl6Start();
  void Lvl7Start();
  void Lvl8Start();
  void Lvl9Start();
  void Lvl10Start();
  void Lvl11Start();
  void Lvl12Start();
};
