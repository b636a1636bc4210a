#pragma once
#include <string>
#include <vector>

namespace app::window {

// Writes the current framebuffer (the back buffer, before the swap) as an RGB PNG of
// `width` x `height`. False with a reason when the file cannot be written.
bool write_screenshot(const std::string& path, int width, int height, std::vector<unsigned char>& scratch,
                      std::string& error);

}  // namespace app::window
