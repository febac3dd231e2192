/*
 * Holds the installed preference store and serves preferences from memory. Each write goes into
 * both the readable values and a pending batch, which is committed at once or, within
 * transactions, when the outermost one ends. A refused commit leaves the batch waiting, so the
 * next flush sends old and new values together.
 */
#include "platform/buffered_prefs.hpp"

#include "platform/log.hpp"

namespace bg {

namespace {
// Not owned: whoever installs the store must keep it alive until it is replaced or cleared with
// null.
PreferenceStore* g_store = nullptr;
}

PreferenceStore& prefs() {
  if (!g_store) throw std::logic_error("no preference store installed");
  return *g_store;
}
void installPrefs(PreferenceStore* store) { g_store = store; }
bool hasPrefs() { return g_store != nullptr; }

bool savePrefs(const std::function<void()>& writes) {
  try {
    writes();
    return true;
  } catch (const PreferenceWriteError&) {
    // The store keeps the values, retries them and has logged why; the notice tells the player.
    return false;
  }
}

std::string unsavedProgressMessage() {
  if (!g_store) return "";
  const std::string reason = g_store->unsavedReason();
  if (reason.empty()) return "";
  return "Progress could not be saved: " + reason + ". It will be retried.";
}

int BufferedPrefs::getInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  auto* v = std::get_if<int>(&it->second);
  // A value stored under another type reads as the default: after setFloat, getInt returns def.
  return v ? *v : def;
}
float BufferedPrefs::getFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  auto* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}
std::string BufferedPrefs::getString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

void BufferedPrefs::write(const std::string& key, PrefValue value) {
  values_.insert_or_assign(key, value);
  pending_.insert_or_assign(key, std::move(value));
  // Both maps are updated first, so if this throws, the new value is still readable and pending.
  if (depth_ == 0) flush();
}

void BufferedPrefs::transaction(const std::function<void()>& fn) {
  // Snapshots, so that a body that throws leaves no trace; the maps are a few dozen keys.
  auto values = values_;
  auto pending = pending_;
  ++depth_;
  try {
    fn();
  } catch (...) {
    --depth_;
    // A nested body that throws rolls back to its own start, not to that of the outer transaction.
    values_ = std::move(values);
    pending_ = std::move(pending);
    throw;
  }
  // Outside the try block, so a refused commit throws without a rollback and the values stay
  // pending.
  if (--depth_ == 0) flush();
}

bool BufferedPrefs::retryUnsaved() {
  try {
    flush();
    return true;
  } catch (const PreferenceWriteError&) {
    return false;
  }
}

void BufferedPrefs::flush() {
  if (pending_.empty()) return;
  try {
    if (simulated_) throw PrefCommitError("the disk is full", "database or disk is full (simulated)");
    commit(pending_);
  } catch (const PrefCommitError& e) {
    reason_ = e.reason;
    // Retries failing for the same reason log once; a different reason, or a failure after a
    // success, logs again.
    if (loggedReason_ != e.reason) {
      loggedReason_ = e.reason;
      log("Progress could not be saved: " + e.reason + ". It will be retried.");
      log(describe() + ": could not store " + std::to_string(pending_.size()) + " value(s) (" +
          pending_.begin()->first + (pending_.size() > 1 ? ", ..." : "") + "): " + e.what());
    }
    throw PreferenceWriteError(e.reason);
  }
  pending_.clear();
  if (!reason_.empty()) log("Progress saved again");
  reason_.clear();
  loggedReason_.clear();
}

// Drops writes not yet stored, so only what the backing storage holds is readable afterwards.
void BufferedPrefs::reload() {
  values_.clear();
  pending_.clear();
  reason_.clear();
  loggedReason_.clear();
  loadStored();
}

void BufferedPrefs::flushQuietly() noexcept {
  try {
    // Writes of an open transaction are left out, since its body has not finished.
    if (!pending_.empty() && depth_ == 0) flush();
  } catch (...) {
  }
}

}  // namespace bg
