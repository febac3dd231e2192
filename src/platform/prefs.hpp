#pragma once
// The preference store: everything the player owns, by key, surviving restarts.
#include <functional>
#include <stdexcept>
#include <string>

namespace bg {

/// A write that could not be saved yet. The store keeps the value (later reads see it) and saves it
/// with the next write; reason() says why, in words a player can read ("the disk is full").
class PreferenceWriteError : public std::runtime_error {
public:
  PreferenceWriteError() : std::runtime_error("Could not store preference value") {}
  explicit PreferenceWriteError(std::string reason)
      : std::runtime_error("Could not store preference value"), reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

private:
  std::string reason_;
};

/// Seven operations by key name. A key holds one value of one type; reading it as another type
/// gives that type's default, as an absent key does. A write is visible to every later read at once.
class PreferenceStore {
public:
  virtual ~PreferenceStore() = default;
  virtual int getInt(const std::string& key, int defaultValue = 0) const = 0;
  virtual float getFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
  virtual std::string getString(const std::string& key, const std::string& defaultValue = "") const = 0;
  /// Writes return once the value, and every value still waiting from earlier failures, is stored.
  /// When that fails they throw PreferenceWriteError; the values stay waiting and readable.
  virtual void setInt(const std::string& key, int value) = 0;
  virtual void setFloat(const std::string& key, float value) = 0;
  virtual void setString(const std::string& key, const std::string& value) = 0;
  virtual bool hasKey(const std::string& key) const = 0;
  /// Runs fn; the writes it makes are stored together in one commit, or none of them is. When fn
  /// throws, its writes are dropped and the error goes on; when the commit fails, they wait together.
  virtual void transaction(const std::function<void()>& fn) = 0;
  /// Tries again to store the values waiting; false when they still cannot be stored.
  virtual bool retryUnsaved() = 0;
  /// Why values are waiting to be stored; empty when everything written is stored.
  virtual std::string unsavedReason() const = 0;
  /// Reads the stored values again and forgets the waiting ones, as the next run of the game
  /// would find the store (for the scenario runner's `restart`).
  virtual void reload() = 0;
  /// From now on every write fails as on a full disk, reads still work (true) / writes work
  /// again (false). For tests and the scenario runner's `prefs-fail`.
  virtual void simulateWriteFailure(bool on) = 0;
};

/// The one accessor game code uses; the composition root installs the store.
PreferenceStore& prefs();
void installPrefs(PreferenceStore* store);
/// Whether a store is installed (engine code that runs in tests without one asks first).
bool hasPrefs();

/// Runs a handler's writes so that a store that cannot save now does not stop the handler: the
/// values wait in the store for the next write and the player is told. False when they wait.
bool savePrefs(const std::function<void()>& writes);

/// What the player is told while progress waits to be saved; empty when nothing waits.
std::string unsavedProgressMessage();

}  // namespace bg
