/*
 * Joins the platform's event loop, the windows with their web views, and the shell's listeners.
 * run() hands the loop its callbacks; on_ready creates the configured windows and runs the setup
 * hook, and from then on native events arrive through lambdas that carry a label and look the
 * entry up again. Window events go to the page first and then, as run events, to listeners and the
 * run callback. A window and its web view share one label, which also keys the origin and recovery
 * tables. Destroying the last window asks for an exit, and finish() does the final cleanup once.
 */
#include "shell/app.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include "config/default_icon.hpp"
#include "shell/asset_handler.hpp"
#include "shell/extra_button_script.hpp"
#include "shell/foreign_page.hpp"
#include "shell/page_address.hpp"
#include "shell/window_description.hpp"
#include "shell/worker_pool.hpp"
#include "util/fatal.hpp"
#include "util/log.hpp"
#include "util/overloaded.hpp"

namespace lomir::shell {

App::App(config::Context context, std::unique_ptr<platform::Platform> platform, std::string invoke_key,
         ListenerScripts listener_scripts)
    : context_(std::move(context)),
      platform_(std::move(platform)),
      invoke_key_(std::move(invoke_key)),
      events_(webviews_, listener_scripts) {
  // Read from context_, since the constructor's parameter has already been moved from.
  platform::AboutInfo facts;
  facts.name = context_.package.name;
  facts.version = context_.package.version.text();
  facts.icon = context_.default_icon;
  platform_->set_application_facts(std::move(facts));
}

// Calls the listeners first and the run callback last, all before returning. Callers that pass a
// flag with the event rely on this: they read the answer straight after.
void App::deliver(const RunEvent& event) {
  for (const auto& listener : listeners_) listener.on_run_event(*this, event);
  if (run_callback_) run_callback_(*this, event);
}

void App::on_document_committed(const std::string& label, const std::string& url) {
  // Listeners, channels, parked data and resource ids were the old
  // document's; the new one, perhaps from another origin, must not inherit
  // them, and a page that reloads often must not fill its table with ids
  // nobody can use any more.
  events_.end_page(label);
  if (const auto view = webviews_.find(label)) {
    // A message can arrive in several pieces, so one the old document left half sent must not be
    // completed by the new one's.
    view->relay.reset();
    view->resources.clear();
  }
  for (const auto& listener : listeners_) listener.on_page_ended(*this, label);
  const auto r = recovery(label);
  // The recovery learns of the new document before it is asked whether the address is its own
  // page. Without a recovery the page counts as not its own.
  if (r) r->document_committed(url);
  show_page_source(label, url, r && r->shows_own_page(url));
}

void App::show_page_source(const std::string& label, const std::string& url, bool own_page) {
  const auto webview = webviews_.find(label);
  // The way to the window goes through the web view's entry; if either is already removed there is
  // nothing to put a notice on.
  const auto window = webview ? windows_.find(webview->window_label) : nullptr;
  if (!window) return;
  const std::optional<boost::urls::url> frontend(context_.settings.frontend_url);
  // title() gives the window's own title even while a notice replaces it on screen, so a second
  // notice is not built from the first one's title.
  auto notice = own_page ? std::nullopt : foreign_page_notice(url, frontend, window->native->title());
  // The native window stores the return action, so a strong reference to that window in it would
  // be a cycle keeping it alive. With weak ones, a view or window that has ended is skipped.
  if (notice) {
    // The way back is the address the view was built with; the notice goes
    // at once, before the studio starts.
    notice->on_return = [native = std::weak_ptr(webview->native), window = std::weak_ptr(window->native),
                         home = webview->address] {
      // Taking the notice away ends this function: what it needs goes first.
      const auto view = native.lock();
      const std::string address = home;
      if (const auto w = window.lock()) w->show_foreign_page_notice(std::nullopt);
      if (view) view->load_url(address);
    };
  }
  // An empty notice is passed on too: that removes the bar of the previous document and restores
  // the title.
  window->native->show_foreign_page_notice(std::move(notice));
}

// Only ever takes a notice away. For a foreign address nothing changes here; its notice is put up
// when the document commits.
void App::on_document_accepted(const std::string& label, const std::string& url) {
  const std::optional<boost::urls::url> frontend(context_.settings.frontend_url);
  const auto webview = webviews_.find(label);
  const auto window = webview ? windows_.find(webview->window_label) : nullptr;
  if (window && !foreign_page_notice(url, frontend, window->native->title()))
    window->native->show_foreign_page_notice(std::nullopt);
}

int App::run(RunCallback callback) {
  int status = platform_->run(loop_callbacks(std::move(callback)));
  // The loop may also have called finish() through on_terminate; whichever comes first does the
  // work and the other returns at once.
  finish();
  return status;
}

platform::LoopCallbacks App::loop_callbacks(RunCallback callback) {
  run_callback_ = std::move(callback);
  platform::LoopCallbacks loop;
  loop.on_ready = [this] { on_ready(); };
  loop.on_reopen = [this](bool has_visible) {
    deliver(run_event::Reopen{has_visible});
    return has_visible;
  };
  loop.on_opened = [this](std::vector<std::string> urls) {
    std::erase_if(urls, [](const std::string& u) { return !boost::urls::parse_absolute_uri(u); });
    deliver(run_event::Opened{std::move(urls)});
  };
  loop.on_terminate = [this] { finish(); };
  loop.on_network_back = [this] {
    for (const auto& [label, recovery] : recoveries_) recovery->network_back();
  };
  return loop;
}

void App::finish() {
  // The exchange sets the flag and reads its old value in one step, so a single caller gets past
  // it.
  if (finished_->exchange(true)) return;
  // Exit is delivered before the tables are emptied, so listeners can still reach their resources
  // while handling it.
  deliver(run_event::Exit{});
  resources_.clear();
  for (const auto& w : windows_.all()) w->resources.clear();
  for (const auto& v : webviews_.all()) v->resources.clear();
}

void App::on_ready() {
  for (const auto& record : context_.settings.windows) {
    if (!record.create) continue;
    if (auto r = create_window(record); !r) fatal("Failed to setup app: " + r.error().message);
  }
  // The hook is moved out before it runs, so it cannot run twice and its captures are freed
  // afterwards. The configured windows already exist by then, and Ready follows once it has
  // succeeded.
  if (auto hook = std::exchange(setup_hook_, nullptr)) {
    if (auto r = hook(*this); !r) fatal("Failed to setup app: " + r.error().message);
  }
  deliver(run_event::Ready{});
}

// Checks the label and address before anything native is made, then fills in the view's
// description, creates the window, and creates the view inside it. Errors go back as a result;
// on_ready treats them as fatal.
Result<void> App::create_window(const config::WindowRecord& record) {
  const std::string& label = record.label;
  if (!is_valid_label(label))
    return fail(
        "runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` "
        "and `_`.");
  if (windows_.contains(label)) return fail(fmt::format("a window with label `{}` already exists", label));
  // The view takes the window's label, so the label must be free in both tables.
  if (webviews_.contains(label)) return fail(fmt::format("a webview with label `{}` already exists", label));

  std::optional<boost::urls::url> frontend(context_.settings.frontend_url);
  auto address = page_address(record.url, frontend);
  if (!address) return std::unexpected(address.error());

  auto view = webview_description(record, *address);
  if (hooks_.page_scripts) {
    // The label is passed twice because window and web view share it.
    auto scripts = hooks_.page_scripts(label, label, local_page_test(frontend));
    view.user_scripts = std::move(scripts.main_world);
    view.isolated_scripts = std::move(scripts.isolated);
  }
  view.schemes.emplace_back("shell", [this](const std::string& webview, platform::SchemeRequest req,
                                            platform::SchemeResponder respond) {
    answer_asset(webview, std::move(req), std::move(respond));
  });
  if (hooks_.ipc_scheme) view.schemes.emplace_back("ipc", hooks_.ipc_scheme);
  view.relay_handler = [this](const std::string& webview_label, platform::RelayPost post) {
    on_relay_post(webview_label, std::move(post));
  };
  // The label is captured by copy: the callback outlives this call, while `label` refers into the
  // caller's record.
  view.on_event = [this, label](const platform::WebViewEvent& event) { on_webview_event(label, event); };
  view.allow_top_navigation = [frontend](const platform::TopNavigation& navigation) {
    return allows_top_navigation(navigation, frontend);
  };
  {
    // The origin is recorded before the view exists, because the view's first asset request may
    // follow at once and origin_of would answer "null" for an unknown label. The braces release
    // the lock before the native calls.
    std::lock_guard lock(origins_mutex_);
    origins_.insert_or_assign(label, window_origin(*address));
  }

  platform::WindowCallbacks callbacks;
  callbacks.on_close_requested = [this, label] { return on_close_requested(label); };
  callbacks.on_event = [this, label](const platform::WindowEvent& e) { on_window_event(label, e); };
  auto native =
      platform_->create_window(window_description(record, context_.default_icon), std::move(callbacks));
  if (!native) {
    logger()->error("Error creating window: {}", native.error().message);
    return fail("runtime error: failed to create window");
  }
  auto window = std::make_shared<WindowEntry>();
  window->label = label;
  window->native = *native;
  window->webview_labels.push_back(label);
  // Registered before the view is created, so that a lookup by label already finds the window
  // while that happens.
  windows_.insert(window);

  auto webview = std::make_shared<WebViewEntry>();
  webview->label = label;
  webview->window_label = label;
  webview->address = *address;
  webview->native = window->native->create_webview(std::move(view));
  if (!webview->native) {
    logger()->error("Error creating webview in window {}", label);
    return fail("runtime error: failed to create webview");
  }
  webviews_.insert(webview);
  // The recovery gets the same address as the view's entry, as the home it can lead back to.
  add_recovery(label, *address);
  emit_page_event(label, page_event::WebviewCreated{label});
  emit_page_event(label, page_event::WindowCreated{label});
  return {};
}

// Returns a copy, so the caller holds no reference into the table once the lock is released.
// "null" is how an opaque origin is written, which matches no real site.
std::string App::origin_of(std::string_view webview_label) const {
  std::lock_guard lock(origins_mutex_);
  auto it = origins_.find(webview_label);
  return it == origins_.end() ? std::string("null") : it->second;
}

void App::answer_asset(const std::string& webview_label, platform::SchemeRequest request,
                       platform::SchemeResponder respond) {
  // Looked up before the work is handed over, so the answer uses the origin the view had when it
  // asked.
  std::string origin = origin_of(webview_label);
  // The task owns the request and the responder, since this function may return before the answer
  // is ready; it is mutable because both were moved in and the responder is called from it.
  spawn([this, origin, request = std::move(request), respond = std::move(respond)]() mutable {
    respond(serve_asset(context_.assets, request.uri, origin));
  });
}

// A failed emit is logged and goes no further, so callers carry on as if the page had been told.
void App::emit_page_event(const std::string& label, const PageEvent& event) {
  const auto addressed = address(label, event);
  if (auto sent = events_.emit_to(addressed.target, addressed.name, addressed.payload_json); !sent)
    logger()->error("failed to emit {}: {}", addressed.name, sent.error().message);
}

void App::on_webview_event(const std::string& label, const platform::WebViewEvent& event) {
  namespace webview_event = platform::webview_event;
  // No generic case: a report of the web view nobody handles fails to compile.
  std::visit(
      Overloaded{
          [&](const platform::DragEvent& drag) { emit_page_event(label, page_event_of(drag)); },
          // Whatever document shows gets them, as the engine's own mouse events.
          [&](const platform::ExtraButtonEvent& button) {
            if (auto webview = webviews_.find(label)) webview->native->evaluate(extra_button_script(button));
          },
          [&](const platform::LoadFailure& failure) { on_load_failed(label, failure); },
          [&](const webview_event::DocumentCommitted& e) { on_document_committed(label, e.url); },
          [&](const webview_event::DocumentAccepted& e) { on_document_accepted(label, e.url); },
          [&](const webview_event::ContentProcessTerminated&) { on_content_process_terminated(label); },
      },
      event);
}

void App::on_relay_post(const std::string& label, platform::RelayPost post) {
  const auto webview = webviews_.find(label);
  if (!webview || !hooks_.ipc_message) return;
  const auto ask_next_piece = [&] { webview->native->ask_relay_for_next_piece(); };
  // One post may complete no message, one or several. The callback captures locals by reference,
  // so it is valid only while this function runs.
  for (auto& message : webview->relay.take(std::move(post), ask_next_piece))
    hooks_.ipc_message(label, std::move(message.text), std::move(message.page_url));
}

void App::on_window_event(const std::string& label, const platform::WindowEvent& event) {
  // Cleanup comes last: the page, the listeners and the run callback still find the window's
  // entries while they handle Destroyed.
  emit_page_event(label, page_event_of(event));
  deliver(run_event::WindowEvent{label, event});
  if (std::holds_alternative<platform::window_event::Destroyed>(event)) on_window_destroyed(label);
}

// The result is true to keep the window open. If the page listens, the flag starts as true and the
// window stays unless a handler of the run event clears it; if not, it starts as false and a
// handler may set it.
bool App::on_close_requested(const std::string& label) {
  // A page that listens for the close request decides itself.
  bool prevent = events_.has_window_listener(page_event::CloseRequested::name, label);
  emit_page_event(label, page_event::CloseRequested{});
  auto flag = std::make_shared<std::atomic<bool>>(prevent);
  deliver(run_event::CloseRequested{label, flag});
  // The flag is read once, here; a handler that changes it after deliver() has returned no longer
  // affects this close request.
  return flag->load();
}

void App::on_window_destroyed(const std::string& label) {
  // A destroyed window's and web views' tables go with them.
  if (auto window = windows_.remove(label)) {
    window->resources.clear();
    for (const auto& webview_label : window->webview_labels)
      if (auto webview = webviews_.remove(webview_label)) {
        // A later window of the same label must not inherit its listeners.
        events_.end_page(webview_label);
        webview->resources.clear();
        recoveries_.erase(webview_label);
      }
  }
  // With two windows open, destroying the first leaves one and returns here; destroying the second
  // leaves none, so ExitRequested is delivered and the program exits with 0 unless a handler sets
  // the flag.
  if (windows_.size() != 0) return;
  auto prevent = std::make_shared<std::atomic<bool>>(false);
  deliver(run_event::ExitRequested{std::nullopt, prevent});
  if (!prevent->load()) platform_->exit(0);
}

void App::add_recovery(const std::string& label, std::string home) {
  PageFacts facts{context_.package.name,
                  "data:image/png;base64," + std::string(config::default_window_icon_png_base64())};
  // Looks the view up anew for each action and does not hold on to it: a delayed task that runs
  // after the window is gone gets null and does nothing.
  const auto native = [this, label]() -> std::shared_ptr<platform::WebView> {
    auto webview = webviews_.find(label);
    return webview ? webview->native : nullptr;
  };
  PageRecovery::Actions actions;
  actions.load = [native](const std::string& url) {
    if (auto view = native()) view->load_url(url);
  };
  actions.reload = [native] {
    if (auto view = native()) view->reload();
  };
  actions.show_page = [native](std::string html) {
    if (auto view = native()) view->show_page(std::move(html));
  };
  // Delayed tasks go through the platform, which is asked to run them after the given time, so a
  // wait between attempts does not block the loop.
  actions.after = [this](std::chrono::milliseconds delay, std::function<void()> task) {
    platform_->post_after(delay, std::move(task));
  };
  recoveries_.insert_or_assign(
      label, std::make_shared<PageRecovery>(std::move(facts), std::move(home),
                                            std::optional<boost::urls::url>(context_.settings.frontend_url),
                                            std::move(actions)));
}

// Gives null for an unknown label, such as one whose window was destroyed. The copied pointer
// keeps the recovery alive during a call even if its entry is erased meanwhile.
std::shared_ptr<PageRecovery> App::recovery(const std::string& label) const {
  auto it = recoveries_.find(label);
  return it == recoveries_.end() ? nullptr : it->second;
}

void App::on_load_failed(const std::string& label, const platform::LoadFailure& failure) {
  const auto r = recovery(label);
  // Must come before the question below, which asks what document is left after the failure has
  // been taken in.
  if (r) r->load_failed(failure);
  // A document the failure left in place keeps its notice.
  if (r && r->shown_document()) show_page_source(label, *r->shown_document(), false);
}

void App::on_content_process_terminated(const std::string& label) {
  auto webview = webviews_.find(label);
  auto r = recovery(label);
  // Both are needed: the view for its relay and current address, the recovery to decide what
  // happens next.
  if (!webview || !r) {
    logger()->error("a content process ended for an unknown web view `{}`", label);
    return;
  }
  // The rest of a half-sent message can no longer come from the ended process. The resource table
  // is not touched here; it is emptied when the next document commits.
  webview->relay.reset();
  r->content_process_ended(PageRecovery::Clock::now(), webview->native->current_url());
}

}  // namespace lomir::shell
