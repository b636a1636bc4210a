// Prints "WIDTH HEIGHT COLOURS" for a PNG, COLOURS being the number of distinct RGB
// values in it, for the window test to check its screenshots with. Given a region and
// a colour as well, adds the percentage of the region's pixels that are that colour,
// each channel within TOLERANCE:
//   png_probe FILE.png [X Y W H RRGGBB TOLERANCE]   (X, Y from the top left)
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 8) {
    std::fprintf(stderr, "usage: png_probe FILE.png [X Y W H RRGGBB TOLERANCE]\n");
    return 2;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(argv[1], &w, &h, &n, 3);
  if (!px) {
    std::fprintf(stderr, "%s: %s\n", argv[1], stbi_failure_reason());
    return 1;
  }
  std::unordered_set<uint32_t> colours;
  for (long i = 0, count = static_cast<long>(w) * h; i < count; ++i) {
    const unsigned char* p = px + i * 3;
    colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
  }
  std::printf("%d %d %zu", w, h, colours.size());
  if (argc == 8) {
    const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]), rw = std::atoi(argv[4]), rh = std::atoi(argv[5]);
    const long rgb = std::strtol(argv[6], nullptr, 16);
    const int tol = std::atoi(argv[7]);
    const int want[3] = {static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255),
                         static_cast<int>(rgb & 255)};
    long in = 0, match = 0;
    for (int y = y0; y < y0 + rh; ++y)
      for (int x = x0; x < x0 + rw; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        ++in;
        const unsigned char* p = px + (static_cast<long>(y) * w + x) * 3;
        bool near = true;
        for (int k = 0; k < 3; ++k) near = near && std::abs(p[k] - want[k]) <= tol;
        match += near;
      }
    std::printf(" %ld", in > 0 ? match * 100 / in : 0);
  }
  std::printf("\n");
  stbi_image_free(px);
  return 0;
}
