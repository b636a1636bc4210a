#pragma once
// A trace written to memory and read back as JSON events, for tests that assert on
// what the game did and in which order.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/trace/trace.hpp"

namespace test_support {

class TraceCapture {
 public:
  TraceCapture() : f_(open_memstream(&buf_, &len_)), writer(f_) {}
  ~TraceCapture() {
    writer.flush();
    std::fclose(f_);
    std::free(buf_);
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Later calls of events() start after what was written so far.
  void mark() {
    std::fflush(f_);
    from_ = len_;
  }
  // Events since the last mark, of one kind or all.
  std::vector<nlohmann::json> events(std::string_view kind = {}) { return read(from_, kind); }
  // Every event since the capture began.
  std::vector<nlohmann::json> all() { return read(0, {}); }
  // The trace's text since the last mark.
  std::string text() {
    std::fflush(f_);
    return std::string(buf_ + from_, len_ - from_);
  }

 private:
  std::vector<nlohmann::json> read(size_t from, std::string_view kind) {
    std::fflush(f_);
    std::vector<nlohmann::json> out;
    std::string text(buf_ + from, len_ - from);
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      auto j = nlohmann::json::parse(text.substr(at, nl - at));
      if (kind.empty() || j["e"] == kind) out.push_back(std::move(j));
      at = nl + 1;
    }
    return out;
  }

  char* buf_ = nullptr;
  size_t len_ = 0;
  size_t from_ = 0;
  std::FILE* f_;

 public:
  eng::TraceWriter writer;
};

}  // namespace test_support
