// Checks a screenshot: it is a real image, not one flat colour, and given pixels have the
// expected colours.  Usage: bg_check_screenshot FILE [X,Y=R,G,B[~TOL] ...]
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/gl/png.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [X,Y=R,G,B[~TOL] ...]\n", argv[0]);
    return 2;
  }
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  if (!bg::gl::readPng(argv[1], w, h, px)) {
    std::fprintf(stderr, "%s: not a readable PNG\n", argv[1]);
    return 1;
  }
  int failures = 0;
  std::set<unsigned> colours;
  for (std::size_t i = 0; i + 3 < px.size() && colours.size() < 64; i += 4 * 97)
    colours.insert(static_cast<unsigned>(px[i] << 16 | px[i + 1] << 8 | px[i + 2]));
  // A scene with sky, ground and objects shows many shades; a failed draw shows one or two.
  if (colours.size() < 4) {
    std::fprintf(stderr, "%s: blank image (%zu colours)\n", argv[1], colours.size());
    ++failures;
  }
  for (int a = 2; a < argc; ++a) {
    int x, y, r, g, b, tol = 24;
    const int n = std::sscanf(argv[a], "%d,%d=%d,%d,%d~%d", &x, &y, &r, &g, &b, &tol);
    if (n < 5 || x < 0 || y < 0 || x >= w || y >= h) {
      std::fprintf(stderr, "%s: bad probe %s for a %dx%d image\n", argv[1], argv[a], w, h);
      return 2;
    }
    const unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
    if (std::abs(p[0] - r) > tol || std::abs(p[1] - g) > tol || std::abs(p[2] - b) > tol) {
      std::fprintf(stderr, "%s: pixel %d,%d is %d,%d,%d, expected %d,%d,%d (+-%d)\n", argv[1], x, y, p[0], p[1], p[2], r, g, b, tol);
      ++failures;
    }
  }
  if (failures) return 1;
  std::printf("%s: %dx%d, looks right\n", argv[1], w, h);
  return 0;
}
