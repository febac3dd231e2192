#pragma once
// Triangle meshes of the primitive shapes, sized like the engine's primitives: unit box, sphere
// of diameter 1, cylinder and capsule 2 high and 1 across, plane 10 x 10 facing up.
#include <string>
#include <vector>

namespace bg::gl {

struct MeshData {
  std::vector<float> vertices;  // x y z nx ny nz per vertex
  std::vector<unsigned> indices;
};

/// The named primitive; an unknown name gives the box so that a typo still shows something.
MeshData makePrimitive(const std::string& name);

}  // namespace bg::gl
