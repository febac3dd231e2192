#include "platform/audio.hpp"
#include "platform/register_platform.hpp"
#include "platform/ui.hpp"

namespace bg {

template <class T> static ClassBuilder<T>& rectFields(ClassBuilder<T>& b) {
  return b.field("anchorMin", &T::anchorMin)
      .field("anchorMax", &T::anchorMax)
      .field("pivot", &T::pivot)
      .field("anchoredPosition", &T::anchoredPosition)
      .field("sizeDelta", &T::sizeDelta)
      .field("raycastTarget", &T::raycastTarget);
}

void registerUiComponents(Registry& reg) {
  ClassBuilder<Canvas>(reg, "Canvas", true)
      .field("referenceWidth", &Canvas::referenceWidth)
      .field("referenceHeight", &Canvas::referenceHeight)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("sortOrder", &Canvas::sortOrder);
  {
    ClassBuilder<UIElement> b(reg, "UIElement", true);
    rectFields(b);
  }
  {
    ClassBuilder<Text> b(reg, "Text", true);
    rectFields(b).field("text", &Text::text).field("fontSize", &Text::fontSize).field("color", &Text::color)
        .field("alignment", &Text::alignmentIndex);
  }
  {
    ClassBuilder<Image> b(reg, "Image", true);
    rectFields(b).field("color", &Image::color);
  }
  {
    ClassBuilder<Button> b(reg, "Button", true);
    rectFields(b).field("onClick", &Button::onClick).field("interactable", &Button::interactable);
  }
  {
    ClassBuilder<Slider> b(reg, "Slider", true);
    rectFields(b)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::sceneValue)
        .field("interactable", &Slider::interactable)
        .field("onValueChanged", &Slider::onValueChanged);
  }
  {
    ClassBuilder<Scrollbar> b(reg, "Scrollbar", true);
    rectFields(b).field("value", &Scrollbar::value);
  }
  ClassBuilder<AudioSource>(reg, "AudioSource", true)
      .field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("ui", &AudioSource::ui);
}

}  // namespace bg
