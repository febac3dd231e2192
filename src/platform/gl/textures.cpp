/*
 * Paints textures pixel by pixel from hashed noise and simple geometry, with no random state, so a
 * name yields the same bytes each time. A painter makes a Canvas, walks its pixels through each()
 * and returns the image; where shapes meet, the first test that matches a pixel usually paints it
 * and returns, so the order of the tests decides what lies on top. textureLayers() fixes the layer
 * order, textureLayer() turns a name into its index, and generateTexture() picks the painter by
 * the same name. The clouds share the noise but fill a one-channel buffer of their own.
 */
#include "platform/gl/textures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/render.hpp"

namespace bg::gl {

namespace {

constexpr int N = kTextureSize;

// Unsigned arithmetic wraps by definition, so the large products are well defined. The shifts fold
// high bits into the low ones, which are the bits rnd() keeps.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Keeps the low 24 bits, which a float holds exactly, and divides by their maximum, so both 0 and
// 1 can come out.
float rnd(int x, int y, std::uint32_t seed) {
  return static_cast<float>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xffffff) / 16777215.0f;
}

// Value noise on a lattice of `cells` per side that wraps, so the texture tiles.
float valueNoise(float u, float v, int cells, std::uint32_t seed) {
  const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // The double modulo brings negative indices into range and makes the column after the last one
  // column 0: with cells = 4, at(4, j) equals at(0, j), which hides the seam between repeats.
  auto at = [&](int i, int j) { return rnd(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  // Smoothstep weights have slope 0 at both ends of a cell, so lattice lines do not show as
  // creases; fx = 0.25 gives 0.15625.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

// Sums octaves of noise, each with twice the cells and half the weight of the one before, then
// divides by the total weight to stay in 0..1: three octaves weigh 0.5 + 0.25 + 0.125 = 0.875.
// Cell counts stay whole, so the sum tiles like its parts. octaves must be at least 1, or the
// division is 0 / 0.
float fbm(float u, float v, int cells, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * valueNoise(u, v, cells << o, seed + static_cast<std::uint32_t>(o));
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

// The square image a painter fills. It starts with all bytes at 255, white and tinted, which
// already is the "plain" layer.
struct Canvas {
  TextureImage img;
  Canvas() {
    img.size = N;
    img.rgba.assign(static_cast<std::size_t>(N) * N * 4, 255);
  }
  // Colour 0..1; tinted: the material's colour multiplies this pixel.
  void set(int x, int y, float r, float g, float b, bool tinted) {
    // x and y must lie in 0..N-1. each() guarantees that; a painter that computes its own
    // positions has to clip them first.
    unsigned char* p = &img.rgba[(static_cast<std::size_t>(y) * N + x) * 4];
    // Adding 0.5 rounds to the nearest byte instead of truncating: 0.5 becomes 128.
    p[0] = static_cast<unsigned char>(std::clamp(r, 0.0f, 1.0f) * 255.0f + 0.5f);
    p[1] = static_cast<unsigned char>(std::clamp(g, 0.0f, 1.0f) * 255.0f + 0.5f);
    p[2] = static_cast<unsigned char>(std::clamp(b, 0.0f, 1.0f) * 255.0f + 0.5f);
    p[3] = tinted ? 255 : 0;
  }
  void grey(int x, int y, float v, bool tinted) { set(x, y, v, v, v, tinted); }
  // Calls f row by row with the pixel's indices and its centre in texture coordinates: x = 0 gives
  // u = 0.5 / 256 and x = 255 gives 255.5 / 256, so u and v stay strictly between 0 and 1.
  template <class F> void each(F f) {
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) f(x, y, (static_cast<float>(x) + 0.5f) / N, (static_cast<float>(y) + 0.5f) / N);
  }
};

float fract(float x) { return x - std::floor(x); }

TextureImage asphalt() {
  // Across the whole road (12 m) once, 8 m along per repeat: kerb stones at both edges, solid
  // white edge lines, grainy tarmac with darker patches in between.
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    // Distance to the nearer side, so one set of tests paints both edges. At 12 m across, the
    // 0.025 kerb is 30 cm wide and the line from 0.05 to 0.065 is 18 cm.
    const float edge = std::min(u, 1 - u);
    if (edge < 0.025f) {
      // v * 8 counts metres, so a joint falls on each metre: one pixel row in every 32.
      const bool joint = fract(v * 8) < 0.03f;
      // Integer division gives each 3 x 3 block of pixels one shared value, a coarser speckle than
      // the tarmac's.
      c.grey(x, y, joint ? 0.45f : 0.7f + 0.08f * rnd(x / 3, y / 3, 7), false);
      return;
    }
    if (edge < 0.03f) {
      c.grey(x, y, 0.3f, false);  // the kerb's shadow line on the road
      return;
    }
    if (edge > 0.05f && edge < 0.065f) {
      c.grey(x, y, 0.82f + 0.08f * rnd(x, y, 11), false);
      return;
    }
    // Only noise above 0.55 darkens the tarmac, by at most 0.25 * 0.45 = 0.11, so patches stay
    // separate instead of greying the whole surface.
    const float grain = rnd(x, y, 3), patch = fbm(u, v, 4, 3, 5);
    c.grey(x, y, 0.78f + 0.2f * grain - 0.25f * std::max(0.0f, patch - 0.55f), true);
  });
  return c.img;
}

TextureImage roadline() {
  // Dashes 3 m long in every 8 m on tarmac of the road's own grey.
  Canvas c;
  c.each([&](int x, int y, float, float v) {
    // 0.375 of 8 m is the 3 m dash, 96 of the 256 rows. Nothing here is tinted, so the tarmac's
    // grey is baked in; seed 3 repeats the grain pattern of asphalt().
    if (v < 0.375f) c.grey(x, y, 0.85f + 0.08f * rnd(x, y, 13), false);
    else c.grey(x, y, 0.22f + 0.06f * rnd(x, y, 3), false);
  });
  return c.img;
}

TextureImage grass() {
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    const float low = fbm(u, v, 4, 4, 21), blade = rnd(x, y, 22);
    // Runs from 0.56 to 1.06; set() clamps what passes 1.
    const float b = 0.62f + 0.38f * low + 0.12f * (blade - 0.5f);
    // A separate noise scales red alone by 0.9 to 1.1, so patches drift in hue and not just in
    // brightness.
    c.set(x, y, b * (0.9f + 0.2f * fbm(u, v, 8, 2, 23)), b, b * 0.85f, true);
  });
  return c.img;
}

TextureImage pavement() {
  // 2 m per repeat: 4 x 4 slabs of 0.5 m, each a little lighter or darker, with grout between.
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    // u and v stay below 1, so the slab indices run from 0 to 3, and seed 31 gives each slab its
    // own shade. Grout takes the first two of a slab's 64 pixels in each direction.
    const int sx = static_cast<int>(u * 4), sy = static_cast<int>(v * 4);
    const bool grout = fract(u * 4) < 0.035f || fract(v * 4) < 0.035f;
    if (grout) {
      c.grey(x, y, 0.5f, true);
      return;
    }
    c.grey(x, y, 0.82f + 0.1f * rnd(sx, sy, 31) + 0.08f * (rnd(x, y, 32) - 0.5f), true);
  });
  return c.img;
}

// One window of a facade bay: frame, glass with a sky reflection, a cross bar.
bool window(Canvas& c, int x, int y, float u, float v, float u0, float u1, float v0, float v1, std::uint32_t seed) {
  // False leaves the pixel for the caller to paint; true means it is done, which is why callers
  // return at once.
  if (u < u0 || u > u1 || v < v0 || v > v1) return false;
  // Position within the window, 0..1, so the frame's thickness follows the window's size. The
  // glazing bars are centred at 0.5 across and 0.62 up, each as thick as the frame.
  const float fu = (u - u0) / (u1 - u0), fv = (v - v0) / (v1 - v0);
  const float fw = 0.06f;
  if (fu < fw || fu > 1 - fw || fv < fw || fv > 1 - fw || std::abs(fu - 0.5f) < fw / 2 || std::abs(fv - 0.62f) < fw / 2) {
    c.grey(x, y, 0.88f, false);
    return true;
  }
  // At most 0.8: brighter towards the top, with diagonal bands where the sine is positive and a
  // little speckle.
  const float refl = 0.5f * fv + 0.25f * std::max(0.0f, std::sin((fu + fv) * 9.0f)) + 0.05f * rnd(x, y, seed);
  c.set(x, y, 0.16f + 0.25f * refl, 0.22f + 0.3f * refl, 0.3f + 0.33f * refl, false);
  return true;
}

// Fills whatever the openings left over. The 14 lines per repeat are a whole number, so their
// spacing carries on from one storey to the next.
void wall(Canvas& c, int x, int y, float u, float v) {
  const float n = fbm(u, v, 8, 3, 41);
  const bool course = fract(v * 14) < 0.04f;  // faint render lines
  c.grey(x, y, (course ? 0.82f : 0.9f) + 0.1f * n, true);
}

TextureImage facade() {
  // A bay 4 m wide and a storey 3.5 m high, one window with a sill.
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    if (window(c, x, y, u, v, 0.22f, 0.78f, 0.3f, 0.82f, 43)) return;
    // The sill touches the window's lower edge at 0.3 and sticks out 0.02 on either side. It is
    // tinted, so it shows as a darker shade of the wall's colour.
    if (u > 0.2f && u < 0.8f && v > 0.25f && v < 0.3f) {
      c.grey(x, y, 0.62f, true);
      return;
    }
    wall(c, x, y, u, v);
  });
  return c.img;
}

TextureImage facadeGround() {
  // The street storey: a door on the left, a shop window on the right, a sign band above.
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    if (u > 0.08f && u < 0.38f && v < 0.7f) {
      // Position within the door, 0..1. The door stands on the ground, so its frame has sides and
      // a top but no bottom. In the wood, y / 6 repeats each noise value over six rows, which
      // draws short upright streaks.
      const float fu = (u - 0.08f) / 0.3f, fv = v / 0.7f;
      const bool glass = fu > 0.18f && fu < 0.82f && fv > 0.45f && fv < 0.9f;
      if (glass) c.set(x, y, 0.2f, 0.26f, 0.32f, false);
      else if (fu < 0.06f || fu > 0.94f || fv > 0.95f) c.grey(x, y, 0.18f, false);
      else c.set(x, y, 0.38f + 0.06f * rnd(x, y / 6, 51), 0.22f, 0.12f, false);
      return;
    }
    if (window(c, x, y, u, v, 0.48f, 0.94f, 0.12f, 0.72f, 52)) return;
    if (v > 0.8f && v < 0.92f) {
      c.grey(x, y, 0.55f, true);
      return;
    }
    wall(c, x, y, u, v);
  });
  return c.img;
}

TextureImage curtainwall() {
  // Glass panels 2 m x 1.75 m between dark mullions.
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    if (u < 0.03f || u > 0.97f || v < 0.04f || v > 0.96f) {
      c.grey(x, y, 0.2f, false);
      return;
    }
    // Can pass 1, up to 1.15; set() clamps it, so the brightest streaks flatten to the material's
    // full colour.
    const float refl = 0.75f + 0.25f * v + 0.15f * std::max(0.0f, std::sin((u * 0.7f + v) * 7.0f)) - 0.05f * rnd(x, y, 61);
    c.grey(x, y, refl, true);
  });
  return c.img;
}

TextureImage busbody() {
  // Across a whole side: a dark skirt, panel seams, the front door's outline and a waist line.
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    if (v < 0.1f) {
      c.grey(x, y, 0.16f + 0.04f * rnd(x, y, 71), false);
      return;
    }
    // The skirt has already returned, so the door starts at v = 0.1. Its outline lies inside these
    // bounds, and 0.865 is the middle line between its two leaves.
    const bool door = u > 0.8f && u < 0.93f && v < 0.86f;
    const bool doorEdge = door && (u < 0.806f || u > 0.924f || v > 0.85f || std::abs(u - 0.865f) < 0.003f);
    const bool seam = fract(u * 7) < 0.012f || std::abs(v - 0.36f) < 0.006f;
    float b = 0.9f + 0.1f * v - 0.03f * fbm(u, v, 6, 2, 72);
    if (door) b *= 0.94f;
    // The factors multiply: a door edge ends at 0.94 * 0.62 = 0.58 of the panel's brightness.
    if (doorEdge || seam) b *= 0.62f;
    c.grey(x, y, b, true);
  });
  return c.img;
}

TextureImage buswindows() {
  // 1.6 m per pane along the side: black pillars and rubber, tinted glass with a streak of sky.
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    if (u < 0.07f || u > 0.93f || v < 0.08f || v > 0.92f) {
      c.grey(x, y, 0.06f, false);
      return;
    }
    const float streak = std::max(0.0f, std::sin((u * 1.3f + v) * 5.0f));
    // Squaring the streak narrows it and softens its borders.
    c.grey(x, y, 0.75f + 0.35f * v * 0.5f + 0.3f * streak * streak, true);
  });
  return c.img;
}

// 5 x 7 dot-matrix glyphs, rows from the top, bit 4 on the left.
const std::array<unsigned char, 7>* glyph(char ch) {
  // Reading one row: 0x12 is binary 10010, so the dots in columns 0 and 3 are lit.
  static const std::array<unsigned char, 7> k4{0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02};
  static const std::array<unsigned char, 7> k2{0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f};
  static const std::array<unsigned char, 7> kC{0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e};
  static const std::array<unsigned char, 7> kE{0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f};
  static const std::array<unsigned char, 7> kN{0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11};
  static const std::array<unsigned char, 7> kT{0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04};
  static const std::array<unsigned char, 7> kR{0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11};
  switch (ch) {
    case '4': return &k4;
    case '2': return &k2;
    case 'C': return &kC;
    case 'E': return &kE;
    case 'N': return &kN;
    case 'T': return &kT;
    case 'R': return &kR;
    // Covers the space as well as letters without a pattern; the caller draws such a cell with all
    // its dots unlit.
    default: return nullptr;
  }
}

TextureImage destination() {
  // An amber dot-matrix sign: route number and destination on black.
  Canvas c;
  c.each([&](int x, int y, float, float) { c.grey(x, y, 0.03f, false); });
  const std::string text = "42 CENTRE";
  // The nine characters give 9 * 6 - 1 = 53 dots.
  const int cols = static_cast<int>(text.size()) * 6 - 1;  // dots across, a gap column between glyphs
  // Four extra dots leave a margin of two at each side: 256 / 57 is about 4.5 pixels per dot.
  const float dot = static_cast<float>(N) / static_cast<float>(cols + 4);
  const float top = static_cast<float>(N) / 2 + dot * 3.5f;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto* g = glyph(text[i]);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        // Column 0 is bit 4, hence 4 - col. A null glyph leaves each dot off.
        const bool on = g && ((*g)[static_cast<std::size_t>(row)] >> (4 - col) & 1);
        const float cx = dot * (2.5f + static_cast<float>(i * 6 + static_cast<std::size_t>(col)));
        // Image rows run upwards while glyph rows run down, so cy falls as row grows.
        const float cy = top - dot * static_cast<float>(row);
        // At 4.5 pixels per dot this is 1, and the circle test below then leaves a plus of five
        // pixels.
        const int r = std::max(1, static_cast<int>(dot * 0.4f));
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            const int px = static_cast<int>(cx) + dx, py = static_cast<int>(cy) + dy;
            if (px < 0 || py < 0 || px >= N || py >= N || dx * dx + dy * dy > r * r) continue;
            if (on) c.set(px, py, 1.0f, 0.62f, 0.08f, false);
            else c.set(px, py, 0.1f, 0.07f, 0.03f, false);
          }
      }
  }
  return c.img;
}

TextureImage wheel() {
  // A wheel's face: tyre with a sidewall ring, a silver rim with five openings, the hub and bolts.
  Canvas c;
  constexpr float kPi = std::numbers::pi_v<float>;
  c.each([&](int x, int y, float u, float v) {
    // r reaches 0.707 in the corners, which the tyre branch paints too. The tests go from the
    // outside in, so each ring only needs its inner radius.
    const float du = u - 0.5f, dv = v - 0.5f, r = std::sqrt(du * du + dv * dv), a = std::atan2(dv, du);
    if (r > 0.33f) {
      const float ring = std::abs(r - 0.41f) < 0.01f ? 0.16f : 0.07f;
      c.grey(x, y, ring + 0.02f * rnd(x, y, 81), false);
      return;
    }
    if (r > 0.3f) {
      c.grey(x, y, 0.55f, false);
      return;
    }
    if (r > 0.13f) {
      // cos(5a) repeats five times per turn, and the part below -0.2 gives the five openings.
      const float spoke = std::cos(a * 5);
      const bool opening = spoke < -0.2f && r > 0.16f && r < 0.27f;
      c.grey(x, y, opening ? 0.12f : 0.68f + 0.12f * (r - 0.13f) / 0.17f, false);
      return;
    }
    // Bolts sit 72 degrees apart at radius 0.085 and must be tested before the hub's face, which
    // would otherwise cover them.
    for (int b = 0; b < 5; ++b) {
      const float ba = 2 * kPi * static_cast<float>(b) / 5;
      const float bu = 0.5f + 0.085f * std::cos(ba), bv = 0.5f + 0.085f * std::sin(ba);
      if ((u - bu) * (u - bu) + (v - bv) * (v - bv) < 0.015f * 0.015f) {
        c.grey(x, y, 0.35f, false);
        return;
      }
    }
    c.grey(x, y, r < 0.04f ? 0.45f : 0.8f, false);
  });
  return c.img;
}

TextureImage leaves() {
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    // Halving the indices makes each leaf speck 2 x 2 pixels.
    const float clump = fbm(u, v, 6, 3, 91), leaf = rnd(x / 2, y / 2, 92);
    const float b = 0.55f + 0.45f * clump * (0.75f + 0.25f * leaf);
    c.set(x, y, b * 0.95f, b, b * 0.9f, true);
  });
  return c.img;
}

TextureImage bark() {
  Canvas c;
  c.each([&](int x, int y, float u, float v) {
    // Scaling v by an eighth stretches the noise along the trunk: 16 cells across, but only 2
    // lengthways.
    const float streak = fbm(u, v * 0.125f, 16, 3, 101);
    c.grey(x, y, 0.6f + 0.4f * streak + 0.05f * rnd(x, y, 102), true);
  });
  return c.img;
}

}  // namespace

// The list is built on the first call and then stays the same, so indices and the returned
// reference hold for the whole run. "plain" has to stay first, because textureLayer() falls back
// to 0.
const std::vector<std::string>& textureLayers() {
  static const std::vector<std::string> layers = [] {
    std::vector<std::string> l{"plain"};
    for (const auto& n : textureNames()) {
      l.push_back(n);
      if (n == "facade") l.push_back("facade_ground");
    }
    return l;
  }();
  return layers;
}

int textureLayer(const std::string& name) {
  if (name.empty()) return 0;
  const auto& l = textureLayers();
  const auto it = std::find(l.begin(), l.end(), name);
  return it == l.end() ? 0 : static_cast<int>(it - l.begin());
}

// The names must match those in textureLayers(); a layer without a branch here comes out plain
// white.
TextureImage generateTexture(const std::string& layer) {
  if (layer == "asphalt") return asphalt();
  if (layer == "roadline") return roadline();
  if (layer == "grass") return grass();
  if (layer == "pavement") return pavement();
  if (layer == "facade") return facade();
  if (layer == "facade_ground") return facadeGround();
  if (layer == "curtainwall") return curtainwall();
  if (layer == "busbody") return busbody();
  if (layer == "buswindows") return buswindows();
  if (layer == "destination") return destination();
  if (layer == "wheel") return wheel();
  if (layer == "leaves") return leaves();
  if (layer == "bark") return bark();
  return Canvas().img;  // plain white, tinted everywhere
}

// Five octaves run from 4 to 64 cells a side, so a size under 64 samples the finest ones too
// sparsely. The size changes the resolution, not the pattern.
std::vector<unsigned char> generateClouds(int size) {
  std::vector<unsigned char> out(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      const float n = fbm(u, v, 4, 5, 131);
      out[static_cast<std::size_t>(y) * size + x] = static_cast<unsigned char>(std::clamp(n, 0.0f, 1.0f) * 255.0f);
    }
  return out;
}

}  // namespace bg::gl
