#include "platform/webkitgtk/scheme_requests.hpp"

#include <algorithm>
#include <atomic>
#include <strings.h>
#include <thread>

#include "platform/glib/body_read.hpp"
#include "util/log.hpp"

namespace lomir::platform::webkitgtk {

namespace {

// Header text that libsoup would refuse (it must not break the response).
bool header_is_sendable(const std::string& name, const std::string& value) {
  const auto bad = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  return !name.empty() && std::ranges::none_of(name, bad) && std::ranges::none_of(value, bad) &&
         name.find(':') == std::string::npos;
}

// One scheme request waiting for its answer. The responder may run on any
// thread; the answer is handed to WebKit on the main thread.
class PendingRequest : public std::enable_shared_from_this<PendingRequest> {
 public:
  PendingRequest(WebKitURISchemeRequest* request, std::shared_ptr<glib::PostQueue> queue,
                 std::weak_ptr<const SchemeRequests> owner)
      : request_(glib::GObjectRef<WebKitURISchemeRequest>::ref(request)),
        queue_(std::move(queue)),
        owner_(std::move(owner)),
        main_thread_(std::this_thread::get_id()) {}

  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  // A responder dropped without an answer leaves the request open (the page
  // keeps waiting); the portable side fails a request it will not answer
  // (SchemeResponse::failed) instead. The request is let go of on the main
  // thread only: from another thread its reference goes to
  // a task there, and once the loop has ended it is left alone.
  ~PendingRequest() {
    if (std::this_thread::get_id() == main_thread_) return;
    queue_->post(
        [request = request_.release()] { glib::GObjectRef<WebKitURISchemeRequest>::adopt(request); });
  }

  void answer(SchemeResponse response) {
    if (answered_.exchange(true)) {
      logger()->error("a scheme request was answered twice");
      return;
    }
    queue_->run_or_post([self = shared_from_this(), response = std::move(response)]() mutable {
      self->finish(std::move(response));
    });
  }

 private:
  void finish(SchemeResponse response) {
    const auto owner = owner_.lock();
    if (!owner || !owner->open()) return;  // the view is gone: nobody to answer
    if (response.failed) {
      // The engine lets go of the request and its unread body at once.
      const glib::GErrorHolder error(
          g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "refused"));
      webkit_uri_scheme_request_finish_error(request_.get(), error.get());
      return;
    }
    // GLib takes the body over as it is, without a copy.
    ResponseBody* body = glib::GHandOff<ResponseBody>::make(std::move(response.body));
    const gsize length = body->size();
    const glib::GBytesHolder bytes(
        g_bytes_new_with_free_func(body->data(), length, glib::GHandOff<ResponseBody>::destroy, body));
    const auto stream =
        glib::GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    const auto held_native = glib::GObjectRef<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
    WebKitURISchemeResponse* native = held_native.get();
    webkit_uri_scheme_response_set_status(native, response.status, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      if (!header_is_sendable(name, value)) {
        logger()->error("dropped an unsendable response header `{}`", name);
        continue;
      }
      soup_message_headers_append(headers, name.c_str(), value.c_str());
      if (strcasecmp(name.c_str(), "Content-Type") == 0) {
        // WebKit wants the bare media type here; the full value stays a header.
        const std::string media_type = value.substr(0, value.find(';'));
        webkit_uri_scheme_response_set_content_type(native, media_type.c_str());
      }
    }
    webkit_uri_scheme_response_set_http_headers(native, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request_.get(), native);
  }

  glib::GObjectRef<WebKitURISchemeRequest> request_;
  std::shared_ptr<glib::PostQueue> queue_;
  std::weak_ptr<const SchemeRequests> owner_;
  std::thread::id main_thread_;
  std::atomic<bool> answered_{false};
};

}  // namespace

SchemeRequests::SchemeRequests(std::shared_ptr<glib::PostQueue> queue, std::string label,
                               std::vector<std::pair<std::string, SchemeHandler>> handlers)
    : queue_(std::move(queue)), label_(std::move(label)), handlers_(std::move(handlers)) {}

void SchemeRequests::handle(WebKitURISchemeRequest* request) {
  const std::string scheme = webkit_uri_scheme_request_get_scheme(request);
  const auto entry = std::ranges::find_if(handlers_, [&](const auto& pair) { return pair.first == scheme; });
  if (entry == handlers_.end() || !entry->second) {
    const glib::GErrorHolder error(
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no handler for %s", scheme.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }

  SchemeRequest gathered;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  gathered.method = method != nullptr ? method : "GET";
  gathered.uri = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    gathered.headers.reserve(16);  // what the engine and the page scripts send, in one allocation
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer list) {
          static_cast<HeaderList*>(list)->emplace_back(name, value);
        },
        &gathered.headers);
  }
  // Read only if the handler accepts the headers, and then off the stack.
  auto body = glib::GObjectRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  gathered.read_body = [weak = weak_from_this(), body](SchemeBodyReceiver receive) {
    if (auto self = weak.lock()) self->read_body_in_turn(body, std::move(receive));
  };

  auto pending = std::make_shared<PendingRequest>(request, queue_, weak_from_this());
  entry->second(label_, std::move(gathered),
                [pending](SchemeResponse response) { pending->answer(std::move(response)); });
}

void SchemeRequests::read_body_in_turn(glib::GObjectRef<GInputStream> body, SchemeBodyReceiver receive) {
  body_reads_.push_back({std::move(body), std::move(receive)});
  if (!reading_body_) read_next_body();
}

// Bodies are handed over in the order their requests came, also when a
// read finishes at once: the next read starts only after the previous
// body's receiver has run. Reads that finish at once are taken in a loop,
// not by recursion, however many requests wait.
void SchemeRequests::read_next_body() {
  if (starting_reads_) return;  // the loop below goes on
  const auto keep = shared_from_this();
  starting_reads_ = true;
  while (!reading_body_ && !body_reads_.empty() && open_) {
    reading_body_ = true;
    auto hand_over = [weak = weak_from_this()](std::vector<std::uint8_t> bytes, bool too_large) {
      const auto self = weak.lock();
      if (!self || !self->open_) return;  // the view is gone: nobody to answer
      SchemeBodyReceiver receive = std::move(self->body_reads_.front().receive);
      self->body_reads_.pop_front();
      self->reading_body_ = false;
      receive(std::move(bytes), too_large);
      self->read_next_body();
    };
    glib::read_body(body_reads_.front().stream.get(), std::move(hand_over));
  }
  starting_reads_ = false;
}

}  // namespace lomir::platform::webkitgtk
