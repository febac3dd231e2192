#pragma once
// Reveals a text on the label of its object one character at a time, in game time.
#include <string>

#include "platform/engine.hpp"

class TypeWriterEffect : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<TypeWriterEffect>& b);
  /// Seconds of game time between two reveal steps.
  float delay = 0.1f;
  std::string fullText;
  /// The part shown so far.
  std::string currentText;

  void start() override;
  /// Shows the first 0, 1, ... length-1 characters, one step per delay.
  bg::Routine ShowText();
};
