#pragma once
// A loopback HTTP server (libsoup 3) on 127.0.0.1 with an ephemeral port.
// It serves test pages from strings and collects what pages POST to
// /report. It runs on the default GLib context, so on the GTK main loop.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>

namespace lomir::e2e {

class TestServer {
 public:
  enum class Tls { none, self_signed };
  // Port 0 picks a free one. With Tls::self_signed it speaks HTTPS with a
  // certificate made for it (by openssl), which no one trusts.
  explicit TestServer(int port = 0, Tls tls = Tls::none);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void add_page(std::string path, std::string body, std::string content_type = "text/html; charset=utf-8");
  // Every answer says no-store, so no test sees a cached page; this page
  // alone may be kept (for instance by a back/forward cache).
  void allow_caching(std::string_view path);
  // Any method on `path` is answered 302 to `location`.
  void add_redirect(std::string path, std::string location);
  // Any method on `path` is answered `status` with an empty body, after
  // `delay_ms` when given.
  void add_empty(std::string path, unsigned status, unsigned delay_ms = 0);
  // The certificate it speaks HTTPS with (null without TLS), owned by the server.
  GTlsCertificate* certificate() const;
  // "http://127.0.0.1:<port>" (https with TLS)
  std::string origin() const;
  std::string url(std::string_view path) const;

  // Bodies POSTed to /report, in the order the pages sent them (see report_script).
  std::vector<std::string> reports() const;
  // Runs on the main thread for every report, after it was recorded.
  void on_report(std::function<void(const std::string& body)> callback);
  // Paths of every request, in arrival order.
  std::vector<std::string> requested_paths() const;

  struct State;  // libsoup side, in the .cpp

 private:
  std::unique_ptr<State> state_;
};

// A loopback port that was free a moment ago, for servers that must keep
// their origin across processes.
int free_port();

// Page script defining report(value): POSTs the value (strings as they are,
// anything else as JSON) to /report, surviving a navigation that follows. Each
// report carries its document's time origin and a count, by which the server
// orders reports that overtook each other on the way.
std::string report_script();

}  // namespace lomir::e2e
