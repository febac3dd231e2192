#pragma once
// An in-memory preference store for unit tests, behind the same interface as the real one.
#include <map>
#include <string>
#include <variant>

#include "platform/prefs.hpp"

namespace bg {

class MemoryPrefs : public PreferenceStore {
public:
  int getInt(const std::string& key, int def = 0) const override;
  float getFloat(const std::string& key, float def = 0.0f) const override;
  std::string getString(const std::string& key, const std::string& def = "") const override;
  void setInt(const std::string& key, int v) override;
  void setFloat(const std::string& key, float v) override;
  void setString(const std::string& key, const std::string& v) override;
  bool hasKey(const std::string& key) const override;
  void simulateWriteFailure(bool on) override { failWrites = on; }

  /// Makes every later write fail, as a full disk would (for tests of callers).
  bool failWrites = false;

private:
  std::map<std::string, std::variant<int, float, std::string>> values_;
};

}  // namespace bg
