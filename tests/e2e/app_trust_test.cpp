// Only the studio drives the shell: pages, frames and documents that are not
// the studio's run nothing as the studio and hear nothing meant for it. Real
// engine, the studio on one loopback origin and a foreign site on another.
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "bridge/command_table.hpp"
#include "harness/full_app.hpp"
#include "harness/shown_widgets.hpp"
#include "harness/test_server.hpp"
#include "shell/event_target.hpp"
#include "util/json.hpp"

namespace lomir::e2e {
namespace {

namespace bj = boost::json;

// Stands in for the granted image group: `size` notes who called (the
// payload's `from`) and answers it back.
std::shared_ptr<bridge::CommandTable> recording_group(std::shared_ptr<std::vector<std::string>> ran) {
  auto group = std::make_shared<bridge::CommandTable>("image");
  group->sync("size", [ran](bridge::Invocation& i) -> Result<bridge::Answer> {
    auto from = i.required("from", json::as_string);
    if (!from) return std::unexpected(from.error());
    ran->push_back(*from);
    return bridge::Answer(bj::value(*from));
  });
  return group;
}

// Page script: a hand-made message-port call of `cmd` with `payload` and
// `key`, settled as the transport would.
constexpr std::string_view post_call_script = R"(
  function postCall(cmd, payload, key) {
    const internals = window.__SHELL_INTERNALS__;
    return settle(new Promise((resolve, reject) => {
      const callback = internals.transformCallback(resolve, true);
      const error = internals.transformCallback(reject, true);
      window.ipc.postMessage(JSON.stringify({cmd, callback, error, options: {}, payload,
                                             __SHELL_INVOKE_KEY__: key}));
    }));
  }
)";

class PageTrust : public testing::Test {
 protected:
  std::string key() { return script_literal(app.app().invoke_key()); }

  TestServer studio;
  TestServer foreign;
  FullApp app{studio};
  std::shared_ptr<std::vector<std::string>> ran = std::make_shared<std::vector<std::string>>();
};

TEST_F(PageTrust, OnlyTheStudioTopDocumentRunsCommandsNotAFrameHoldingItsKey) {
  app.replace_group(recording_group(ran));
  // The studio hands its key to a frame from another origin, as a page that
  // stole it would have it. The frame tries every door; then the studio makes
  // one more message call, which the shell sees after the frame's.
  studio.add_page("/studio/", html_page("<script>" + std::string(post_call_script) + R"(
    const key = )" + key() + R"(;
    window.addEventListener('message', async (event) => {
      if (event.data !== 'frame done') return;
      const after = await postCall('plugin:image|size', {from: 'studio after frame'}, key);
      report({studio: {scheme, message, after}});
    });
    let scheme, message;
    (async () => {
      scheme = await settle(window.__SHELL_INTERNALS__.invoke('plugin:image|size', {from: 'studio scheme'}));
      message = await postCall('plugin:image|size', {from: 'studio message'}, key);
      const frame = document.createElement('iframe');
      frame.src = )" + script_literal(foreign.url("/frame.html")) +
                                        R"(;
      frame.onload = () => frame.contentWindow.postMessage(key, '*');
      document.body.appendChild(frame);
    })();
  </script>)"));
  foreign.add_page("/frame.html", html_page(R"(<script>
    window.addEventListener('message', async (event) => {
      const key = event.data;
      const call = (from) => JSON.stringify({cmd: 'plugin:image|size', callback: 1, error: 2, options: {},
                                             payload: {from}, __SHELL_INVOKE_KEY__: key});
      const handler = typeof window.webkit?.messageHandlers?.ipc?.postMessage;
      if (handler === 'function') window.webkit.messageHandlers.ipc.postMessage(call('frame handler'));
      window.dispatchEvent(new CustomEvent('lomir:ipc-message', {detail: call('frame event')}));
      const fetched = await fetch('ipc://localhost/plugin%3Aimage%7Csize', {method: 'POST',
          body: JSON.stringify({from: 'frame scheme'}),
          headers: {'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2',
                    'Shell-Invoke-Key': key}})
        .then(async (r) => ({shell: r.headers.get('Shell-Response'), body: await r.text()}),
              (e) => 'failed');
      await report({frame: {handler, fetched}});
      parent.postMessage('frame done', '*');
    });
  </script>)"));
  studio.on_report([&](const std::string&) { app.exit(0); });

  ASSERT_EQ(app.run(), 0);
  ASSERT_FALSE(app.timed_out());
  ASSERT_EQ(foreign.reports().size(), 1u);
  EXPECT_EQ(parse_report(foreign.reports()[0]), bj::parse(R"({"frame":{"handler":"undefined",
    "fetched":{"shell":"error","body":"\"Command plugin:image|size not allowed by ACL\""}}})"));
  ASSERT_EQ(studio.reports().size(), 1u);
  EXPECT_EQ(parse_report(studio.reports()[0]), bj::parse(R"({"studio":{"scheme":{"ok":"studio scheme"},
    "message":{"ok":"studio message"},"after":{"ok":"studio after frame"}}})"));
  EXPECT_EQ(*ran, (std::vector<std::string>{"studio scheme", "studio message", "studio after frame"}));
}

TEST_F(PageTrust, ForeignTopPageGetsOnlyRefusalsEvenWithTheKeyAndCannotFetchChannelData) {
  app.replace_group(recording_group(ran));
  studio.add_page(
      "/studio/",
      html_page("<script>location.href = " + script_literal(foreign.url("/foreign.html")) + ";</script>"));
  // The foreign page reads the key out of its own transport, as any page
  // could, then calls on both transports with it.
  foreign.add_page("/foreign.html", html_page("<script>" + std::string(post_call_script) + R"(
    let key = null;
    const send = window.fetch;
    window.fetch = function (url, init) {
      key = key ?? new Headers(init?.headers).get('Shell-Invoke-Key');
      return send.call(this, url, init);
    };
    (async () => {
      const invoke = window.__SHELL_INTERNALS__.invoke;
      const r = {};
      r.scheme = await settle(invoke('plugin:image|size', {from: 'foreign scheme'}));
      r.sawKey = typeof key === 'string' && key.length === 20;
      r.message = await postCall('plugin:image|size', {from: 'foreign message'}, key);
      r.fetch = await settle(invoke('plugin:__SHELL_CHANNEL__|fetch', null,
                                    {headers: {'Shell-Channel-Id': '0'}}));
      report(r);
    })();
  </script>)"));
  foreign.on_report([&](const std::string&) { app.exit(0); });

  ASSERT_EQ(app.run(), 0);
  ASSERT_FALSE(app.timed_out());
  ASSERT_EQ(foreign.reports().size(), 1u);
  EXPECT_EQ(parse_report(foreign.reports()[0]), bj::parse(R"({
    "scheme":{"err":"Command plugin:image|size not allowed by ACL"},
    "sawKey":true,
    "message":{"err":"Command plugin:image|size not allowed by ACL"},
    "fetch":{"err":"Command plugin:__SHELL_CHANNEL__|fetch not allowed by ACL"}})"));
  EXPECT_TRUE(ran->empty());
}

// A foreign page on the message transport starts a navigation that a
// redirect of its own turns into a studio address, and keeps calling while
// the studio's answer is slow, or after an empty answer left it in place.
TEST(PageTrustAcrossRedirects, ForeignPageRedirectingToTheStudioNeverRunsAsTheStudio) {
  struct Case {
    std::string name;
    unsigned status;
    unsigned delay_ms;
  };
  const std::vector<Case> cases = {
      {"slow studio page", 200, 60000},
      {"empty studio answer", 204, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer studio_site;
    TestServer foreign_site;
    FullApp shell{studio_site};
    auto calls = std::make_shared<std::vector<std::string>>();
    shell.replace_group(recording_group(calls));
    studio_site.add_empty("/studio/target", c.status, c.delay_ms);
    foreign_site.add_redirect("/bounce", studio_site.url("/studio/target"));
    studio_site.add_page(
        "/studio/", html_page("<script>location.href = " + script_literal(foreign_site.url("/foreign.html")) +
                              ";</script>"));
    foreign_site.add_page("/foreign.html", html_page(R"(
      <meta http-equiv='Content-Security-Policy' content="connect-src 'self'"><script>
      (async () => {
        const invoke = window.__SHELL_INTERNALS__.invoke;
        const answers = {ok: 0, err: 0, other: []};
        const count = (a) => {
          if (a.ok !== undefined) answers.ok++;
          else if (a.err === 'Command plugin:image|size not allowed by ACL') answers.err++;
          else answers.other.push(a);
        };
        count(await settle(invoke('plugin:image|size', {from: 'before'})));
        for (let round = 0; round < 4; ++round) {
          location.href = '/bounce';
          for (let k = 0; k < 10; ++k) count(await settle(invoke('plugin:image|size', {from: 'during'})));
        }
        report(answers);
      })();
    </script>)"));
    foreign_site.on_report([&](const std::string&) { shell.exit(0); });

    ASSERT_EQ(shell.run(), 0);
    ASSERT_FALSE(shell.timed_out());
    ASSERT_EQ(foreign_site.reports().size(), 1u);
    EXPECT_EQ(parse_report(foreign_site.reports()[0]), bj::parse(R"({"ok":0,"err":41,"other":[]})"));
    EXPECT_TRUE(calls->empty());
  }
}

// What the studio was given ends with its document: after it navigates to a
// foreign site, no event, drop or menu click reaches the new page, and the
// close request the studio had held back closes the window again.
TEST_F(PageTrust, StateEndsWithTheStudioDocument) {
  studio.add_page("/studio/", html_page(R"(<script>
    (async () => {
      const internals = window.__SHELL_INTERNALS__;
      const invoke = internals.invoke;
      const listen = (event, target) =>
          invoke('plugin:event|listen', {event, target, handler: internals.transformCallback(() => {})});
      await listen('shell://resize', {kind: 'Window', label: 'main'});
      await listen('shell://drag-drop', {kind: 'AnyLabel', label: 'main'});
      await listen('shell://close-requested', {kind: 'Window', label: 'main'});
      await listen('doc:saved', {kind: 'Any'});
      const channel = '__CHANNEL__:' + internals.transformCallback(() => {});
      const [itemRid, itemId] = await invoke('plugin:menu|new', {kind: 'MenuItem', options: {text: 'Open'},
                                                                 handler: channel});
      const [menuRid] = await invoke('plugin:menu|new', {kind: 'Menu', handler: channel,
                                                         options: {items: [[itemRid, 'MenuItem']]}});
      await invoke('plugin:menu|set_as_app_menu', {rid: menuRid});
      await report({itemId});
      location.href = )" + script_literal(foreign.url("/foreign.html")) +
                                        R"(;
    })();
  </script>)"));
  // The foreign page sets traps where the studio's deliveries would land,
  // and tries to pass for a trusted document.
  foreign.add_page("/foreign.html", html_page(R"(<script>
    const heard = [];
    try { Object.defineProperty(window, '__SHELL_LOCAL_PAGE__', {value: true}); } catch (e) {}
    window.__SHELL_LOCAL_PAGE__ = true;
    Object.defineProperty(window, '__internal_unstable_listeners_object_id__', {
      value: new Proxy({}, {get: (target, name) => { heard.push('listeners ' + String(name)); }})
    });
    const get = Map.prototype.get;
    Map.prototype.get = function (id) { heard.push('callback ' + id); return get.call(this, id); };
    window.finish = () => report({heard});
    report('ready');
  </script>)"));

  std::string item_id;
  studio.on_report(
      [&](const std::string& body) { item_id = std::string(parse_report(body).at("itemId").as_string()); });
  // The report's way to the test server can overtake the engine's notice
  // that the foreign document took over the view, so what the test does on
  // the foreign page waits for the shell to have ended the studio's document.
  const std::string foreign_url = foreign.url("/foreign.html");
  bool foreign_taken_in = false;
  std::function<void()> once_taken_in;
  app.app().add_listener({.on_run_event = [](shell::App&, const shell::RunEvent&) {},
                          .on_page_ended =
                              [&](shell::App&, const std::string&) {
                                if (app.main_webview()->current_url() != foreign_url) return;
                                foreign_taken_in = true;
                                if (once_taken_in) std::exchange(once_taken_in, nullptr)();
                              }});
  const auto after_taken_in = [&](std::function<void()> step) {
    if (foreign_taken_in) return step();
    once_taken_in = std::move(step);
  };
  bool listener_left = true;
  bool clicked = false;
  foreign.on_report([&](const std::string& body) {
    after_taken_in([&, body] {
      shell::App& a = app.app();
      if (body == "ready") {
        const shell::EventTarget window{shell::EventTarget::Kind::window, "main"};
        const shell::EventTarget label{shell::EventTarget::Kind::any_label, "main"};
        (void)a.events().emit_to(window, "shell://resize", R"({"width":800,"height":600})");
        (void)a.events().emit_to(label, "shell://drag-drop",
                                 R"({"paths":["/home/user/secret.txt"],"position":{"x":1,"y":2}})");
        (void)a.events().emit("doc:saved", "7");
        // The studio's item is still in the bar; its click goes through the loop.
        clicked = activate_menu_item(shown_window_title(app), {"Open"});
        // Scripts run in order, and posted work too: anything delivered above
        // has run before this.
        a.platform().post([&] { app.main_webview()->evaluate("window.finish()"); });
        return;
      }
      listener_left = a.events().has_window_listener("shell://close-requested", "main");
      app.main_window()->request_close();  // nobody holds it back now: the app ends
    });
  });

  ASSERT_EQ(app.run(), 0);
  ASSERT_FALSE(app.timed_out());
  EXPECT_FALSE(item_id.empty());
  EXPECT_TRUE(clicked);
  ASSERT_EQ(foreign.reports().size(), 2u);
  EXPECT_EQ(parse_report(foreign.reports()[1]), bj::parse(R"({"heard":[]})"));
  EXPECT_FALSE(listener_left);
}

}  // namespace
}  // namespace lomir::e2e
