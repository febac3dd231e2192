/*
 * Commits a batch in memory, or throws before storing any of it, so a failed commit leaves values
 * and count unchanged.
 */
#include "platform/memory_prefs.hpp"

namespace bg {

void MemoryPrefs::commit(const PrefBatch& batch) {
  if (failWrites) throw PrefCommitError("the disk is full", "database or disk is full");
  if (!failCommitWithKey.empty() && batch.count(failCommitWithKey))
    throw PrefCommitError("the disk is full", "database or disk is full at key " + failCommitWithKey);
  for (const auto& [k, v] : batch) stored_.insert_or_assign(k, v);
  ++commits_;
}

}  // namespace bg
