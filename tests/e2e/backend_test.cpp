// The GTK backend driven directly: real windows, real pages from the
// loopback server, native input from outside the toolkit.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bridge/page_scripts.hpp"
#include "harness/main_loop.hpp"
#include "harness/processes.hpp"
#include "harness/test_server.hpp"
#include "harness/x11_tools.hpp"
#include "platform/chosen_platform.hpp"
#include "shell/app.hpp"
#include "shell/extra_button_script.hpp"
#include "shell/relay_reader.hpp"
#include "util/random.hpp"

namespace lomir::e2e {
namespace {

using namespace std::chrono_literals;
using platform::PhysicalSize;
using platform::SchemeRequest;
using platform::SchemeResponder;
using platform::SchemeResponse;
using platform::WebViewDescription;
using platform::WindowCallbacks;
using testing::Contains;
using testing::Not;

// Each platform made here uses this one id, so the two launches of the website data test run as
// the same application.
constexpr const char* kApplicationId = "example.maker.lomir";

// Text that is not JSON comes back as a JSON string instead of throwing, so a plain report such as
// loaded can be compared, and printed on a mismatch, like any other value.
boost::json::value parse(const std::string& text) {
  boost::system::error_code error;
  auto value = boost::json::parse(text, error);
  return error ? boost::json::value(text) : value;
}

// The report script sits in the head, so `report` is defined before any script in the body runs.
std::string page(std::string_view body) {
  return "<!doctype html><html><head><meta charset=utf-8><script>" + report_script() +
         "</script></head><body>" + std::string(body) + "</body></html>";
}

// Header names are compared without regard to case, and the first match wins. The name is copied
// into a string because strcasecmp needs a terminating null, which a string_view does not promise.
std::optional<std::string> header(const platform::HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), std::string(name).c_str()) == 0) return value;
  }
  return std::nullopt;
}

// The label is the one `open` gives the window; handlers get it back with each request and
// message.
WebViewDescription showing(std::string url) {
  WebViewDescription description;
  description.label = "main";
  description.url = std::move(url);
  return description;
}

// Holds one platform, window and view per test. A test adds its pages and report handler, then
// calls `run` with a step that calls `open`; the loop goes on until a report, event or timer calls
// `platform->exit`, and the checks follow once `run` has returned.
class Backend : public testing::Test {
 protected:
  // Runs the loop until the test exits it; a hung page ends it with 99.
  int run(std::function<void()> on_ready, platform::LoopCallbacks callbacks = {}) {
    // Takes the place of any on_ready already in `callbacks`, so a test passes its own as the
    // first argument. The time limit is armed before the test's step runs, and its status of 99
    // fails the comparison with 0 that the tests make.
    callbacks.on_ready = [this, on_ready = std::move(on_ready)] {
      timers.after(60s, [this] {
        timed_out = true;
        platform->exit(99);
      });
      on_ready();
    };
    return platform->run(std::move(callbacks));
  }

  // A visible window titled `title` holding one web view.
  void open(const std::string& title, WebViewDescription description, WindowCallbacks callbacks = {}) {
    platform::WindowDescription window_description;
    window_description.label = "main";
    window_description.title = title;
    window_description.width = 480;
    window_description.height = 360;
    window_description.min_width = 200;
    window_description.min_height = 150;
    auto made = platform->create_window(window_description, std::move(callbacks));
    // A failed ASSERT leaves only this function, not the test. With no page to report, the loop
    // then goes on until the time limit ends it.
    ASSERT_TRUE(made.has_value());
    window = *made;
    view = window->create_webview(std::move(description));
    ASSERT_NE(view, nullptr);
  }

  // The list already holds the new report when the handler runs, so a count of 1 exits at the
  // first one. Using >= keeps a late extra report from mattering.
  void exit_after_reports(std::size_t count) {
    server.on_report([this, count](const std::string&) {
      if (server.reports().size() >= count) platform->exit(0);
    });
  }

  void press_back_on_second_page(const std::string& title, bool cancel_mouseup);

  // Reads what the relay posts as the shell does, asking the view for each
  // next piece, and hands on each whole message.
  platform::RelayHandler reading_relay(shell::MessageHandler on_message) {
    // The reader keeps unfinished pieces from one post to the next. It is shared so that copies of
    // the returned handler go on with the same pieces.
    auto reader = std::make_shared<shell::RelayReader>();
    // `view` is looked up when a post arrives, not when the handler is made: the handler goes into
    // the description before `open` has set the view.
    return [this, reader, on_message](const std::string& label, platform::RelayPost post) {
      // One post can complete several messages, or none while a long one is still crossing, so the
      // handler is called once for each message that `take` returns.
      for (auto& message : reader->take(std::move(post), [this] { view->ask_relay_for_next_piece(); }))
        on_message(label, std::move(message.text), std::move(message.page_url));
    };
  }

  // A view whose back and forward buttons reach the page as in the shell.
  WebViewDescription showing_with_extra_buttons(std::string url) {
    WebViewDescription description = showing(std::move(url));
    // Only the extra button event is acted on. The view does not act on the page itself here: the
    // event is turned into a script and run in the page, which gives the page its chance to
    // cancel.
    description.on_event = [this](const platform::WebViewEvent& event) {
      if (const auto* button = std::get_if<platform::ExtraButtonEvent>(&event))
        view->evaluate(shell::extra_button_script(*button));
    };
    return description;
  }

  // Declared first and so destroyed last, after the fixture has let go of the timers, the window
  // and the view that were made while it existed.
  std::unique_ptr<platform::Platform> platform = platform::make_chosen_platform(kApplicationId);
  TestServer server;
  Timers timers;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::WebView> view;
  bool timed_out = false;
};

TEST_F(Backend, WindowAppearsCentredWithItsTitleAndInnerSize) {
  // Letters outside ASCII make the title pass through UTF-8 on both ways it is read back, the X
  // window lookup and `title()`.
  const std::string title = "Fenêtre · e2e";
  std::optional<XGeometry> geometry;
  server.add_page("/", page("<script>report('loaded')</script>"));
  // Once the page has loaded, the view has its final size.
  server.on_report([&](const std::string&) {
    // The poll repeats until its function returns true, so a window that the X server does not
    // list yet is simply looked for again 50 ms later.
    timers.poll(50ms, [&] {
      const auto id = find_window(title);
      if (!id) return false;
      geometry = window_geometry(*id);
      platform->exit(0);
      return true;
    });
  });
  const int status = run([&] { open(title, showing(server.url("/"))); });
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(geometry.has_value());
  // Sizes are asked for in logical units and read back in pixels: at a scale of 2, 480 x 360 must
  // show as 960 x 720.
  const double scale = window->scale_factor();
  EXPECT_EQ(geometry->width, static_cast<unsigned>(480 * scale));
  EXPECT_EQ(geometry->height, static_cast<unsigned>(360 * scale));
  EXPECT_EQ(window->title(), title);
  EXPECT_EQ(window->inner_size(),
            (PhysicalSize{static_cast<std::uint32_t>(480 * scale), static_cast<std::uint32_t>(360 * scale)}));
  EXPECT_TRUE(window->is_visible());
  EXPECT_TRUE(window->is_resizable());
  // The window holds nothing but the view here, so the two sizes must agree.
  EXPECT_EQ(view->size(), window->inner_size());

  const auto monitor = window->current_monitor();
  ASSERT_TRUE(monitor.has_value());
  EXPECT_EQ(monitor, platform->primary_monitor());
  EXPECT_THAT(platform->monitors(), Contains(*monitor));
  // Centred on its monitor (GTK rounds the halves of logical sizes down). A
  // window manager puts its frame there, which moves the content by the
  // frame's edges.
  const auto& bounds = monitor->bounds;
  // The distance from the frame's outer corner to the content, which is 0 where nothing draws a
  // frame. It widens the tolerance below, because the frame is what gets centred.
  const int frame_left = window->inner_position().x - window->outer_position().x;
  const int frame_top = window->inner_position().y - window->outer_position().y;
  // On a monitor 1920 pixels wide that starts at 0, a window of 480 belongs at (1920 - 480) / 2 =
  // 720. The unsigned difference is made an int before halving, so a window wider than its monitor
  // gives a negative offset and not a huge one.
  EXPECT_NEAR(geometry->x, bounds.position.x + (static_cast<int>(bounds.size.width - geometry->width)) / 2,
              scale + frame_left);
  EXPECT_NEAR(geometry->y, bounds.position.y + (static_cast<int>(bounds.size.height - geometry->height)) / 2,
              scale + frame_top);
}

TEST_F(Backend, UserScriptsRunBeforeThePageInTheTopFrameOnly) {
  server.add_page("/top.html", page("<script>report({frame: 'top', order: window.order ?? null});</script>"
                                    "<iframe src='/frame.html'></iframe>"));
  server.add_page("/frame.html", page("<script>report({frame: 'child', order: window.order ?? null});"
                                      "</script>"));
  const auto started = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::duration> first_report;
  server.on_report([&](const std::string&) {
    if (!first_report) first_report = std::chrono::steady_clock::now() - started;
    if (server.reports().size() == 2) platform->exit(0);
  });
  ASSERT_EQ(run([&] {
              auto description = showing(server.url("/top.html"));
              // The second script pushes onto the array that the first one creates, so the wrong
              // order would throw and leave `second` out of the report.
              description.user_scripts = {"window.order = ['first'];", "window.order.push('second');"};
              open("User scripts", std::move(description));
            }),
            0);

  // The two documents can report in either order, so the reports are sorted by the frame they name
  // and not by position.
  boost::json::object top;
  boost::json::object child;
  for (const auto& text : server.reports()) {
    auto report = parse(text).as_object();
    (report["frame"] == "top" ? top : child) = report;
  }
  EXPECT_EQ(top["order"], boost::json::parse(R"(["first","second"])"));
  EXPECT_EQ(child["frame"], "child");
  // The child found no `order`, so neither user script ran in it.
  EXPECT_TRUE(child["order"].is_null());
  ASSERT_TRUE(first_report.has_value());
  std::cout << "[ measure  ] run() to the first page's report: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(*first_report).count() << " ms\n";
}

TEST_F(Backend, SchemeRequestReachesItsHandlerAndTheAnswerReachesThePage) {
  // The page comes from the loopback server, so this is a request to another origin. A JSON
  // content type and a header of its own make it one that the engine may precede with an OPTIONS
  // preflight, which is why the handler tells the two apart.
  server.add_page("/fetch.html", page(R"(<script>
    fetch('ipc://localhost/plugin%3Aapp%7Cversion', {method: 'POST',
        headers: {'Content-Type': 'application/json', 'Shell-Callback': '7'},
        body: JSON.stringify({answer: 41})})
      .then(async (r) => report({status: r.status, type: r.headers.get('Content-Type'),
                                 shell: r.headers.get('Shell-Response'), body: await r.text()}))
      .catch((e) => report({error: String(e)}));
  </script>)"));
  exit_after_reports(1);

  std::vector<std::pair<std::string, SchemeRequest>> requests;
  std::string posted_body;  // handed over only when asked for, after the headers
  std::vector<std::thread> answerers;
  const auto handler = [&](const std::string& label, SchemeRequest request, SchemeResponder respond) {
    const bool preflight = request.method == "OPTIONS";
    // Answer from another thread, as the worker pool does.
    const auto answer = [&answerers, preflight, respond = std::move(respond)] {
      answerers.emplace_back([preflight, respond] {
        SchemeResponse response;
        // A script may read only a few headers of an answer from another origin. Without this
        // entry the page would see null for Shell-Response.
        response.headers = {{"Access-Control-Allow-Origin", "*"},
                            {"Access-Control-Expose-Headers", "Shell-Response"}};
        if (preflight) {
          // Lets the real request carry its JSON content type and Shell-Callback; without it a
          // preflight would end in a failed fetch.
          response.headers.emplace_back("Access-Control-Allow-Headers", "*");
        } else {
          response.headers.emplace_back("Content-Type", "application/json");
          response.headers.emplace_back("Shell-Response", "ok");
          response.body = std::string(R"({"echo":41})");
        }
        respond(std::move(response));
      });
    };
    ASSERT_TRUE(request.read_body);
    if (preflight) {
      answer();
    } else {
      // The answer waits for the body, so `posted_body` is filled before the page can get its
      // response and end the loop with its report.
      request.read_body([&posted_body, answer](std::vector<std::uint8_t> bytes, bool too_large) {
        EXPECT_FALSE(too_large);
        posted_body.assign(bytes.begin(), bytes.end());
        answer();
      });
    }
    // Moved away last, because the lines above still use the request's method and its `read_body`.
    requests.emplace_back(label, std::move(request));
  };
  ASSERT_EQ(run([&] {
              auto description = showing(server.url("/fetch.html"));
              description.schemes = {{"ipc", handler}};
              open("Scheme", std::move(description));
            }),
            0);
  // A std::thread destroyed while still joinable ends the whole program, so each one is joined
  // before the checks, which may leave the test early.
  for (auto& thread : answerers) thread.join();

  // Looked up by method, since a preflight may stand in front of it in the list.
  const auto post = std::ranges::find_if(requests, [](const auto& r) { return r.second.method == "POST"; });
  ASSERT_NE(post, requests.end());
  EXPECT_EQ(post->first, "main");
  EXPECT_EQ(post->second.uri, "ipc://localhost/plugin%3Aapp%7Cversion");
  EXPECT_EQ(header(post->second.headers, "Origin"), server.origin());
  EXPECT_EQ(header(post->second.headers, "Content-Type"), "application/json");
  EXPECT_EQ(header(post->second.headers, "Shell-Callback"), "7");
  EXPECT_TRUE(post->second.body.empty());
  EXPECT_EQ(posted_body, R"({"answer":41})");

  ASSERT_EQ(server.reports().size(), 1u);
  EXPECT_EQ(
      parse(server.reports()[0]),
      boost::json::parse(R"({"status":200,"type":"application/json","shell":"ok","body":"{\"echo\":41}"})"));
}

// The scripts that relay messages, for documents that are local where `local_page_test` holds.
void relay_messages(platform::WebViewDescription& description, const std::string& local_page_test) {
  // `local_page_test` is script text that is evaluated in the page, here simply true or false. The
  // flag goes in front of the user scripts already there, while the relay replaces any isolated
  // scripts; call this before the description is handed to `open`.
  auto trust = bridge::render_trust_scripts(local_page_test);
  description.user_scripts.insert(description.user_scripts.begin(), std::move(trust.local_page_flag));
  description.isolated_scripts = {std::move(trust.relay)};
}

// Only the message event reaches the handler; the page itself has no native
// handler to post to. A document that is not local sends only what a refusal
// needs of a call, whatever else it carries.
class RelayedMessage : public Backend {
 protected:
  // The one message that reached the handler from a page that posts an
  // object (not a string: dropped) and then a call.
  std::tuple<std::string, std::string, std::string> relayed(const std::string& local_page_test) {
    const std::string key(key_length, 'k');
    // The command name is the page's own `typeof` of the native handler, so the same message also
    // shows what the page can reach. The object is posted first: if it were not dropped, it would
    // turn up ahead of the call and fail the comparison.
    server.add_page(
        "/message.html",
        page("<script>"
             "const post = (m) => window.dispatchEvent(new CustomEvent('lomir:ipc-message', {detail: m}));"
             "post({not: 'a string'});"
             "post(JSON.stringify({cmd: typeof window.webkit?.messageHandlers?.ipc, callback: 1, "
             "error: 2, options: {a: 1}, payload: 'x'.repeat(1000), __SHELL_INVOKE_KEY__: '" +
             key +
             "'}));"
             "</script>"));
    std::vector<std::tuple<std::string, std::string, std::string>> messages;
    const int status = run([&] {
      auto description = showing(server.url("/message.html"));
      relay_messages(description, local_page_test);
      description.relay_handler =
          reading_relay([&](const std::string& label, platform::PageMessage message, std::string url) {
            messages.emplace_back(label, std::string(message.text()), std::move(url));
            platform->exit(0);
          });
      open("Message", std::move(description));
    });
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that has one to give back.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages.size(), 1u);
    // With no message at all, the empty tuple makes the caller's comparison fail instead of
    // reading past the end of the list.
    return messages.empty() ? std::tuple<std::string, std::string, std::string>{} : messages[0];
  }
};

TEST_F(RelayedMessage, ALocalDocumentSendsTheCallAsItIsWithThePageUrl) {
  // The text is compared character by character, so the order of the keys and the full payload of
  // 1000 letters must come through unchanged.
  EXPECT_EQ(relayed("true"), std::make_tuple(std::string("main"),
                                             R"({"cmd":"undefined","callback":1,"error":2,"options":{"a":1},)"
                                             R"("payload":")" +
                                                 std::string(1000, 'x') + R"(","__SHELL_INVOKE_KEY__":")" +
                                                 std::string(key_length, 'k') + R"("})",
                                             server.url("/message.html")));
}

TEST_F(RelayedMessage, AnotherDocumentSendsOnlyWhatARefusalNeeds) {
  // The options are gone and the payload is null, so none of the 1000 letters crosses. The
  // command, the two callback ids and the key remain.
  EXPECT_EQ(relayed("false"), std::make_tuple(std::string("main"),
                                              R"({"cmd":"undefined","callback":1,"error":2,"payload":null,)"
                                              R"("__SHELL_INVOKE_KEY__":")" +
                                                  std::string(key_length, 'k') + R"("})",
                                              server.url("/message.html")));
}

// Short messages posted together cross together, a long one crosses in
// pieces, and each arrives whole: characters of any width, a surrogate pair
// where a piece would end, and every message in the order it was posted.
TEST_F(Backend, MessagesArriveWholeAndInOrder) {
  // 300 short messages, one of mixed widths, a long one, a short one behind it and a second long
  // one make 304. The short one between the long ones would arrive too early if pieces and whole
  // messages were not kept in order.
  server.add_page("/long.html",
                  page("<script>"
                       "const post = (m) => window.dispatchEvent(new CustomEvent("
                       "'lomir:ipc-message', {detail: m}));"
                       "for (let i = 0; i < 300; ++i) post('s' + i);"
                       "post('\\u00e9\\u4e2d\\u{1F600}');"
                       "post('a'.repeat(256 * 1024 - 1) + '\\u{1F600}' + '\\u00e9'.repeat(300000) + "
                       "'\\u4e2d'.repeat(200000) + 'end');"
                       "post('short');"
                       "post('b'.repeat(600000));"
                       "</script>"));
  std::vector<std::string> messages;
  const int status = run([&] {
    auto description = showing(server.url("/long.html"));
    relay_messages(description, "true");
    description.relay_handler =
        reading_relay([&](const std::string&, platform::PageMessage message, std::string url) {
          EXPECT_EQ(url, server.url("/long.html"));
          messages.emplace_back(message.text());
          // The last message ends the loop. One that got lost leaves the count short, and the time
          // limit ends the test instead.
          if (messages.size() == 304) platform->exit(0);
        });
    open("Messages", std::move(description));
  });
  ASSERT_EQ(status, 0);
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) expected.push_back("s" + std::to_string(i));
  // The same three characters in UTF-8, taking 2, 3 and 4 bytes.
  expected.push_back("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // The page counts in UTF-16 units: 262143 letters, then an emoji of two units, so a cut after
  // 262144 units falls between its halves. In UTF-8 the whole message is 262143 + 4 + 600000 +
  // 600000 + 3 = 1462150 bytes.
  std::string long_one = std::string(256 * 1024 - 1, 'a') + "\xF0\x9F\x98\x80";
  for (int i = 0; i < 300000; ++i) long_one += "\xC3\xA9";
  for (int i = 0; i < 200000; ++i) long_one += "\xE4\xB8\xAD";
  long_one += "end";
  expected.push_back(long_one);
  expected.push_back("short");
  expected.push_back(std::string(600000, 'b'));
  ASSERT_EQ(messages.size(), expected.size());
  // Compared through EXPECT_TRUE so that a mismatch prints the index and size, not two texts of
  // more than a megabyte.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(messages[i] == expected[i])
        << "message " << i << " differs, " << messages[i].size() << " bytes";
}

TEST_F(Backend, WindowOpenReturnsNullAndOpensNothing) {
  // Three ways to ask for a new window: a URL, a named blank one and a click on a link with a
  // target. The click returns nothing to check, so the report waits 300 ms to give a wrongly
  // opened page time to be requested.
  server.add_page("/open.html", page(R"(<a id=blank target=_blank href='/never.html'>x</a><script>
    const opened = [window.open('/never.html') === null, window.open('about:blank', 'named') === null];
    document.getElementById('blank').click();
    setTimeout(() => report({opened}), 300);
  </script>)"));
  server.add_page("/never.html", page("<script>report('opened')</script>"));
  exit_after_reports(1);
  ASSERT_EQ(run([&] { open("Open", showing(server.url("/open.html"))); }), 0);
  EXPECT_EQ(parse(server.reports().at(0)), boost::json::parse(R"({"opened":[true,true]})"));
  EXPECT_THAT(server.requested_paths(), Not(Contains("/never.html")));
  // The link must not have been followed in this view either.
  EXPECT_EQ(view->current_url(), server.url("/open.html"));
}

TEST_F(Backend, CloseRequestFromTheWindowManagerCanBeRefused) {
  const std::string title = "Close request";
  server.add_page("/", page("<script>report('loaded')</script>"));
  int close_requests = 0;
  bool kept_open = false;
  bool destroyed = false;
  WindowCallbacks callbacks;
  // Returning true keeps the window open and false lets it close. The first call also plans the
  // second request, so the refusal is given 300 ms to prove itself before the window is asked
  // again.
  callbacks.on_close_requested = [&] {
    if (++close_requests > 1) return false;  // the second request may close
    timers.after(300ms, [&] {
      kept_open = window->is_visible() && find_window(title).has_value();
      send_close_request(*find_window(title));
    });
    return true;
  };
  callbacks.on_event = [&](const platform::WindowEvent& event) {
    // Only the destroyed window ends the loop, so a second request that did not close it would run
    // into the time limit.
    if (std::holds_alternative<platform::window_event::Destroyed>(event)) {
      destroyed = true;
      platform->exit(0);
    }
  };
  server.on_report([&](const std::string&) {
    timers.poll(50ms, [&] {
      const auto id = find_window(title);
      if (id) send_close_request(*id);
      return id.has_value();
    });
  });
  ASSERT_EQ(run([&] { open(title, showing(server.url("/")), callbacks); }), 0);
  EXPECT_EQ(close_requests, 2);
  EXPECT_TRUE(kept_open);
  EXPECT_TRUE(destroyed);
  // The fixture still owns the Window object after the native window is gone, and it must answer
  // that it is not visible.
  EXPECT_FALSE(window->is_visible());
  EXPECT_FALSE(find_window(title).has_value());
}

// /first.html moves on to /second.html once, which reports its mouse events
// (cancelling mouseup when asked) and then clicks the back button over it.
void Backend::press_back_on_second_page(const std::string& title, bool cancel_mouseup) {
  // `pageshow` also fires when the page is restored from the history, where `load` may not, so the
  // return is reported either way. The mark in sessionStorage outlives the navigation and keeps
  // the page from moving on a second time.
  server.add_page("/first.html", page(R"(<script>
    addEventListener('pageshow', () => {
      report('first');
      // Leaving after the load completes keeps this page in the history.
      if (!sessionStorage.visited) {
        sessionStorage.visited = '1';
        setTimeout(() => { location.href = '/second.html'; }, 0);
      }
    });
  </script>)"));
  // The div fills the view, so the click at 100, 120 lands on it and the events name DIV as their
  // target. `second` is reported after the listeners are added, which makes it the signal that a
  // click will be heard.
  server.add_page("/second.html", page(std::string(R"(<div style='height: 100vh'></div><script>
    const cancel = )") + (cancel_mouseup ? "true" : "false") +
                                       R"(;
    for (const type of ['mousedown', 'mouseup'])
      document.addEventListener(type, (e) => {
        if (cancel && type === 'mouseup') e.preventDefault();
        report({type: e.type, button: e.button, buttons: e.buttons, detail: e.detail, x: e.clientX,
                y: e.clientY, bubbles: e.bubbles, cancelable: e.cancelable, composed: e.composed,
                target: e.target.tagName});
      });
    report('second');
  </script>)"));
  // Clicks once, when both pages have reported and the window can be found. The title is captured
  // by value because the poll goes on after this function has returned.
  timers.poll(50ms, [this, title] {
    if (server.reports() != std::vector<std::string>{"first", "second"}) return false;
    const auto id = find_window(title);
    // X numbers the back button 8, while the page sees it as button 3.
    if (id) click_button(*id, 8, 100, 120);
    return id.has_value();
  });
}

// The event the page should see. `buttons` is a bit mask of what is held down: the back button is
// bit 3, so 8 while pressed and 0 once released. That 8 only happens to equal the button's number
// in X.
boost::json::value back_button_event(const char* type, int buttons) {
  return boost::json::object{{"type", type},     {"button", 3},    {"buttons", buttons}, {"detail", 1},
                             {"x", 100},         {"y", 120},       {"bubbles", true},    {"cancelable", true},
                             {"composed", true}, {"target", "DIV"}};
}

TEST_F(Backend, BackMouseButtonReachesThePageAndGoesBack) {
  server.on_report([&](const std::string& body) {
    // The page can report before the view's address has caught up: wait for it.
    if (body == "first" && server.reports().size() > 1)
      timers.poll(20ms, [&] {
        if (view->current_url() != server.url("/first.html")) return false;
        platform->exit(0);
        return true;
      });
  });
  ASSERT_EQ(run([&] {
              open("Back button", showing_with_extra_buttons(server.url("/first.html")));
              press_back_on_second_page("Back button", false);
            }),
            0);
  const auto reports = server.reports();
  // first, second, mousedown, mouseup and first again.
  ASSERT_EQ(reports.size(), 5u) << testing::PrintToString(reports);
  EXPECT_EQ(parse(reports[2]), back_button_event("mousedown", 8));
  EXPECT_EQ(parse(reports[3]), back_button_event("mouseup", 0));
  EXPECT_EQ(reports[4], "first");  // history.back() after the uncancelled mouseup
  EXPECT_EQ(view->current_url(), server.url("/first.html"));
}

TEST_F(Backend, CancelledBackButtonMouseupStaysOnThePage) {
  server.on_report([&](const std::string& body) {
    // Waits half a second after the mouseup, so that a wrong step back would have time to add a
    // fifth report.
    if (body.find("mouseup") != std::string::npos) timers.after(500ms, [&] { platform->exit(0); });
  });
  ASSERT_EQ(run([&] {
              open("Cancelled back button", showing_with_extra_buttons(server.url("/first.html")));
              press_back_on_second_page("Cancelled back button", true);
            }),
            0);
  const auto reports = server.reports();
  ASSERT_EQ(reports.size(), 4u) << testing::PrintToString(reports);
  EXPECT_EQ(parse(reports[3]), back_button_event("mouseup", 0));
  EXPECT_EQ(view->current_url(), server.url("/second.html"));
}

TEST_F(Backend, ContentProcessTerminationIsReported) {
  server.add_page("/", page("<script>report('loaded')</script>"));
  int terminations = 0;
  // The first report comes from the page as loaded and triggers the kill; the second can only come
  // from the reload and ends the loop.
  server.on_report([&](const std::string&) {
    if (server.reports().size() == 1) {
      for (pid_t pid : descendant_processes(getpid(), "WebKitWebProces")) kill(pid, SIGKILL);
    } else {
      platform->exit(0);
    }
  });
  ASSERT_EQ(run([&] {
              auto description = showing(server.url("/"));
              description.on_event = [&](const platform::WebViewEvent& event) {
                // Other events of the view pass through the same callback and must not count.
                if (!std::holds_alternative<platform::webview_event::ContentProcessTerminated>(event)) return;
                ++terminations;
                // Without the reload there would be no second report and the loop would run into
                // the time limit. `open` has set `view` long before, since the process is killed
                // only after a report.
                view->reload();  // what the shell does
              };
              open("Crash", std::move(description));
            }),
            0);
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(server.reports().size(), 2u);
}

// ---- website data across launches --------------------------------------------
// Each phase runs in its own process, as two launches of the program would,
// with the same data folders and the same page origin.

constexpr const char* kPhaseVariable = "LOMIR_E2E_DATA_PHASE";
// localStorage is kept per origin and the port is part of the origin, so the parent picks one port
// and hands it to both phases.
constexpr const char* kPortVariable = "LOMIR_E2E_DATA_PORT";

// Started only by the test below.
TEST(WebsiteData, DISABLED_OneLaunch) {
  // Checked before use, because the test can also be started by hand without the two variables,
  // and neither stoi nor the phase comparison can take a null pointer.
  const char* phase = std::getenv(kPhaseVariable);
  const char* port = std::getenv(kPortVariable);
  ASSERT_TRUE(phase != nullptr && port != nullptr);
  auto platform = platform::make_chosen_platform(kApplicationId);
  TestServer server(std::stoi(port));
  // Reads before it writes, so each launch reports what the one before it left. The max-age is
  // what makes the cookie last: without it, it would be a session cookie and end with the process.
  server.add_page("/", page("<script>"
                            "const before = {cookie: document.cookie, stored: localStorage.getItem('kept')};"
                            "document.cookie = 'kept=1; max-age=3600';"
                            "localStorage.setItem('kept', 'yes');"
                            "report(before);</script>"));
  server.on_report([&](const std::string&) { platform->exit(0); });
  std::shared_ptr<platform::Window> window;
  platform::LoopCallbacks callbacks;
  callbacks.on_ready = [&] {
    platform::WindowDescription description;
    description.label = "main";
    description.title = "Website data";
    window = *platform->create_window(description, {});
    window->create_webview(showing(server.url("/")));
  };
  ASSERT_EQ(platform->run(std::move(callbacks)), 0);
  ASSERT_EQ(server.reports().size(), 1u);
  // The first phase expects nothing stored, so the data folders must hold no cookie from an
  // earlier run. A new port does not help there, as cookies do not depend on it.
  const auto expected = std::string_view(phase) == "first" ? R"({"cookie":"","stored":null})"
                                                           : R"({"cookie":"kept=1","stored":"yes"})";
  EXPECT_EQ(parse(server.reports()[0]), boost::json::parse(expected));
}

TEST(WebsiteData, CookiesAndLocalStorageSurviveARestart) {
  // The path of the running test program, so that each phase runs this same binary with only the
  // disabled test selected.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const int port = free_port();
  // The order matters: the second phase looks for what the first one stored.
  for (const char* phase : {"first", "second"}) {
    SCOPED_TRACE(phase);
    const std::string command = std::string("env ") + kPhaseVariable + "=" + phase + " " + kPortVariable +
                                "=" + std::to_string(port) + " '" + self +
                                "' --gtest_also_run_disabled_tests"
                                " --gtest_filter=WebsiteData.DISABLED_OneLaunch";
    // The result is a wait status, not an exit code. A phase killed by a signal has no exit code,
    // so WIFEXITED is asked first.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  }
}

// ---- the loop alone ---------------------------------------------------------

TEST(Loop, TasksPostedFromAnotherThreadRunInOrder) {
  auto platform = platform::make_chosen_platform(kApplicationId);
  std::vector<int> ran;
  std::thread poster;
  platform::LoopCallbacks callbacks;
  // The thread starts once the loop is up, so its posts arrive while tasks are being run.
  callbacks.on_ready = [&] {
    EXPECT_TRUE(platform->is_main_thread());
    poster = std::thread([&] {
      EXPECT_FALSE(platform->is_main_thread());
      // `i` is copied into each task, since the loop counter has moved on by the time the task
      // runs.
      for (int i = 0; i < 500; ++i) platform->post([&ran, i] { ran.push_back(i); });
      // Posted last, so with the order kept the exit comes after all 500 tasks; an early exit
      // would show as a shorter list.
      platform->post([&] { platform->exit(7); });
    });
  };
  const int status = platform->run(std::move(callbacks));
  poster.join();
  EXPECT_EQ(status, 7);
  ASSERT_EQ(ran.size(), 500u);
  EXPECT_TRUE(std::ranges::is_sorted(ran));
}

TEST(Loop, PostsAfterExitAreDroppedAndReleased) {
  auto platform = platform::make_chosen_platform(kApplicationId);
  // Each posted task takes a copy of the token, so its count tells how many of them still exist.
  // on_ready captures by reference and adds none.
  auto token = std::make_shared<int>(0);
  bool ran_late = false;
  platform::LoopCallbacks callbacks;
  callbacks.on_ready = [&] {
    // Three posts come after this exit: one in the same turn, one from another thread after the
    // loop has ended and one from this thread.
    platform->exit(3);
    platform->post([&, token] { ran_late = true; });  // after exit, same turn
  };
  const int status = platform->run(std::move(callbacks));
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(platform->loop_ended());
  std::thread([&] { platform->post([&, token] { ran_late = true; }); }).join();
  platform->post([&, token] { ran_late = true; });
  EXPECT_FALSE(ran_late);
  // Only the test's own copy is left. A task kept in a queue and never run would hold the count
  // above 1.
  EXPECT_EQ(token.use_count(), 1);  // every dropped task was destroyed
}

TEST(Loop, TerminateSignalsEndRunWithZeroAfterOnTerminate) {
  // Each signal gets a platform of its own, so the handling must also work when it is set up a
  // second time in one process.
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    auto platform = platform::make_chosen_platform(kApplicationId);
    int ready = 0;
    int terminated = 0;
    platform::LoopCallbacks callbacks;
    callbacks.on_ready = [&] {
      ++ready;
      // Sent to the whole process from inside the running loop. Its default action would end the
      // test program, so getting past `run` at all shows that the signal was taken over.
      kill(getpid(), signal);
    };
    callbacks.on_terminate = [&] { ++terminated; };
    const int status = platform->run(std::move(callbacks));
    // Nothing here calls `exit`, so the signal alone ended the loop, and the status is 0 and not
    // the signal's number.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(platform->loop_ended());
  }
}

}  // namespace
}  // namespace lomir::e2e
