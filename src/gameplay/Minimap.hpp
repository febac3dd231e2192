#pragma once
// A small map in a corner of the driving view: the streets around the bus from above (turned so
// the bus heads up), the route ahead as a line through the checkpoints still to pass, the next
// checkpoint and the bus stops marked. It keeps clear of the on-screen controls and the ads: top
// left, under the score.
#include <vector>

#include "platform/engine.hpp"

class Minimap : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Minimap>& b);
  std::string targetTag = "Player";
  std::string streetMaterial = "Road";  // boxes of this material are the streets
  float rangeMetres = 160.0f;           // from the bus to the map's edge
  bg::ObjRef controls;                  // shown while this is active (the driving controls)

  void start() override;
  void onGui() override;

  /// The map's square on a screen of w x h pixels.
  static bg::Rect area(int w, int h);

private:
  bg::TagFollow targetTagId_;
  struct Street {
    bg::Vec3 corners[4];
    bg::Vec3 centre;
    float reach = 0;  // from the centre to the farthest corner
  };
  std::vector<Street> streets_;
};
