#pragma once
// A small blocking HTTP client for the service stand-ins (run it on a worker
// thread, never on the main thread). Every request has a timeout and a limit on the
// size of the answer, so a slow or hostile server costs at most that.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace eng::sdk {

struct HttpAnswer {
  int status = 0;     // 0: no answer (see error)
  std::string body;   // the answer's body (cut off at the limit: see error)
  std::string error;  // empty when an answer within the limit came back
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

// POSTs `body` (application/json) to `url` (http:// or https://, with an optional
// port and path). `headers` are name/value pairs.
HttpAnswer http_post_json(const std::string& url, const std::string& body,
                          const std::vector<std::pair<std::string, std::string>>& headers, double timeout_seconds,
                          size_t max_bytes);

}  // namespace eng::sdk
