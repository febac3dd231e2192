/*
 * Registers the canvas, its controls and the audio source, each under a string that must be new,
 * since Registry::add refuses a repeated name.
 */
#include "platform/audio.hpp"
#include "platform/register_platform.hpp"
#include "platform/ui.hpp"

namespace bg {

void registerUiComponents(Registry& reg) {
  registerClass<Canvas>(reg, "Canvas");
  registerClass<UIElement>(reg, "UIElement");
  registerClass<Text>(reg, "Text");
  registerClass<Image>(reg, "Image");
  registerClass<Button>(reg, "Button");
  registerClass<Slider>(reg, "Slider");
  registerClass<Scrollbar>(reg, "Scrollbar");
  registerClass<AudioSource>(reg, "AudioSource");
}

}  // namespace bg
