// Build (from the repository root): clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I.
// tests/fuzz/jsonc_fuzz.cpp engine/base/jsonc.cpp -lfmt -o /tmp/jsonc_fuzz
//
// Any input must parse or throw ParseError, never crash or hang. The same bytes also
// go through the string writer, whose output must always parse back; only its repair
// of broken UTF-8 may change the text, and writing the result again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/jsonc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    eng::jsonc::Value v = eng::jsonc::parse(text, "fuzz.json");
    (void)v;
  } catch (const eng::jsonc::ParseError& e) {
    if (e.line < 1 || e.column < 1) std::abort();
  }

  std::string quoted = eng::jsonc::to_json_string(text);
  // Throws, and so fails the run, if the writer produced something unreadable.
  const std::string back = eng::jsonc::parse(quoted, "quoted.json").as_string();
  if (eng::jsonc::to_json_string(back) != quoted) std::abort();
  if (back != text) {
    bool non_ascii = false;
    for (unsigned char c : text) non_ascii |= c >= 0x80;
    if (!non_ascii) std::abort();
  }
  return 0;
}
