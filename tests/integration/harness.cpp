/*
 * Builds the whole application over the headless backend and drives it by the two routes a page
 * has to the bridge. On the request route, `invoke` builds a scheme request and `send` hands it to
 * the handler registered for its scheme, then pumps the loop until the reply lands. On the message
 * route, `post_message` calls the relay handler and collects the scripts evaluated in reply. Both
 * need the main window, so `start` must have run first.
 */
#include "harness.hpp"

#include <strings.h>

#include <fmt/format.h>

#include "shell/page_address.hpp"
#include "util/json.hpp"

namespace lomir::testing {

std::string HttpAnswer::header(std::string_view name) const {
  // The length test matters because strncasecmp looks at the first `name.size()` characters only:
  // without it, "Shell" would match "Shell-Response".
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0) return v;
  return {};
}

// Tells a header sent with an empty value from an absent one; `header` gives "" for both.
bool HttpAnswer::has_header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0) return true;
  return false;
}

boost::json::value HttpAnswer::json() const {
  auto parsed = json::parse(body);
  // An unparsable body becomes a string value, so `is_string()` alone does not prove that the body
  // was JSON.
  return parsed ? *parsed : boost::json::value("<not JSON: " + body + ">");
}

platform::RelayPost relay_post(std::string_view page_url, std::string_view text) {
  std::string posted(page_url);
  posted += '\n';
  posted += text;
  return {false, {platform::PageMessage(std::move(posted))}};
}

Harness::Harness(std::vector<std::string> args, bool start_now, config::Context context) {
  auto platform = std::make_unique<platform::headless::HeadlessPlatform>();
  // Taken before `platform` is moved into the application; this pointer does not own the backend.
  platform_ = platform.get();
  // Each document's flag as the studio's web view settles it.
  platform->set_local_page_rule(
      [frontend = std::optional<boost::urls::url>(context.settings.frontend_url)](const std::string& url) {
        // `frontend` is a copy made before `context` is moved away below, so the rule does not
        // depend on this constructor's locals.
        return shell::is_local_address(url, frontend);
      });
  application_ = startup::build_application(startup::make_builder(), std::move(context), std::move(platform),
                                            std::move(args));
  if (start_now) start();
}

void Harness::start() {
  // The callback holds `this`. `run_events` is declared before `application_` and so destroyed
  // after it: an event raised during teardown still finds a live vector.
  platform_->start(app().loop_callbacks(
      [this](shell::App&, const shell::RunEvent& event) { run_events.push_back(event); }));
}

// The predicate is never true, so the wait uses its full 20 ms. Members are destroyed only after
// this body, so the loop ends while the application still exists.
Harness::~Harness() {
  // Let workers that are still answering finish against a live app.
  pump_until([] { return false; }, 20);
  platform_->end_loop();
}

// The label must name an existing window, since the lookup is dereferenced unchecked; the same
// goes for `webview`.
platform::headless::HeadlessWindow& Harness::window(const std::string& label) {
  return *platform_->window(label);
}

platform::headless::HeadlessWebView& Harness::webview(const std::string& label) {
  return *platform_->window(label)->webview();
}

const std::string& Harness::key() const { return application_.app->invoke_key(); }

std::string Harness::local_origin() const {
  const auto& url = application_.app->settings().frontend_url;
  std::string origin = std::string(url.scheme()) + "://" + std::string(url.host());
  if (url.has_port()) origin += ":" + std::string(url.port());
  return origin;
}

platform::HeaderList Harness::standard_headers(std::string_view content_type) const {
  platform::HeaderList headers;
  if (!content_type.empty()) headers.emplace_back("Content-Type", std::string(content_type));
  headers.emplace_back("Shell-Callback", "11");
  headers.emplace_back("Shell-Error", "22");
  headers.emplace_back("Shell-Invoke-Key", key());
  headers.emplace_back("Origin", local_origin());
  return headers;
}

std::optional<HttpAnswer> Harness::invoke(std::string_view command, std::string_view body,
                                          platform::HeaderList extra, std::string_view content_type,
                                          int timeout_ms) {
  platform::SchemeRequest request;
  request.method = "POST";
  request.uri = "ipc://localhost/";
  // Works byte by byte: "plugin:menu|new" becomes "plugin%3Amenu%7Cnew". The casts keep bytes
  // above 127 from turning negative, which isalnum does not allow.
  for (char c : command) {
    // encodeURIComponent, as the page does.
    if (std::isalnum(static_cast<unsigned char>(c)) ||
        std::string_view("-_.!~*'()").find(c) != std::string_view::npos)
      request.uri.push_back(c);
    else
      request.uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
  }
  request.headers = standard_headers(content_type);
  // An extra header with a standard name is a second entry, not a replacement; to leave a standard
  // one out, build the request and call `send`.
  for (auto& h : extra) request.headers.push_back(std::move(h));
  request.body.assign(body.begin(), body.end());
  return send(request, "main", timeout_ms);
}

std::optional<HttpAnswer> Harness::send(const platform::SchemeRequest& request,
                                        const std::string& webview_label, int timeout_ms) {
  auto& webview = this->webview(webview_label);
  const auto& schemes = webview.description().schemes;
  std::string scheme = request.uri.substr(0, request.uri.find(':'));
  // Shared with the reply callback, which may still run after a timeout has made this function
  // return.
  auto answer = std::make_shared<std::optional<HttpAnswer>>();
  auto count = std::make_shared<std::atomic<int>>(0);
  auto mutex = std::make_shared<std::mutex>();
  for (const auto& [name, handler] : schemes) {
    if (name != scheme) continue;
    handler(webview_label, request, [answer, count, mutex](platform::SchemeResponse response) {
      std::lock_guard lock(*mutex);
      // Counted under the lock before the answer is stored: a waiter that sees the count must
      // still take the mutex, and so reads a finished answer. A second reply would overwrite the
      // first.
      ++*count;
      *answer =
          HttpAnswer{response.status, response.headers, std::string(response.body.text()), response.failed};
    });
  }
  // With no handler for the scheme nothing raises the count, so the call waits out the timeout and
  // gives nullopt.
  pump_until([&] { return count->load() > 0; }, timeout_ms);
  std::lock_guard lock(*mutex);
  return *answer;
}

std::vector<std::string> Harness::post_message(std::string_view text, std::size_t count,
                                               std::string_view page_url, int timeout_ms) {
  auto& view = webview();
  // Drops scripts left from earlier calls, which would otherwise count towards `count`.
  view.take_scripts();
  std::string url = page_url.empty() ? view.current_url() : std::string(page_url);
  view.description().relay_handler("main", relay_post(url, text));
  pump_until([&] { return view.scripts().size() >= count; }, timeout_ms);
  return view.take_scripts();
}

bool Harness::pump_until(const std::function<bool()>& done, int timeout_ms) {
  return platform_->pump_until(done, timeout_ms);
}

void Harness::pump() { platform_->pump(); }

}  // namespace lomir::testing
