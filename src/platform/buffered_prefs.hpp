#pragma once
// The part every preference store shares: values read from memory, writes that wait there when the
// backing storage fails and go out with the next write, transactions, and the failure notices.
#include <map>
#include <string>
#include <variant>

#include "platform/prefs.hpp"

namespace bg {

using PrefValue = std::variant<int, float, std::string>;
using PrefBatch = std::map<std::string, PrefValue>;

/// The backing storage refused a commit; nothing of the batch was kept.
struct PrefCommitError : std::runtime_error {
  /// reason: for the player ("the disk is full"); detail: for the log (the storage's own words).
  PrefCommitError(std::string reason, const std::string& detail) : std::runtime_error(detail), reason(std::move(reason)) {}
  std::string reason;
};

class BufferedPrefs : public PreferenceStore {
public:
  int getInt(const std::string& key, int def = 0) const override;
  float getFloat(const std::string& key, float def = 0.0f) const override;
  std::string getString(const std::string& key, const std::string& def = "") const override;
  void setInt(const std::string& key, int v) override { write(key, PrefValue(v)); }
  void setFloat(const std::string& key, float v) override { write(key, PrefValue(v)); }
  void setString(const std::string& key, const std::string& v) override { write(key, PrefValue(v)); }
  bool hasKey(const std::string& key) const override { return values_.count(key) > 0; }
  void transaction(const std::function<void()>& fn) override;
  bool retryUnsaved() override;
  std::string unsavedReason() const override { return pending_.empty() ? std::string() : reason_; }
  void simulateWriteFailure(bool on) override { simulated_ = on; }
  void reload() override;

  /// Every value readable now, by key (a session recording starts from them).
  const std::map<std::string, PrefValue, std::less<>>& values() const { return values_; }
  /// Values written but not stored yet.
  const PrefBatch& unsaved() const { return pending_; }

protected:
  /// Stores the whole batch in one durable commit, or nothing of it; throws PrefCommitError.
  virtual void commit(const PrefBatch& batch) = 0;
  /// Where the log says the failure happened ("Preferences database /x/prefs.sqlite3").
  virtual std::string describe() const = 0;
  /// Hands every stored value to loaded(), as at open.
  virtual void loadStored() = 0;
  /// A value found in the backing storage at open.
  void loaded(std::string key, PrefValue value) { values_.insert_or_assign(std::move(key), std::move(value)); }
  /// Stores what waits, swallowing a failure (for closing).
  void flushQuietly() noexcept;

private:
  void write(const std::string& key, PrefValue value);
  /// Commits everything waiting; throws PreferenceWriteError when the storage refuses.
  void flush();

  std::map<std::string, PrefValue, std::less<>> values_;
  PrefBatch pending_;
  int depth_ = 0;
  bool simulated_ = false;
  std::string reason_;        // why the last commit failed; empty once one succeeds
  std::string loggedReason_;  // the failure last logged, so each kind is logged once
};

}  // namespace bg
