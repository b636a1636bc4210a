// The platform configuration reader (--config, docs/config.md): any bytes must be
// read or refused with a message that names the file and a line, never crash, hang
// or trip a sanitizer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/common.hpp"

namespace {

// The reader takes a path, as --config does: each input goes through one file.
const std::filesystem::path& input_file() {
  static const std::filesystem::path file = [] {
    std::string name = (std::filesystem::temp_directory_path() / "config_fuzz-XXXXXX").string();
    const int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    close(fd);
    return std::filesystem::path(name);
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& file = input_file();
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  app::PlatformConfig config;
  std::string error;
  if (!app::load_config(file, config, error)) {
    // "FILE:LINE: reason" (or the reader's own "FILE:LINE:COLUMN: reason").
    if (error.rfind(file.string() + ":", 0) != 0) std::abort();
    const char* after = error.c_str() + file.string().size() + 1;
    if (*after < '1' || *after > '9') std::abort();
  }
  return 0;
}
