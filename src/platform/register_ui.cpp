#include "platform/audio.hpp"
#include "platform/register_platform.hpp"
#include "platform/ui.hpp"

namespace bg {

template <> struct Codec<AudioClip> {
  static const char* type() { return "audio clip file name"; }
  static void load(AudioClip& v, const Json& j, FieldLoad&) {
    if (j.is_null()) {
      v = {};
      return;
    }
    if (!j.is_string()) throw FieldError("expected an audio clip file name");
    v.name = j.get<std::string>();
  }
  static Value get(const AudioClip& v) { return v.name; }
  static void set(AudioClip& v, const Value& x) {
    if (auto* s = std::get_if<std::string>(&x)) v.name = *s;
    else throw FieldError("expected an audio clip file name");
  }
};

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
      .field("playOnAwake", &AudioSource::playOnAwake);
}

}  // namespace bg
