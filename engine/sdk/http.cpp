/*
 * Sends one JSON POST and blocks until it has an answer or a reason for having none. The url is
 * split into an origin for the client and a path for the request, and the body is collected
 * through a receiver that can stop the transfer. Failures are reported in HttpAnswer::error, and a
 * non-2xx answer keeps its status and body next to the error text.
 */
#include "engine/sdk/http.hpp"

#include <fmt/format.h>
#include <httplib.h>

#include <chrono>

namespace eng::sdk {

HttpAnswer http_post_json(const std::string& url, const std::string& body,
                          const std::vector<std::pair<std::string, std::string>>& headers, double timeout_seconds,
                          size_t max_bytes) {
  HttpAnswer a;
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) {
    a.error = fmt::format("\"{}\" is not an http:// or https:// address", url);
    return a;
  }
  // The search starts after the "://": with "http", scheme_end is 4 and it begins at 7. Starting
  // earlier would take the scheme's own slashes for the path. Without a path the request goes to
  // "/".
  size_t path_start = url.find('/', scheme_end + 3);
  std::string origin = path_start == std::string::npos ? url : url.substr(0, path_start);
  std::string path = path_start == std::string::npos ? "/" : url.substr(path_start);

  httplib::Client cli(origin);
  if (!cli.is_valid()) {
    a.error = fmt::format("\"{}\" is not an address this build can reach", origin);
    return a;
  }
  auto timeout = std::chrono::duration<double>(timeout_seconds);
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(timeout);
  cli.set_connection_timeout(us);
  cli.set_read_timeout(us);
  cli.set_write_timeout(us);
  cli.set_follow_location(false);  // a redirect is an answer of its own, not followed

  httplib::Request req;
  req.method = "POST";
  req.path = path;
  req.body = body;
  req.set_header("Content-Type", "application/json");
  for (const auto& [k, v] : headers) req.set_header(k, v);
  bool too_big = false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool too_slow = false;
  req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
    // Checked before appending, so the body never exceeds max_bytes: with a limit of 64 and 60
    // bytes held, a chunk of 5 is refused and the 60 stay.
    if (a.body.size() + n > max_bytes) {
      too_big = true;
      return false;
    }
    a.body.append(data, n);
    // A server that trickles bytes resets the read timeout with each one: bound the
    // whole answer too.
    if (std::chrono::steady_clock::now() > deadline) {
      too_slow = true;
      return false;
    }
    return true;
  };
  httplib::Response res;
  httplib::Error err = httplib::Error::Success;
  bool sent = cli.send(req, res, err);
  a.status = sent ? res.status : 0;
  // The receiver's own reasons come first: stopping the transfer also makes send() fail, and its
  // generic error would hide why.
  if (too_big)
    a.error = fmt::format("the answer is larger than {} bytes", max_bytes);
  else if (too_slow)
    a.error = fmt::format("no whole answer within {} s", timeout_seconds);
  else if (!sent)
    a.error = err == httplib::Error::Read || err == httplib::Error::Connection
                  ? fmt::format("{} (after at most {} s)", httplib::to_string(err), timeout_seconds)
                  : httplib::to_string(err);
  else if (a.status < 200 || a.status >= 300)
    a.error = fmt::format("the server answered {}", a.status);
  return a;
}

}  // namespace eng::sdk
