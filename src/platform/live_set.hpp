#pragma once
// The live components of one type, kept by the components themselves, so backends and the frame
// never have to walk the whole scene to find them.
#include <cstdint>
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
  }
  /// Takes c out (a no-op when it is not in).
  void remove(T* c) {
    auto it = where_.find(c);
    if (it == where_.end()) return;
    items_[it->second] = nullptr;
    where_.erase(it);
    ++holes_;
    ++version_;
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

  mutable std::vector<T*> items_;
  mutable std::unordered_map<T*, std::size_t> where_;
  mutable std::size_t holes_ = 0;
  std::uint64_t version_ = 0;
  std::uint64_t serial_ = 0;
};

}  // namespace bg
