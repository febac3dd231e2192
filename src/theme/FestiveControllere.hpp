#pragma once
// Applies the stored look to a scene: its two object sets, the sky and the tint of two glow materials.
#include <string>

#include "platform/engine.hpp"
#include "platform/render.hpp"

class FestiveControllere : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<FestiveControllere>& b);
  bg::List<bg::ObjRef> NormalUi;
  bg::List<bg::ObjRef> FestiveUi;
  /// The look last applied.
  std::string condition;
  /// Entry 0: the normal sky, entry 1: the festive sky.
  bg::List<bg::MaterialRef> skyboxes;
  bg::MaterialRef glowParent;
  bg::MaterialRef glowChild;

  inline static const bg::Color kNormalGlow{1.0f, 0.0f, 0.0f, 1.0f};
  inline static const bg::Color kFestiveGlow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};

  void start() override;
  /// "Festive" shows the festive look; any other text the normal one.
  void ChangeCondition(std::string cond);
};
