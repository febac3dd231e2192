#pragma once
// The game's textures, generated from code at start-up (no image files): road, grass, pavement,
// facades, bus livery and windows, destination display, wheels, foliage, and the sky's clouds.
// Rows run from the bottom of a face (v = 0) up, as GL stores them.
#include <string>
#include <vector>

namespace bg::gl {

/// Side of every generated texture, in pixels.
inline constexpr int kTextureSize = 256;

/// RGBA pixels; alpha is the tint mask: 255 where the material's colour multiplies the texture,
/// 0 where the texture's own colour shows (glass, markings, rubber).
struct TextureImage {
  int size = 0;
  std::vector<unsigned char> rgba;
};

/// Layers of the texture array in order: "plain" (white), every name of textureNames(), and the
/// ground floor of the facade ("facade_ground") right after "facade".
const std::vector<std::string>& textureLayers();
/// Layer index of a texture name; 0 (plain) for an empty or unknown name.
int textureLayer(const std::string& name);
/// The named layer's image, kTextureSize square; the same every time.
TextureImage generateTexture(const std::string& layer);
/// Tileable cloud cover for the sky: one channel, 0 clear to 255 dense.
std::vector<unsigned char> generateClouds(int size);

}  // namespace bg::gl
