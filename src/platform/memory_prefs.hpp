#pragma once
// An in-memory preference store for unit tests, behind the same interface as the real one; what it
// has "stored" (committed) is kept apart from what waits, as a file would be.
#include "platform/buffered_prefs.hpp"

namespace bg {

/// A preference store in memory for tests: commits can be made to fail, and what they stored is kept apart.
class MemoryPrefs : public BufferedPrefs {
public:
  /// Makes every later write fail, as a full disk would (for tests of callers).
  bool failWrites = false;
  /// A commit that holds this key fails as a whole (for tests of writes that must go together).
  std::string failCommitWithKey;
  /// What a restart would find: the values committed so far.
  const PrefBatch& stored() const { return stored_; }
  /// How many commits succeeded.
  int commits() const { return commits_; }

protected:
  void commit(const PrefBatch& batch) override;
  std::string describe() const override { return "Preferences in memory"; }
  void loadStored() override {
    for (const auto& [k, v] : stored_) loaded(k, v);
  }

private:
  PrefBatch stored_;
  int commits_ = 0;
};

}  // namespace bg
