/*
 * Builds the real application in the test process with its frontend address swapped for a test
 * studio page, and runs its event loop under a time limit. The constructor does the building, so a
 * command group is replaced between construction and run(). Both a test and the limit timer end
 * the loop through the platform's exit. The free functions prepare what a page and a test
 * exchange: HTML with helper scripts, script literals and reports read back as JSON.
 */
#include "harness/full_app.hpp"

#include <stdexcept>

#include <boost/json/parse.hpp>
#include <boost/url/url.hpp>

#include "config/context.hpp"
#include "config/settings.hpp"
#include "platform/chosen_platform.hpp"
#include "util/json.hpp"

namespace lomir::e2e {

namespace {

startup::Application build(const std::string& studio_url) {
  auto context = config::make_context();
  context.settings.frontend_url = boost::urls::url(studio_url);
  auto platform = platform::make_chosen_platform(context.settings.identifier);
  return startup::build_application(startup::make_builder(), std::move(context), std::move(platform),
                                    {"app"});
}

}  // namespace

FullApp::FullApp(const TestServer& server) : application_(build(server.url("/studio/"))) {}

FullApp::FullApp(const std::string& studio_url) : application_(build(studio_url)) {}

FullApp::~FullApp() = default;

void FullApp::replace_group(std::shared_ptr<bridge::CommandGroup> group) {
  // The group is added before it is initialised, so a failed set-up throws with the new group
  // already registered.
  application_.bridge->groups().add(group);
  if (auto set_up = group->initialise(app(), boost::json::value()); !set_up)
    throw std::runtime_error("group " + group->name() + ": " + set_up.error().message);
}

int FullApp::run(shell::RunCallback callback, std::chrono::seconds limit) {
  limit_timer_.after(limit, [this] {
    // Set before the exit, so a caller can tell the limit from a run that chose the same status
    // itself.
    timed_out_ = true;
    exit(99);
  });
  return app().run(callback ? std::move(callback) : [](shell::App&, const shell::RunEvent&) {});
}

void FullApp::exit(int status) { app().platform().exit(status); }

std::shared_ptr<platform::Window> FullApp::main_window() {
  auto entry = app().windows().find("main");
  return entry ? entry->native : nullptr;
}

std::shared_ptr<platform::WebView> FullApp::main_webview() {
  auto entry = app().webviews().find("main");
  return entry ? entry->native : nullptr;
}

boost::json::value parse_report(const std::string& text) {
  boost::system::error_code error;
  auto value = boost::json::parse(text, error);
  return error ? boost::json::value(text) : value;
}

std::string invoke_key_literal(const shell::App& app) { return script_literal(app.invoke_key()); }

std::string main_window_title() { return config::main_window_record().title; }

std::string html_page(std::string_view head, std::string_view body) {
  // Built once, on the first call. plain() turns undefined into null because JSON drops undefined
  // properties, which would leave {ok: undefined} as {}.
  static const std::string helpers = report_script() + R"JS(
    function plain(v) {
      if (v instanceof ArrayBuffer) return {arrayBuffer: Array.from(new Uint8Array(v))};
      if (v instanceof Error) return String(v);
      return v === undefined ? null : v;
    }
    function settle(p) {
      return Promise.resolve(p).then((v) => ({ok: plain(v)}), (e) => ({err: plain(e)}));
    }
    const warnings = [];
    {
      const warn = console.warn;
      console.warn = (...args) => { warnings.push(args.map(String).join(' ')); warn.apply(console, args); };
    }
    function delay(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }
    function within(p, ms) { return Promise.race([settle(p), delay(ms).then(() => 'timeout')]); }
  )JS";
  return "<!doctype html><html><head><meta charset=utf-8><script>" + helpers + "</script>" +
         std::string(head) + "</head><body>" + std::string(body) + "</body></html>";
}

std::string script_literal(std::string_view text) {
  std::string quoted = json::quote(text);
  for (std::size_t at = quoted.find('<'); at != std::string::npos; at = quoted.find('<', at))
    quoted.replace(at, 1, "\\u003c");
  return quoted;
}

}  // namespace lomir::e2e
