/*
 * Polls the store's message about unsaved progress on each update, shows or hides a panel to
 * match, and asks the store to retry every retrySeconds while the message lasts.
 */
#include "state/SaveNotice.hpp"

#include "platform/prefs.hpp"
#include "platform/registry.hpp"

void SaveNotice::update() {
  std::string text = bg::unsavedProgressMessage();
  if (text.empty()) {
    sinceRetry_ = 0.0f;
  } else {
    // Real time: a paused game goes on retrying.
    sinceRetry_ += engine().time().unscaledDeltaTime();
    if (sinceRetry_ >= retrySeconds) {
      sinceRetry_ = 0.0f;
      bg::prefs().retryUnsaved();
      // Read again because the retry may have succeeded; the text is then empty and the panel
      // closes in this same update.
      text = bg::unsavedProgressMessage();
    }
  }
  if (!text.empty()) message->text = text;
  if (panel->activeSelf() != !text.empty()) panel->setActive(!text.empty());
}

void SaveNotice::describe(bg::ClassBuilder<SaveNotice>& b) {
  b.field("panel", &SaveNotice::panel)
      .field("message", &SaveNotice::message)
      .field("retrySeconds", &SaveNotice::retrySeconds);
}
