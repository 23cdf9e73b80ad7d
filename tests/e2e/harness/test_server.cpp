/*
 * Answers HTTP requests from strings held in memory and records what arrives. The constructor
 * registers handle() with a State pointer; the add_ methods fill State's maps and handle() reads
 * them per request, so answers can be added or changed while the server runs. Reports pass through
 * keep_report(), which restores the order in which pages sent them, before the callback runs.
 * Requests and delayed answers are handled on the GLib main context, so State has no lock and a
 * test has to keep that loop running to be answered.
 */
#include "harness/test_server.hpp"

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>

#include <libsoup/soup.h>

namespace lomir::e2e {

struct TestServer::State {
  SoupServer* server = nullptr;
  int port = 0;
  bool tls = false;
  struct Page {
    std::string body;
    std::string content_type;
    bool cacheable = false;
  };
  // std::less<> lets handle() look a path up as a string_view without building a std::string.
  std::map<std::string, Page, std::less<>> pages;
  struct Plain {
    guint status;
    std::string location;  // sent as Location when not empty
    guint delay_ms;
  };
  std::map<std::string, Plain, std::less<>> plain;
  // Reports in the order their pages sent them: each carries its document's time origin and a
  // count, since concurrent fetches can reach the server out of order.
  struct Report {
    double time_origin;
    long sequence;
    std::string body;
  };
  std::vector<Report> reports;
  std::vector<std::string> paths;
  std::function<void(const std::string&)> on_report;
};

namespace {

void respond(SoupServerMessage* message, guint status, const std::string& content_type,
             const std::string& body, bool cacheable = false) {
  soup_server_message_set_status(message, status, nullptr);
  if (!cacheable)
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control",
                                 "no-store");
  // SOUP_MEMORY_COPY makes libsoup take its own copy, so `body` may be a temporary, as the empty
  // one in finish_plain() is.
  soup_server_message_set_response(message, content_type.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
}

void finish_plain(SoupServerMessage* message, const TestServer::State::Plain& plain) {
  respond(message, plain.status, "text/plain", "");
  if (!plain.location.empty())
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location",
                                 plain.location.c_str());
}

// Without a delay the answer is written at once. Otherwise the message is paused, which keeps
// libsoup from sending a reply when handle() returns, and a one-shot timeout finishes and unpauses
// it.
void answer_plain(SoupServerMessage* message, const TestServer::State::Plain& plain) {
  if (plain.delay_ms == 0) return finish_plain(message, plain);
  soup_server_message_pause(message);
  struct Held {
    SoupServerMessage* message;
    TestServer::State::Plain plain;
  };
  // Holds a reference to the message and a copy of `plain`, since the map entry may be replaced
  // before the timeout fires.
  auto* held = new Held{SOUP_SERVER_MESSAGE(g_object_ref(message)), plain};
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, plain.delay_ms,
      [](gpointer data) {
        auto* h = static_cast<Held*>(data);
        finish_plain(h->message, h->plain);
        soup_server_message_unpause(h->message);
        return G_SOURCE_REMOVE;
      },
      held,
      [](gpointer data) {
        auto* h = static_cast<Held*>(data);
        g_object_unref(h->message);
        delete h;
      });
}

double query_number(GHashTable* query, const char* name) {
  // The query is null when the URL has none; a missing value counts as 0.
  const auto* text = query != nullptr ? static_cast<const char*>(g_hash_table_lookup(query, name)) : nullptr;
  return text != nullptr ? g_ascii_strtod(text, nullptr) : 0;
}

void keep_report(TestServer::State& state, GHashTable* query, std::string body) {
  TestServer::State::Report report{query_number(query, "t"), static_cast<long>(query_number(query, "n")),
                                   std::move(body)};
  auto place = state.reports.end();
  // Walks back from the end past reports with a greater (time origin, count). With (100, 1) and
  // (100, 3) kept, (100, 2) stops after (100, 1) and lands between them. The comparison is strict,
  // so equal keys stay in arrival order.
  while (place != state.reports.begin() &&
         std::tie(std::prev(place)->time_origin, std::prev(place)->sequence) >
             std::tie(report.time_origin, report.sequence))
    --place;
  state.reports.insert(place, std::move(report));
}

// Records the path before anything else, so requests answered 404 are listed too. A POST to
// /report comes first, then `plain` for any method, then `pages` for GET; a path in both maps is
// therefore answered from `plain`.
void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query, gpointer data) {
  auto& state = *static_cast<TestServer::State*>(data);
  state.paths.emplace_back(path);
  const std::string method = soup_server_message_get_method(message);
  if (method == "POST" && std::string_view(path) == "/report") {
    GBytes* bytes = soup_message_body_flatten(soup_server_message_get_request_body(message));
    gsize size = 0;
    const auto* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty body can give a null pointer, which std::string must not be built from.
    std::string body(raw != nullptr ? raw : "", size);
    g_bytes_unref(bytes);
    respond(message, 204, "text/plain", "");
    // keep_report() gets a copy because the callback below still needs `body`.
    keep_report(state, query, body);
    if (state.on_report) state.on_report(body);
    return;
  }
  if (const auto plain = state.plain.find(std::string_view(path)); plain != state.plain.end()) {
    answer_plain(message, plain->second);
    return;
  }
  const auto page = state.pages.find(std::string_view(path));
  if (method != "GET" || page == state.pages.end()) {
    respond(message, 404, "text/plain", "not found");
    return;
  }
  respond(message, 200, page->second.content_type, page->second.body, page->second.cacheable);
}

// A fresh self-signed certificate for 127.0.0.1 and its key.
GTlsCertificate* self_signed_certificate() {
  char dir_template[] = "/tmp/lomir-tls-XXXXXX";
  const char* dir = g_mkdtemp(dir_template);
  if (dir == nullptr) throw std::runtime_error("no temporary directory for a certificate");
  const std::string cert = std::string(dir) + "/cert.pem";
  const std::string key = std::string(dir) + "/key.pem";
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " 2>/dev/null";
  const int status = std::system(command.c_str());
  GError* error = nullptr;
  GTlsCertificate* certificate =
      status == 0 ? g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), &error) : nullptr;
  // The files are no longer needed once the certificate is loaded, and removing them before the
  // check covers failure too.
  std::filesystem::remove_all(dir);
  if (certificate == nullptr) {
    const std::string why = error != nullptr ? error->message : "openssl failed";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("cannot make a test certificate: " + why);
  }
  return certificate;
}

}  // namespace

TestServer::TestServer(int port, Tls tls) : state_(std::make_unique<State>()) {
  state_->tls = tls == Tls::self_signed;
  GTlsCertificate* certificate = state_->tls ? self_signed_certificate() : nullptr;
  state_->server = soup_server_new("server-header", "lomir-e2e", "tls-certificate", certificate, nullptr);
  if (certificate != nullptr) g_object_unref(certificate);
  soup_server_add_handler(state_->server, nullptr, handle, state_.get(), nullptr);
  GError* error = nullptr;
  const auto options = static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                            (state_->tls ? SOUP_SERVER_LISTEN_HTTPS : 0));
  if (!soup_server_listen_local(state_->server, static_cast<guint>(port), options, &error)) {
    std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("test server cannot listen: " + text);
  }
  // With port 0 the system picks the port, so the real one is read back from the listening
  // address.
  GSList* uris = soup_server_get_uris(state_->server);
  state_->port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

TestServer::~TestServer() {
  // Runs while state_ is still alive, which matters because handle() is registered with a raw
  // pointer to it.
  soup_server_disconnect(state_->server);
  g_object_unref(state_->server);
}

void TestServer::add_page(std::string path, std::string body, std::string content_type) {
  // `cacheable` falls back to false, so adding a path again undoes an earlier allow_caching().
  state_->pages[std::move(path)] = {std::move(body), std::move(content_type)};
}

// Must follow add_page() for the same path, or it throws.
void TestServer::allow_caching(std::string_view path) {
  const auto page = state_->pages.find(path);
  if (page == state_->pages.end()) throw std::logic_error("no page to cache at " + std::string(path));
  page->second.cacheable = true;
}

void TestServer::add_redirect(std::string path, std::string location) {
  state_->plain[std::move(path)] = {302, std::move(location), 0};
}

void TestServer::add_empty(std::string path, unsigned status, unsigned delay_ms) {
  state_->plain[std::move(path)] = {status, {}, delay_ms};
}

GTlsCertificate* TestServer::certificate() const {
  GTlsCertificate* certificate = nullptr;
  g_object_get(state_->server, "tls-certificate", &certificate, nullptr);
  if (certificate != nullptr) g_object_unref(certificate);  // the server keeps its own reference
  return certificate;
}

std::string TestServer::origin() const {
  return (state_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(state_->port);
}

std::string TestServer::url(std::string_view path) const { return origin() + std::string(path); }

std::vector<std::string> TestServer::reports() const {
  std::vector<std::string> bodies;
  for (const auto& report : state_->reports) bodies.push_back(report.body);
  return bodies;
}

void TestServer::on_report(std::function<void(const std::string&)> callback) {
  state_->on_report = std::move(callback);
}

std::vector<std::string> TestServer::requested_paths() const { return state_->paths; }

int free_port() {
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
  int port = 0;
  // Binding to port 0 makes the system choose a free port. Dropping the last reference below
  // closes the socket, which releases the port for the caller.
  if (socket != nullptr && g_socket_bind(socket, any_port, FALSE, nullptr)) {
    if (GSocketAddress* bound = g_socket_get_local_address(socket, nullptr)) {
      port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
      g_object_unref(bound);
    }
  }
  g_object_unref(any_port);
  g_object_unref(loopback);
  if (socket != nullptr) g_object_unref(socket);
  if (port == 0) throw std::runtime_error("no free loopback port");
  return port;
}

// The count lives on the function object, so it restarts at 1 in a new document, whose later time
// origin sorts its reports after the old one's. A page's second report carries n=2 beside its time
// origin in t, the names keep_report() looks up. `keepalive` lets the request outlast the page.
std::string report_script() {
  return "function report(value) {"
         " const body = typeof value === 'string' ? value : JSON.stringify(value);"
         " report.sent = (report.sent || 0) + 1;"
         " const order = `t=${performance.timeOrigin}&n=${report.sent}`;"
         " return fetch(`/report?${order}`, {method: 'POST', body, keepalive: true});"
         "}";
}

}  // namespace lomir::e2e
