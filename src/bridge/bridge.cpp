/*
 * Takes calls from pages by two routes, a scheme request or a posted message, and runs each
 * accepted one as a command of a registered group. On both routes the key is checked first, then
 * access by name and origin, then run dispatches. A scheme request is answered through its
 * responder, a message by a script evaluated in its web view. A call with a wrong key gets no
 * reason back on either route. The listeners and hooks capture this bridge by pointer, so it must
 * outlive the app's use of them.
 */
#include "bridge/bridge.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <iterator>

#include "bridge/channel.hpp"
#include "bridge/decode.hpp"
#include "bridge/invocation.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/reply.hpp"
#include "shell/page_address.hpp"
#include "util/json.hpp"
#include "util/json_member.hpp"
#include "util/log.hpp"
#include "util/random.hpp"

namespace lomir::bridge {

Bridge::Bridge(shell::App& app) : app_(app), remote_key_(random_key()), messages_(app.platform()) {
  app.add_listener(shell::AppListener{[this](shell::App& a, const shell::RunEvent& event) {
                                        // all() returns a copy taken under the registry's lock.
                                        // The lock is therefore not held while a group runs, and a
                                        // group that registers another one does not disturb this
                                        // loop.
                                        for (const auto& g : groups_.all()) g->on_run_event(a, event);
                                      },
                                      [this](shell::App& a, const std::string& webview_label) {
                                        for (const auto& g : groups_.all())
                                          g->on_page_ended(a, webview_label);
                                      }});
}

shell::WebViewHooks Bridge::webview_hooks() {
  shell::WebViewHooks hooks;
  hooks.page_scripts = [this](const std::string& window_label, const std::string& webview_label,
                              const std::string& local_page_test) {
    PageScriptInputs inputs;
    // Both keys go to the script renderer. When a call comes back, key_kind sorts it by which of
    // the two it carries.
    inputs.invoke_key = app_.invoke_key();
    inputs.remote_key = remote_key_;
    inputs.window_label = window_label;
    inputs.webview_label = webview_label;
    inputs.freeze_prototype = app_.settings().freeze_prototype;
    auto trust = render_trust_scripts(local_page_test);
    shell::WebViewScripts scripts{{std::move(trust.local_page_flag)},
                                  {std::move(trust.relay), std::move(trust.navigation_watch)}};
    std::ranges::move(render_page_scripts(inputs), std::back_inserter(scripts.main_world));
    // Then each group's half in the page, in the order the groups were registered.
    for (const auto& group : groups_.all())
      std::ranges::move(group->page_scripts(app_, webview_label), std::back_inserter(scripts.main_world));
    return scripts;
  };
  hooks.ipc_scheme = [this](const std::string& label, platform::SchemeRequest request,
                            platform::SchemeResponder respond) {
    handle_scheme_request(label, std::move(request), std::move(respond));
  };
  hooks.ipc_message = [this](const std::string& label, platform::PageMessage message, std::string page_url) {
    handle_message(label, std::move(message), std::move(page_url));
  };
  return hooks;
}

void Bridge::handle_scheme_request(const std::string& webview_label, platform::SchemeRequest request,
                                   platform::SchemeResponder respond) {
  // The engine holds every open request with its body until it is answered.
  auto admitted = in_flight_.admit(webview_label, respond);
  if (!admitted) return respond(platform::failed_scheme_response());
  // Every later exit has to answer through this replacement. The original responder would bypass
  // the count of open requests.
  respond = std::move(*admitted);
  if (request.method == "OPTIONS") return respond(preflight_response());
  if (request.method != "POST") return respond(plain_response(405, "only POST and OPTIONS are allowed"));
  auto webview = app_.webviews().find(webview_label);
  if (!webview) return respond(plain_response(500, "failed to acquire webview reference"));
  // Only the headers are moved out of the request. Its body, or the reader for it, is still needed
  // below.
  auto head = decode_scheme_head(std::move(request.headers), request.uri);
  if (!head) return respond(plain_response(500, head.error().message));
  // A call with a wrong key fails as an unreachable address would, before
  // its body is read: the page learns nothing, and the engine lets go of it.
  auto key = key_kind(head->request.invoke_key, head->request.command);
  if (!key) return respond(platform::failed_scheme_response());
  // Nor is a body read for a call that is refused on its name and origin.
  auto name = admit(head->request, *webview, is_local(head->request, *key));
  // From here on refusals are error replies, the form a failed command also takes. The plain 500
  // responses are for requests that could not be decoded or placed.
  if (!name) return respond(scheme_response(error_reply(std::move(name.error().message))));
  // Good for one call only, since it moves the head and the name out of its captures. It holds the
  // web view entry so that the entry is still there when the body arrives later.
  auto finish = [this, webview, head = std::make_shared<SchemeHead>(std::move(*head)),
                 name = std::move(*name),
                 respond = std::move(respond)](std::vector<std::uint8_t> body, bool too_large) mutable {
    auto decoded = decode_scheme_body(std::move(*head), std::move(body), too_large);
    if (!decoded) return respond(plain_response(500, decoded.error().message));
    run(std::make_shared<BridgeRequest>(std::move(*decoded)), std::move(name), webview,
        [respond](BridgeReply reply) { respond(scheme_response(std::move(reply))); });
  };
  // A body already in hand is decoded and run right here. Otherwise this function returns with the
  // request still open, and the reader calls finish.
  if (!request.read_body) return finish(std::move(request.body), request.body_too_large);
  request.read_body(std::move(finish));
}

void Bridge::handle_message(const std::string& webview_label, platform::PageMessage message,
                            std::string page_url) {
  // Taken before the push call, because that call moves the message into the closure and the order
  // in which arguments are evaluated is not fixed.
  const std::size_t size = message.text().size();
  // A large message from a document that is not local is dropped without an answer before it is
  // queued. A local one goes on and meets the higher limit in judge_message.
  if (size > max_refused_message && !is_local_page(page_url)) return;
  messages_.push(size,
                 [this, webview_label, message = std::move(message),
                  page_url = std::move(page_url)]() -> MessageOrder::Step {
                   // Judging does the parsing and may run on any thread; answering is left to the
                   // step returned below. A decoding error also yields a step, as the page is told
                   // of it, while a wrong key yields an empty one.
                   auto judged = judge_message(message.text(), page_url);
                   if (!judged) return {};
                   return [this, webview_label, decoded = std::move(*judged)]() mutable {
                     answer_message(webview_label, std::move(decoded));
                   };
                 });
}

// There are three outcomes: nothing for a wrong key, an error for the page's console, or a decoded
// request. The size is tested first so that an oversized text is not even searched for its key.
std::optional<Result<BridgeRequest>> Bridge::judge_message(std::string_view message,
                                                           std::string_view page_url) {
  if (message.size() > max_message_size)
    return fail(fmt::format("message is larger than {} bytes", max_message_size));
  auto key = json::top_level_string(message, "__SHELL_INVOKE_KEY__");
  if (!key) return std::unexpected(key.error());
  // A key that is there, a string and not ours settles it; any other form is
  // the full decoding's to word.
  if (key->value && !key_kind(*key->value, std::nullopt)) return std::nullopt;
  return decode_message(message, page_url);
}

void Bridge::answer_message(const std::string& webview_label, Result<BridgeRequest> decoded) {
  auto webview = app_.webviews().find(webview_label);
  // The web view may have been closed between the arrival of the message and this step.
  if (!webview) return;
  if (!decoded) {
    // The error can quote text from the message, such as a bad header name. Quoting makes it one
    // string literal, so it cannot run as script.
    webview->native->evaluate(fmt::format("console.error({})", json::quote(decoded.error().message)));
    return;
  }
  auto request = std::make_shared<BridgeRequest>(std::move(*decoded));
  // judge_message kept only that the key matched, not which key it was, so the kind is worked out
  // here from the decoded request.
  auto key = key_kind(request->invoke_key, std::nullopt);
  if (!key) return;
  // The reply closure does not keep the web view alive by itself, and an answer that comes after
  // the view has gone is dropped.
  std::weak_ptr<platform::WebView> native = webview->native;
  std::uint32_t callback = request->callback, error = request->error;
  // A local page's answers may carry its data: only a local document gets them.
  const bool local = is_local(*request, *key);
  auto respond = [native, callback, error, local](BridgeReply reply) {
    auto view = native.lock();
    if (!view) return;
    std::string script = message_reply_script(reply, callback, error);
    if (local)
      view->evaluate_in_local_page(std::move(script));
    else
      view->evaluate(std::move(script));
  };
  auto name = admit(*request, *webview, local);
  if (!name) return respond(error_reply(std::move(name.error().message)));
  run(request, std::move(*name), webview, std::move(respond));
}

std::optional<Bridge::KeyKind> Bridge::key_kind(std::string_view key,
                                                std::optional<std::string_view> command) {
  if (key == app_.invoke_key()) return KeyKind::local;
  if (key == remote_key_) return KeyKind::remote;
  // Never answered, and the expected key is never written anywhere.
  if (!command)
    report_key_mismatch("message");
  else
    report_key_mismatch(command->size() < 200 ? json::quote(*command) : "(long)");
  return std::nullopt;
}

// A URL that does not parse counts as not local. The result grants no access; it only lets a
// larger message into the queue.
bool Bridge::is_local_page(std::string_view page_url) const {
  auto url = absolute_url(page_url);
  return url && shell::is_local_url(*url, app_.settings().frontend_url);
}

bool Bridge::is_local(const BridgeRequest& request, KeyKind key) const {
  // Both halves are needed. The remote key sent with a local origin is still judged remote, and so
  // is the invoke key sent from a foreign origin.
  return key == KeyKind::local && shell::is_local_url(request.origin, app_.settings().frontend_url);
}

void Bridge::report_key_mismatch(std::string_view call) {
  // A few lines a second at most, so a flooding page cannot flood the log;
  // the next line written tells how many were left out.
  constexpr std::uint64_t lines_per_second = 10;
  // Messages are judged on any thread, so several mismatches can be reported at once.
  std::lock_guard lock(mismatch_mutex_);
  const auto now = std::chrono::steady_clock::now();
  // The second starts at the first mismatch after the previous one ran out. With 25 mismatches in
  // one second, 10 are written and 15 counted; the next line written, in a later second, reports
  // those 15 and clears the count.
  if (now - mismatch_window_ >= std::chrono::seconds(1)) {
    mismatch_window_ = now;
    mismatch_lines_ = 0;
  }
  if (mismatch_lines_ == lines_per_second) {
    ++mismatches_unreported_;
    return;
  }
  ++mismatch_lines_;
  std::string also;
  if (mismatches_unreported_ != 0) also = fmt::format(" ({} more were not reported)", mismatches_unreported_);
  logger()->warn("the invoke key of a {} call did not match this run's key; call dropped{}", call, also);
  mismatches_unreported_ = 0;
}

Result<config::CommandName> Bridge::admit(const BridgeRequest& request, const shell::WebViewEntry& webview,
                                          bool local) const {
  OriginClass origin;
  origin.local = local;
  if (!origin.local) origin.remote_url = std::string(request.origin.buffer());
  const std::string& text = request.command;
  const bool granted = access_.allows(text, webview.window_label, webview.label, origin);
  auto name = config::CommandName::parse(text);
  // A name that parses is always held to the tables. One that does not parse is refused either
  // way, and this only picks the wording: a local page without an app manifest reads "not found",
  // others "not allowed" unless the tables grant the text.
  bool enforced = name || !origin.local || access_.has_app_manifest();
  // Parked channel data is only ever the local page's to fetch.
  bool exempt = origin.local && text == channel_fetch_command;
  if (enforced && !exempt && !granted) return fail(fmt::format("Command {} not allowed by ACL", text));
  if (!name) return fail(fmt::format("Command {} not found", text));
  return std::move(*name);
}

void Bridge::run(std::shared_ptr<BridgeRequest> request, config::CommandName name,
                 std::shared_ptr<shell::WebViewEntry> webview, std::function<void(BridgeReply)> responder) {
  auto reply = std::make_shared<ReplyHandle>(request->command, request->callback, request->error,
                                             std::move(responder));
  auto handler = groups_.find(name.group);
  // The group lookup has to come before this line, which moves both parts of the name away. The
  // error texts below read them back from the invocation.
  Invocation invocation(app_, request, webview, std::move(name.group), std::move(name.command), reply);
  if (!handler)
    reply->answer(error_reply(fmt::format("plugin {} not found", invocation.group())));
  else if (!handler->handle(invocation))
    reply->answer(error_reply(fmt::format("Command {} not found", invocation.command())));
}

}  // namespace lomir::bridge
