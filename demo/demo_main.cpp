// Runs the shell against the stand-in studio in demo/studio, served from
// 127.0.0.1 on a free port, with one extra command group for the channel
// panel. Everything else is the product as shipped.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <libsoup/soup.h>
#include <string>

#include "lib.hpp"
#include "startup/startup.hpp"
#include "stream_group.hpp"

namespace {

// A file that cannot be opened yields an empty string, not an error; `serve` relies on this to
// answer 404.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* content_type(const std::string& path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

// The page posts one line when its panels have loaded (or one failed); it
// goes to standard output, where a test or a user can read it.
void print_report(SoupServerMessage* msg) {
  constexpr std::size_t kLongestReport = 4096;
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  // The length is passed explicitly and capped, so a 10000-byte post is cut to its first 4096
  // bytes.
  std::string text(body->data != nullptr ? body->data : "",
                   std::min<std::size_t>(static_cast<std::size_t>(body->length), kLongestReport));
  // Newlines and other control bytes become spaces, keeping the report on one line. Without the
  // unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be blanked
  // too.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  std::printf("studio report: %s\n", text.c_str());
  std::fflush(stdout);
  soup_server_message_set_status(msg, 204, nullptr);
}

void serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  std::string rel = path;
  constexpr std::string_view prefix = "/studio/";
  // Tested before the file lookup; a GET of the same path falls through and is treated as a file
  // name.
  if (rel == "/studio/report" && std::string_view(soup_server_message_get_method(msg)) == "POST") {
    print_report(msg);
    return;
  }
  // Two dots anywhere are refused, so even `a..b.js` gets a 404.
  if (!rel.starts_with(prefix) || rel.find("..") != std::string::npos) {
    soup_server_message_set_status(msg, 404, nullptr);
    return;
  }
  // `/studio/app.js` becomes `app.js`, and a bare `/studio/` becomes empty and then `index.html`.
  rel = rel.substr(prefix.size());
  if (rel.empty()) rel = "index.html";
  std::string body = read_file(std::string(LOMIR_DEMO_DIR) + "/" + rel);
  if (body.empty()) {
    soup_server_message_set_status(msg, 404, nullptr);
    return;
  }
  soup_server_message_set_status(msg, 200, nullptr);
  // The copy is needed because `body` is destroyed on return, before libsoup has written the
  // response.
  soup_server_message_set_response(msg, content_type(rel), SOUP_MEMORY_COPY, body.data(), body.size());
}

}  // namespace

int main() {
  SoupServer* server = soup_server_new(nullptr, nullptr);
  // The null path registers `serve` for every path, hence its own prefix check.
  soup_server_add_handler(server, nullptr, serve, nullptr, nullptr);
  GError* error = nullptr;
  // Port 0 lets the system pick a free port, so the URL can only be built after listening
  // succeeds. Requests are dispatched by the GLib main loop, not by this call.
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::fprintf(stderr, "demo server: %s\n", error->message);
    return 1;
  }
  GSList* uris = soup_server_get_uris(server);
  std::string base = std::string("http://127.0.0.1:") +
                     std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) + "/studio/";
  // The caller owns both the list and its URIs, so the port is read first.
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  std::printf("stand-in studio at %s\n", base.c_str());
  std::fflush(stdout);

  auto context = lomir::startup::build_context();
  context.settings.frontend_url = boost::urls::url(base);
  auto builder = lomir::startup::make_builder();
  builder.groups.push_back(lomir::demo::make_stream_group());
  lomir::run(std::move(builder), std::move(context));
}
