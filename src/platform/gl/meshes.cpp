/*
 * Generates the triangle data of the primitive shapes in code, as interleaved positions and
 * normals with an index list. makePrimitive picks a generator by name: box and plane place their
 * corners directly, while sphere, capsule and the cylinder's wall are profiles that lathe turns
 * about the y axis. The points go into a Builder, whose vertex calls return the indices that tri
 * and quad then join, so a vertex is added before a triangle names it.
 */
#include "platform/gl/meshes.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace bg::gl {

namespace {

struct Builder {
  MeshData m;
  // Six floats make one vertex, so the new index is the float count over six, less one: after the
  // second call 12 / 6 - 1 = 1.
  unsigned vertex(float x, float y, float z, float nx, float ny, float nz) {
    m.vertices.insert(m.vertices.end(), {x, y, z, nx, ny, nz});
    return static_cast<unsigned>(m.vertices.size() / 6 - 1);
  }
  // Triangles wind so that the cross product of their edges points out of the shape.
  void tri(unsigned a, unsigned b, unsigned c) { m.indices.insert(m.indices.end(), {a, b, c}); }
  // Corners must go round the outline in order; both triangles then share the diagonal a to c and
  // wind the same way.
  void quad(unsigned a, unsigned b, unsigned c, unsigned d) {
    tri(a, b, c);
    tri(a, c, d);
  }
};

MeshData box() {
  Builder b;
  const float h = 0.5f;
  // Each face: normal n and two in-plane axes u, v with u x v = n.
  const float faces[6][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1},  {-1, 0, 0, 0, 0, 1, 0, 1, 0},
                             {0, 1, 0, 0, 0, 1, 1, 0, 0},  {0, -1, 0, 1, 0, 0, 0, 0, 1},
                             {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, 0, 1, 0, 1, 0, 0}};
  for (const auto& f : faces) {
    const float n[3] = {f[0], f[1], f[2]}, u[3] = {f[3], f[4], f[5]}, v[3] = {f[6], f[7], f[8]};
    unsigned idx[4];
    // Counter-clockwise in u and v, which with u x v = n winds outward. Faces share no corners
    // because each needs its own flat normal, hence 24 vertices.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
      const float cu = corners[k][0], cv = corners[k][1];
      idx[k] = b.vertex(h * (n[0] + cu * u[0] + cv * v[0]), h * (n[1] + cu * u[1] + cv * v[1]),
                        h * (n[2] + cu * u[2] + cv * v[2]), n[0], n[1], n[2]);
    }
    b.quad(idx[0], idx[1], idx[2], idx[3]);
  }
  return b.m;
}

MeshData plane() {
  Builder b;
  const unsigned a = b.vertex(-5, 0, -5, 0, 1, 0), c = b.vertex(-5, 0, 5, 0, 1, 0);
  const unsigned d = b.vertex(5, 0, 5, 0, 1, 0), e = b.vertex(5, 0, -5, 0, 1, 0);
  b.quad(a, c, d, e);
  return b.m;
}

constexpr int kSegments = 24;
constexpr float kPi = std::numbers::pi_v<float>;

// A surface of revolution about y: profile points (radius, height, normal radius, normal y).
MeshData lathe(const std::vector<std::array<float, 4>>& profile) {
  Builder b;
  const unsigned rows = static_cast<unsigned>(profile.size());
  // Column 24 repeats the positions of column 0, so the quads below never have to wrap round.
  for (const auto& p : profile)
    for (int s = 0; s <= kSegments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / kSegments;
      const float cx = std::cos(a), cz = std::sin(a);
      b.vertex(p[0] * cx, p[1], p[0] * cz, p[2] * cx, p[3], p[2] * cz);
    }
  const unsigned stride = kSegments + 1;
  for (unsigned r = 0; r + 1 < rows; ++r)
    for (unsigned s = 0; s < static_cast<unsigned>(kSegments); ++s) {
      const unsigned i0 = r * stride + s, i1 = i0 + 1, j0 = i0 + stride, j1 = j0 + 1;
      // Profiles run from bottom to top, so (i0, j0, j1) faces outward.
      b.quad(i0, j0, j1, i1);
    }
  return b.m;
}

std::vector<std::array<float, 4>> hemisphereRows(float radius, float centerY, bool top, int steps) {
  std::vector<std::array<float, 4>> rows;
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / steps;
    // Both halves climb, from -90 to 0 degrees or from 0 to 90, because lathe's winding depends on
    // a rising profile.
    const float phi = top ? t * kPi / 2 : -kPi / 2 + t * kPi / 2;
    rows.push_back({radius * std::cos(phi), centerY + radius * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
  return rows;
}

MeshData sphere() { return lathe([] {
  auto rows = hemisphereRows(0.5f, 0, false, 8);
  auto up = hemisphereRows(0.5f, 0, true, 8);
  // Both halves contain the equator at the same height; the second copy is dropped, leaving 9 + 8
  // = 17 rows.
  rows.insert(rows.end(), up.begin() + 1, up.end());
  return rows;
}()); }

MeshData capsule() {
  auto rows = hemisphereRows(0.5f, -0.5f, false, 6);
  auto up = hemisphereRows(0.5f, 0.5f, true, 6);
  // Here both equators stay: they lie at -0.5 and 0.5, and the band lathe puts between them is the
  // straight wall.
  rows.insert(rows.end(), up.begin(), up.end());
  return lathe(rows);
}

MeshData cylinder() {
  MeshData side = lathe({{0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}});
  Builder b;
  b.m = std::move(side);
  for (float y : {-1.0f, 1.0f}) {
    const float ny = y;
    // The caps need their own rim vertices, as the wall's normals point sideways. Indices continue
    // after the wall's 2 x 25 vertices, so the first centre is 50.
    const unsigned center = b.vertex(0, y, 0, 0, ny, 0);
    unsigned first = 0;
    for (int s = 0; s <= kSegments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / kSegments;
      const unsigned v = b.vertex(0.5f * std::cos(a), y, 0.5f * std::sin(a), 0, ny, 0);
      if (s == 0) first = v;
    }
    for (unsigned s = 0; s < static_cast<unsigned>(kSegments); ++s) {
      // Seen from above the rim runs clockwise, so the two caps take opposite orders to face
      // outward.
      if (y > 0) b.tri(center, first + s + 1, first + s);
      else b.tri(center, first + s, first + s + 1);
    }
  }
  return b.m;
}

}  // namespace

MeshData makePrimitive(const std::string& name) {
  if (name == "plane") return plane();
  if (name == "sphere") return sphere();
  if (name == "cylinder") return cylinder();
  if (name == "capsule") return capsule();
  return box();
}

}  // namespace bg::gl
