#include "platform/gui.hpp"

#include "platform/input.hpp"

namespace bg {

void Gui::label(const Rect& r, const std::string& text, const GuiStyle& style) {
  (inPass_ ? current_ : calls_).push_back({GuiItem::Label, r, text, style});
}

bool Gui::button(const Rect& r, const std::string& text) {
  (inPass_ ? current_ : calls_).push_back({GuiItem::Button, r, text, {}});
  if (!inPass_ || !presses_) return false;
  for (const auto& p : *presses_)
    if (r.contains(p.x, p.y)) return true;
  return false;
}

void Gui::beginPass(const std::vector<PointerPress>* presses) {
  inPass_ = true;
  presses_ = presses;
  current_.clear();
}

void Gui::endPass() {
  inPass_ = false;
  presses_ = nullptr;
  last_.swap(current_);
  current_.clear();
}

}  // namespace bg
