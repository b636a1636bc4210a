// Prints "WIDTH HEIGHT COLOURS" for a PNG, COLOURS being the number of distinct RGB
// values in it, for the window test to check its screenshots with.
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <unordered_set>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_probe FILE.png\n");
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
  stbi_image_free(px);
  std::printf("%d %d %zu\n", w, h, colours.size());
  return 0;
}
