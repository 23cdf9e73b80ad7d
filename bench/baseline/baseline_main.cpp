// The bare engine: one GTK window with one WebKit view, no shell code, built
// for the engine API level the shell is built for (GTK 3 with WebKitGTK 4.1,
// or GTK 4 with 6.0). It answers the benchmark page on the same two paths the
// shell uses, doing only what each path needs: an `ipc` scheme whose POSTs
// are echoed with the headers the shell's answers carry, and an `ipc` script
// message handler that answers by evaluating a callback script. A second
// handler, `ipcReply`, answers through the engine's message reply instead (the
// page's postMessage then resolves with the answer); the page picks the one
// it posts to. The page's own driver for this program lives in the page
// (bench/page), not in injected scripts.
//
// Usage: lomir-bench-baseline <page URL>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>
#include <gtk/gtk.h>

#include "platform/webkitgtk/webkit_api.hpp"

namespace {

namespace bj = boost::json;
using Bytes = std::vector<std::uint8_t>;

WebKitWebView* view = nullptr;

// Parked channel payloads, fetched by the page over the scheme.
std::map<std::uint32_t, Bytes> parked;
std::uint32_t next_data_id = 0;
// The one image the page works on: the pixel bytes as sent.
Bytes image_pixels;

void evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

std::string callback_script(std::uint32_t callback, std::string_view expression) {
  return "window.__benchRun(" + std::to_string(callback) + ", " + std::string(expression) + ")";
}

Bytes read_body(WebKitURISchemeRequest* request) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  std::uint8_t chunk[65536];
  gssize got = 0;
  while ((got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0)
    body.insert(body.end(), chunk, chunk + got);
  g_object_unref(stream);
  return body;
}

void respond(WebKitURISchemeRequest* request, Bytes body, const char* content_type) {
  const gsize length = body.size();
  GBytes* bytes = g_bytes_new_take(g_memdup2(body.data(), length), length);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Shell-Response");
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Shell-Response", "ok");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The reference for reading pixels: one from_chars per element.
void read_pixels(std::string_view json) {
  image_pixels.clear();
  const auto start = json.find('[');
  if (start == std::string_view::npos) return;
  const char* p = json.data() + start + 1;
  const char* end = json.data() + json.size();
  while (p < end && *p != ']') {
    unsigned v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) break;
    image_pixels.push_back(static_cast<std::uint8_t>(v));
    p = r.ptr + (r.ptr < end && *r.ptr == ',' ? 1 : 0);
  }
}

// ... and for writing them: one to_chars per element.
Bytes write_pixels() {
  Bytes out;
  out.reserve(image_pixels.size() * 4 + 2);
  out.push_back('[');
  char digits[4];
  for (std::size_t i = 0; i < image_pixels.size(); ++i) {
    if (i != 0) out.push_back(',');
    const auto r = std::to_chars(digits, digits + sizeof digits, image_pixels[i]);
    out.insert(out.end(), digits, r.ptr);
  }
  out.push_back(']');
  return out;
}

// Streams `total` bytes to the page callback in chunks, as channel messages:
// raw chunks parked and fetched by the page, JSON chunks inside the script.
void stream(std::uint32_t callback, std::size_t total, std::size_t chunk, bool raw) {
  std::uint64_t index = 0;
  if (raw) {
    const Bytes piece(chunk, 0x5a);
    for (std::size_t sent = 0; sent < total; sent += chunk, ++index) {
      const std::uint32_t id = next_data_id++;
      parked[id] = piece;
      evaluate("window.__benchFetch(" + std::to_string(id) + ", " + std::to_string(callback) + ", " +
               std::to_string(index) + ")");
    }
  } else {
    const std::string piece = "\"" + std::string(chunk - 2, 'j') + "\"";
    for (std::size_t sent = 0; sent < total; sent += chunk, ++index)
      evaluate(callback_script(callback, "{ message: " + piece + ", index: " + std::to_string(index) + " }"));
  }
  evaluate(callback_script(callback, "{ end: true, index: " + std::to_string(index) + " }"));
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && std::strcmp(method, "OPTIONS") == 0) {
    respond(request, {}, "text/plain");
    return;
  }
  Bytes body = read_body(request);
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  if (path.ends_with("plugin%3Aimage%7Cnew")) {
    read_pixels(text);
    respond(request, text_bytes("1"), "application/json");
  } else if (path.ends_with("plugin%3Aimage%7Crgba")) {
    respond(request, write_pixels(), "application/json");
  } else if (path.ends_with("plugin%3A__SHELL_CHANNEL__%7Cfetch")) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* id = headers != nullptr ? soup_message_headers_get_one(headers, "Shell-Channel-Id") : nullptr;
    const auto found =
        id != nullptr ? parked.find(static_cast<std::uint32_t>(std::strtoul(id, nullptr, 10))) : parked.end();
    Bytes data;
    if (found != parked.end()) {
      data = std::move(found->second);
      parked.erase(found);
    }
    respond(request, std::move(data), "application/octet-stream");
  } else if (path.ends_with("plugin%3Abench%7Cstream")) {
    const bj::object args = bj::parse(text).as_object();
    respond(request, text_bytes("null"), "application/json");
    const std::string channel(args.at("onMessage").as_string());
    stream(static_cast<std::uint32_t>(std::strtoul(channel.c_str() + channel.find(':') + 1, nullptr, 10)),
           static_cast<std::size_t>(args.at("total").to_number<double>()),
           static_cast<std::size_t>(args.at("chunk").to_number<double>()), args.at("kind") == "raw");
  } else {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* type = headers != nullptr ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
    const bool json = type != nullptr && std::strcmp(type, "application/json") == 0;
    respond(request, std::move(body), json ? "application/json" : "application/octet-stream");
  }
}

// What a script message handler is given: 6.0 hands the value itself.
#if LOMIR_WEBKIT_API == 60
using ScriptMessage = JSCValue;
JSCValue* message_value(JSCValue* value) { return value; }
#else
using ScriptMessage = WebKitJavascriptResult;
JSCValue* message_value(WebKitJavascriptResult* result) {
  return webkit_javascript_result_get_js_value(result);
}
#endif

// The page's message: a JSON text with the payload to answer and, for an
// answer by evaluation, the callback to run with it.
struct Message {
  bj::value payload;
  std::optional<std::uint32_t> callback;
};

std::optional<Message> read_message(JSCValue* value) {
  gchar* text = jsc_value_to_string(value);
  boost::system::error_code error;
  const bj::value message = bj::parse(text, error);
  g_free(text);
  const auto* object = !error ? message.if_object() : nullptr;
  const auto* payload = object != nullptr ? object->if_contains("payload") : nullptr;
  if (payload == nullptr) return std::nullopt;
  const auto* callback = object->if_contains("callback");
  if (callback == nullptr || !callback->is_number()) return Message{*payload, std::nullopt};
  return Message{*payload, static_cast<std::uint32_t>(callback->to_number<double>())};
}

void on_script_message(WebKitUserContentManager*, ScriptMessage* result, gpointer) {
  const auto message = read_message(message_value(result));
  if (!message || !message->callback) {
    std::fputs("lomir-bench-baseline: a message without payload or callback\n", stderr);
    return;
  }
  evaluate(callback_script(*message->callback, bj::serialize(message->payload)));
}

gboolean on_script_message_with_reply(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer) {
  const auto message = read_message(value);
  if (!message) {
    webkit_script_message_reply_return_error_message(reply, "a message without payload");
    return TRUE;
  }
  const std::string payload = bj::serialize(message->payload);
  JSCValue* answer = jsc_value_new_from_json(jsc_value_get_context(value), payload.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: lomir-bench-baseline <page URL>\n", stderr);
    return 2;
  }
#if LOMIR_WEBKIT_API == 60
  gtk_init();
#else
  gtk_init(nullptr, nullptr);
#endif

  // The same kind of web context the shell builds: persistent data folders
  // (at 6.0 they belong to the network session).
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), "lomir-bench-baseline", nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "lomir-bench-baseline", nullptr);
#if LOMIR_WEBKIT_API == 60
  WebKitNetworkSession* session = webkit_network_session_new(data_dir, cache_dir);
  WebKitWebContext* context = webkit_web_context_new();
#else
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
#endif
  g_free(cache_dir);
  g_free(data_dir);
  webkit_web_context_register_uri_scheme(context, "ipc", on_scheme_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_script_message), nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ipcReply",
                   G_CALLBACK(on_script_message_with_reply), nullptr);
#if LOMIR_WEBKIT_API == 60
  webkit_user_content_manager_register_script_message_handler(content, "ipc", nullptr);
#else
  webkit_user_content_manager_register_script_message_handler(content, "ipc");
#endif
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipcReply", nullptr);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
#if LOMIR_WEBKIT_API == 60
  GtkWidget* window = gtk_window_new();
#else
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
#endif
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 920);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
#if LOMIR_WEBKIT_API == 60
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session",
                                      session, "user-content-manager", content, nullptr));
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  gtk_window_present(GTK_WINDOW(window));
#else
  view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
#endif
  webkit_web_view_load_uri(view, argv[1]);
  g_main_loop_run(loop);
  return 0;
}
