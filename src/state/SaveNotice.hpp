#pragma once
// Tells the player, on screen, that progress is waiting to be saved, and asks the store now and
// then to try again, so that freed disk space is used even when the game writes nothing new.
#include "platform/engine.hpp"
#include "platform/ui.hpp"

class SaveNotice : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<SaveNotice>& b);
  bg::ObjRef panel;             // switched on while progress waits
  bg::Ref<bg::Text> message;    // "Progress could not be saved: <reason>. It will be retried."
  float retrySeconds = 5.0f;    // real time between retries while progress waits

  void update() override;

private:
  float sinceRetry_ = 0.0f;
};
