/*
 * Runs a coroutine from start() that writes a growing prefix of fullText to the label and waits
 * between steps. Lengths are counted in UTF-8 characters and converted to bytes only for the cut.
 */
#include "gameplay/TypeWriterEffect.hpp"

#include <stdexcept>

#include "platform/ui.hpp"
#include "platform/registry.hpp"

namespace {

/// Byte length of the first `chars` characters of UTF-8 text, so a step never splits a character.
std::size_t prefixBytes(const std::string& text, std::size_t chars) {
  // Each pass takes a lead byte and then its continuation bytes (10xxxxxx). For "aéb" and two
  // characters the result is 3, as "é" takes two bytes.
  std::size_t i = 0;
  for (std::size_t n = 0; n < chars && i < text.size(); ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// Counts the bytes that are not continuation bytes, which is one per character in valid UTF-8.
std::size_t characterCount(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

void TypeWriterEffect::start() { startRoutine(ShowText()); }

bg::Routine TypeWriterEffect::ShowText() {
  const std::size_t length = characterCount(fullText);
  // The first pass has i = 0 and blanks the label; an empty fullText never touches it.
  for (std::size_t i = 0; i < length; ++i) {
    currentText = fullText.substr(0, prefixBytes(fullText, i));
    auto* label = object().getComponent<bg::Text>();
    if (!label) throw std::runtime_error("TypeWriterEffect needs a Text label on " + object().path());
    label->text = currentText;
    co_await bg::WaitSeconds{delay};
  }
}

void TypeWriterEffect::describe(bg::ClassBuilder<TypeWriterEffect>& b) {
  b.field("delay", &TypeWriterEffect::delay)
      .field("fullText", &TypeWriterEffect::fullText)
      .field("currentText", &TypeWriterEffect::currentText);
}
