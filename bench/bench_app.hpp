#pragma once
// The whole application on the headless backend, shared by the benchmarks
// that drive invocations from request bytes.
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"

namespace lomir::bench {

// The fastest way to read a JSON array of small numbers: one from_chars per
// element into a reserved vector. The baseline the readers are measured by.
inline void read_array_with_from_chars(const std::string& text, std::vector<std::uint8_t>& out) {
  out.clear();
  const char* p = text.data() + 1;
  const char* end = text.data() + text.size();
  while (p < end) {
    unsigned v = 0;
    auto r = std::from_chars(p, end, v);
    out.push_back(std::uint8_t(v));
    p = r.ptr + 1;  // past ',' or ']'
  }
}

inline testing::Harness& harness() {
  static testing::Harness h;
  return h;
}

// A scheme request as the page's transport sends it to the main web view.
inline platform::SchemeRequest scheme_request(std::string_view command, std::string_view body) {
  platform::SchemeRequest request;
  request.method = "POST";
  request.uri = "ipc://localhost/";
  for (char c : command) {
    if (c == ':' || c == '|')
      request.uri += c == ':' ? "%3A" : "%7C";
    else
      request.uri += c;
  }
  request.headers = harness().standard_headers();
  request.body.assign(body.begin(), body.end());
  return request;
}

// Hands `request` to the web view's `ipc` scheme handler (decode, key and
// access checks, dispatch, command, HTTP answer) and returns the answer of a
// synchronous command.
inline platform::SchemeResponse deliver(platform::SchemeRequest request) {
  static const platform::SchemeHandler handler = [] {
    for (const auto& [name, h] : harness().webview().description().schemes)
      if (name == "ipc") return h;
    throw std::runtime_error("no ipc scheme handler");
  }();
  platform::SchemeResponse out;
  handler("main", std::move(request), [&out](platform::SchemeResponse r) { out = std::move(r); });
  return out;
}

inline bool is_ok(const platform::SchemeResponse& r) {
  for (const auto& [k, v] : r.headers)
    if (k == "Shell-Response") return v == "ok";
  return false;
}

}  // namespace lomir::bench
