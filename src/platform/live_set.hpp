#pragma once
// The live components of one type, kept by the components themselves, so backends and the frame
// never have to walk the whole scene to find them.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace bg {

/// The components of one type that are enabled on active objects, in the order they came live.
/// The components keep it themselves, so backends need no scene walk each step; the serial tells
/// a new component apart from a removed one that had the same address.
template <class T> class LiveSet {
public:
  void add(T* c) {
    if (std::find(items_.begin(), items_.end(), c) != items_.end()) return;
    c->liveSerial = ++serial_;
    items_.push_back(c);
    ++version_;
  }
  void remove(T* c) {
    auto it = std::find(items_.begin(), items_.end(), c);
    if (it == items_.end()) return;
    items_.erase(it);
    ++version_;
  }
  const std::vector<T*>& items() const { return items_; }
  std::uint64_t version() const { return version_; }

private:
  std::vector<T*> items_;
  std::uint64_t version_ = 0;
  std::uint64_t serial_ = 0;
};

}  // namespace bg
