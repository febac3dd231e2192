#pragma once
// The live components of one type, kept by the components themselves, so backends and the frame
// never have to walk the whole scene to find them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace bg {

/// The components of one type that are enabled on active objects, in the order they came live.
/// The components keep it themselves, so backends need no scene walk each step; the serial tells
/// a new component apart from a removed one that had the same address. Adding and removing take
/// constant time (a removal leaves a hole that the next read closes), so a scene of many thousand
/// colliders loads and unloads in linear time.
template <class T> class LiveSet {
public:
  /// Adds c (again a no-op) and gives it a new liveSerial.
  void add(T* c) {
    if (where_.count(c)) return;
    c->liveSerial = ++serial_;
    where_.emplace(c, items_.size());
    items_.push_back(c);
    ++version_;
    note(c, true);
  }
  /// Takes c out (a no-op when it is not in).
  void remove(T* c) {
    auto it = where_.find(c);
    if (it == where_.end()) return;
    items_[it->second] = nullptr;
    where_.erase(it);
    ++holes_;
    ++version_;
    note(c, false);
  }
  /// The members in the order they joined; valid until the next add or remove.
  const std::vector<T*>& items() const {
    if (holes_) compact();
    return items_;
  }
  /// How many members there are.
  std::size_t size() const { return where_.size(); }
  /// Grows with every add and remove, so a reader can tell the set changed.
  std::uint64_t version() const { return version_; }

  /// One add or remove. `member` may be gone by now: only a join not followed by a leave of the
  /// same member names a live one.
  struct Change {
    T* member;
    std::uint64_t serial;  // the member's liveSerial while it was in
    bool joined;
  };
  /// Calls fn(change) for every add and remove after version `since`, oldest first, and returns
  /// true; returns false, calling nothing, when the set no longer remembers that far back (the
  /// reader then looks at items() as a whole). A reader that keeps up with a few changes at a time
  /// (a gate switching on, a coin taken) so never needs to walk a large set.
  template <class Fn> bool changesSince(std::uint64_t since, Fn&& fn) const {
    if (since > version_ || since < version_ - changes_.size()) return false;
    for (std::size_t i = changes_.size() - static_cast<std::size_t>(version_ - since); i < changes_.size(); ++i)
      fn(changes_[i]);
    return true;
  }

private:
  void compact() const {
    std::size_t n = 0;
    for (T* c : items_)
      if (c) {
        where_[c] = n;
        items_[n++] = c;
      }
    items_.resize(n);
    holes_ = 0;
  }

  // A scene load brings thousands of changes, and a reader then starts afresh anyway.
  static constexpr std::size_t kRemembered = 256;
  void note(T* c, bool joined) {
    if (changes_.size() == kRemembered) changes_.pop_front();
    changes_.push_back({c, c->liveSerial, joined});
  }

  std::deque<Change> changes_;
  mutable std::vector<T*> items_;
  mutable std::unordered_map<T*, std::size_t> where_;
  mutable std::size_t holes_ = 0;
  std::uint64_t version_ = 0;
  std::uint64_t serial_ = 0;
};

}  // namespace bg
