// Checks a screenshot: it is a real image, not one flat colour, and given pixels have the
// expected colours.
//   bg_check_screenshot FILE [X,Y=R,G,B[~TOL] ...] [colours>=N] [AX,AY<BX,BY ...]
// colours>=N: at least N distinct colours in the whole image (a lit, textured picture has
// thousands; flat shading a few hundred). AX,AY<BX,BY: the 9 x 9 patch around A is at least 15%
// darker than the one around B (a shadow against open ground of the same surface).
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/gl/png.hpp"

namespace {

double patchLuma(const std::vector<unsigned char>& px, int w, int h, int cx, int cy) {
  double sum = 0;
  int n = 0;
  for (int y = cy - 4; y <= cy + 4; ++y)
    for (int x = cx - 4; x <= cx + 4; ++x) {
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      const unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      ++n;
    }
  return n ? sum / n : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [X,Y=R,G,B[~TOL] ...] [colours>=N] [AX,AY<BX,BY ...]\n", argv[0]);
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
    const std::string arg = argv[a];
    if (arg.rfind("colours>=", 0) == 0) {
      const long want = std::atol(arg.c_str() + 9);
      std::unordered_set<unsigned> all;
      for (std::size_t i = 0; i + 3 < px.size(); i += 4) all.insert(static_cast<unsigned>(px[i] << 16 | px[i + 1] << 8 | px[i + 2]));
      if (static_cast<long>(all.size()) < want) {
        std::fprintf(stderr, "%s: %zu distinct colours, expected at least %ld\n", argv[1], all.size(), want);
        ++failures;
      }
      continue;
    }
    int ax, ay, bx, by;
    if (arg.find('<') != std::string::npos) {
      if (std::sscanf(arg.c_str(), "%d,%d<%d,%d", &ax, &ay, &bx, &by) != 4 || ax < 0 || ay < 0 || bx < 0 || by < 0 ||
          ax >= w || bx >= w || ay >= h || by >= h) {
        std::fprintf(stderr, "%s: bad comparison %s for a %dx%d image\n", argv[1], arg.c_str(), w, h);
        return 2;
      }
      const double dark = patchLuma(px, w, h, ax, ay), lit = patchLuma(px, w, h, bx, by);
      if (!(dark < lit * 0.85)) {
        std::fprintf(stderr, "%s: %d,%d (brightness %.0f) is not darker than %d,%d (%.0f)\n", argv[1], ax, ay, dark, bx, by, lit);
        ++failures;
      }
      continue;
    }
    int x, y, r, g, b, tol = 24;
    const int n = std::sscanf(arg.c_str(), "%d,%d=%d,%d,%d~%d", &x, &y, &r, &g, &b, &tol);
    if (n < 5 || x < 0 || y < 0 || x >= w || y >= h) {
      std::fprintf(stderr, "%s: bad probe %s for a %dx%d image\n", argv[1], arg.c_str(), w, h);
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
