#pragma once
// The preference store: everything the player owns, by key, surviving restarts.
#include <stdexcept>
#include <string>

namespace bg {

/// A write that could not be stored; the stored value stays the old one.
class PreferenceWriteError : public std::runtime_error {
public:
  PreferenceWriteError() : std::runtime_error("Could not store preference value") {}
};

/// Seven operations by key name. A key holds one value of one type; reading it as another type
/// gives that type's default, as an absent key does. A write is visible to every later read at once.
class PreferenceStore {
public:
  virtual ~PreferenceStore() = default;
  virtual int getInt(const std::string& key, int defaultValue = 0) const = 0;
  virtual float getFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
  virtual std::string getString(const std::string& key, const std::string& defaultValue = "") const = 0;
  /// Writes return only once the value is stored; they throw PreferenceWriteError otherwise.
  virtual void setInt(const std::string& key, int value) = 0;
  virtual void setFloat(const std::string& key, float value) = 0;
  virtual void setString(const std::string& key, const std::string& value) = 0;
  virtual bool hasKey(const std::string& key) const = 0;
  /// From now on every write fails as on a full disk, reads still work (true) / writes work
  /// again (false). For tests and the scenario runner's `prefs-fail`.
  virtual void simulateWriteFailure(bool on) = 0;
};

/// The one accessor game code uses; the composition root installs the store.
PreferenceStore& prefs();
void installPrefs(PreferenceStore* store);

}  // namespace bg
