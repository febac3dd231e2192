#include "platform/gui.hpp"

#include "platform/input.hpp"
#include "platform/overlay.hpp"

namespace bg {

namespace {
// Items asked for outside a pass pile up until someone clears them; a component that asks every
// frame must not grow them without bound, so the oldest half goes once the cap is reached.
constexpr std::size_t kMaxCallItems = 1024;
}  // namespace

void Gui::record(GuiItem item) {
  if (inPass_) {
    current_.push_back(std::move(item));
    return;
  }
  if (calls_.size() >= kMaxCallItems) calls_.erase(calls_.begin(), calls_.begin() + kMaxCallItems / 2);
  calls_.push_back(std::move(item));
}

void Gui::label(const Rect& r, const std::string& text, const GuiStyle& style) {
  record({GuiItem::Label, r, text, style});
}

bool Gui::button(const Rect& r, const std::string& text) {
  record({GuiItem::Button, r, text, GuiStyle{TextAnchor::MiddleCenter, 14, Color{1, 1, 1, 1}}});
  if (!inPass_ || !presses_) return false;
  for (const auto& p : *presses_)
    if (r.contains(p.x, p.y)) return true;
  return false;
}

void Gui::beginPass(const std::vector<PointerPress>* presses) {
  inPass_ = true;
  presses_ = presses;
  current_.clear();
  overlay().clear();
}

void Gui::endPass() {
  inPass_ = false;
  presses_ = nullptr;
  last_.swap(current_);
  current_.clear();
}

}  // namespace bg
