/*
 * Saves the current OpenGL context's back buffer as an RGB PNG, so the call belongs after drawing
 * and before the buffer swap.
 */
#include "app/window/screenshot.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <stb_image_write.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace app::window {

bool write_screenshot(const std::string& path, int width, int height, std::vector<unsigned char>& scratch,
                      std::string& error) {
  if (width <= 0 || height <= 0) {
    error = fmt::format("{}: the window has no pixels to save", path);
    return false;
  }
  const size_t row = static_cast<size_t>(width) * 3;
  // Holds two images, the rows as read and then the flipped copy: 1280x720 takes 3840 bytes a row,
  // 5529600 in all.
  scratch.resize(row * static_cast<size_t>(height) * 2);
  unsigned char* gl_rows = scratch.data();
  unsigned char* png_rows = scratch.data() + row * static_cast<size_t>(height);
  // With the default alignment of 4, a width of 1279 would pad each 3837-byte row to 3840 and
  // overrun the tightly packed half.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, gl_rows);
  // OpenGL's rows run bottom-up, a PNG's top-down.
  for (int y = 0; y < height; ++y)
    std::memcpy(png_rows + row * static_cast<size_t>(y), gl_rows + row * static_cast<size_t>(height - 1 - y), row);
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  if (!stbi_write_png(path.c_str(), width, height, 3, png_rows, static_cast<int>(row))) {
    error = fmt::format("{}: cannot write the screenshot ({})", path, std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace app::window
