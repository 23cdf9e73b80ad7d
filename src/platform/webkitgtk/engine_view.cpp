/*
 * Runs one WebKitGTK view: builds the widget from a description, passes loads and scripts into it,
 * and turns the engine's signals into events and relay messages. build makes the view, connects
 * its signals, places it and then starts the first load. The signal callbacks get the EngineView
 * as their user data, while scheme requests find theirs through the widget they came from.
 * navigation_ is told of loads and address changes and has a say in which responses go ahead.
 * view_ is the shared sign of life: null when there is no widget to drive, and tested before the
 * engine is called.
 */
#include "platform/webkitgtk/engine_view.hpp"

#include <fmt/format.h>

#include "platform/webkitgtk/load_failure.hpp"
#include "platform/webkitgtk/message_relay.hpp"
#include "platform/webkitgtk/web_context.hpp"
#include "platform/webkitgtk/web_sandbox.hpp"
#include "util/log.hpp"

namespace lomir::platform::webkitgtk {

namespace {

// attach_to stores under this key and from_native looks it up, so the two must agree.
constexpr const char* kViewKey = "lomir-webview";

using UserScript = glib::GOwned<WebKitUserScript, &webkit_user_script_unref>;

// What a script message handler is given: 6.0 hands the value itself.
#if LOMIR_WEBKIT_API == 60
using ScriptMessage = JSCValue;
JSCValue* message_value(JSCValue* value) { return value; }
#else
using ScriptMessage = WebKitJavascriptResult;
// The value is borrowed from the result, so the caller must not release it.
JSCValue* message_value(WebKitJavascriptResult* result) {
  return webkit_javascript_result_get_js_value(result);
}
#endif

// Registers `name` in the relay's world only, so no page script can post to it.
void register_relay_handler(WebKitUserContentManager* content, const char* name) {
#if LOMIR_WEBKIT_API == 60
  webkit_user_content_manager_register_script_message_handler(content, name, relay_world);
#else
  webkit_user_content_manager_register_script_message_handler_in_world(content, name, relay_world);
#endif
}

// A C callback has one user-data pointer, which carries the view, so the method to call is a
// template argument instead.
template <void (EngineView::*handle)(JSCValue*)>
void on_message(WebKitUserContentManager*, ScriptMessage* message, gpointer self) {
  (static_cast<EngineView*>(self)->*handle)(message_value(message));
}

}  // namespace

// The later initialisers read queue_ and description_, not the parameters, which have been moved
// from by then; those two members must therefore be declared ahead of the ones built from them.
EngineView::EngineView(std::shared_ptr<glib::PostQueue> queue, WebViewDescription description)
    : queue_(std::move(queue)),
      description_(std::move(description)),
      navigation_(description_.allow_top_navigation),
      report_load_failure_([this](LoadFailure failure) {
        // A refused navigation that fails leaves things as they were.
        if (!navigation_.failed_load_was_refused()) report(failure);
      }),
      scheme_requests_(std::make_shared<SchemeRequests>(queue_, description_.label, description_.schemes)) {}

// The returned pointer is not an owning one. Callers must expect null, as route_scheme_request
// does.
EngineView* EngineView::from_native(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  return glib::attached_owner<EngineView>(view, kViewKey);
}

// Needs an EngineView already held by a shared_ptr, so it cannot be called from the constructor.
void EngineView::attach_to(gpointer widget) { glib::attach_owner(widget, kViewKey, shared_from_this()); }

// One callback serves the schemes of every view and is given no view of its own, so the web view
// that made the request tells whose handlers answer it.
void EngineView::route_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  EngineView* view = from_native(webkit_uri_scheme_request_get_web_view(request));
  if (view == nullptr) {
    const glib::GErrorHolder error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no handler for this view"));
    // The request still has to be finished, or the page would wait for an answer that never comes.
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  view->scheme_requests_->handle(request);
}

WebKitWebView* EngineView::build_view() {
  // Tested before anything is created: after a refusal view_ stays unset, and build shows the
  // notice instead.
  if (sandbox_refusal()) return nullptr;
  // Has to run first, because the content manager it fills is handed to the view when that is
  // created.
  add_scripts_and_handlers();
  for (const auto& [scheme, handler] : description_.schemes) ensure_scheme(scheme, route_scheme_request);

  // The inspector only when asked for; media may play without a gesture;
  // Tab also reaches links; no back/forward swipes. Disabled page scripts
  // leave the injected ones running. No back/forward cache: what a document
  // was given ends when another commits, so a document brought back from it
  // would no longer hear its own listeners; it loads afresh instead.
  const auto settings = glib::GObjectRef<WebKitSettings>::adopt(webkit_settings_new_with_settings(
      "enable-developer-extras", description_.devtools ? TRUE : FALSE, "enable-javascript-markup",
      description_.page_scripts_disabled ? FALSE : TRUE, "media-playback-requires-user-gesture", FALSE,
      "enable-tabs-to-links", TRUE, "enable-back-forward-navigation-gestures", FALSE, "enable-page-cache",
      FALSE, nullptr));
  if (description_.user_agent) {
    webkit_settings_set_user_agent(settings.get(), description_.user_agent->c_str());
  }
  enable_navigation_events(settings.get());
  // The engine's default lets only silent media play without a gesture.
  const auto policies = glib::GObjectRef<WebKitWebsitePolicies>::adopt(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  view_ = new_web_view(content_.get(), settings.get(), policies.get(), description_.ephemeral);
  if (const auto& color = description_.background_color) {
    // GDK takes channels from 0 to 1, so a byte of 51 becomes 0.2 and 255 becomes 1.
    const GdkRGBA rgba{color->r / 255.0f, color->g / 255.0f, color->b / 255.0f, color->a / 255.0f};
    webkit_web_view_set_background_color(view_, &rgba);
  }
  // Must come before the first load: a request for one of our schemes finds this object through
  // the widget.
  attach_to(view_);
  connect_signals();
  return view_;
}

// Both kinds of script run in the top frame only, at document start and at any address, since no
// allow or block list is given. user_scripts share the page's own world; isolated_scripts run in
// the relay's, where page code cannot see their variables.
void EngineView::add_scripts_and_handlers() {
  content_ = glib::GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto start = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  for (const std::string& source : description_.user_scripts) {
    const UserScript script(webkit_user_script_new(source.c_str(), frames, start, nullptr, nullptr));
    webkit_user_content_manager_add_script(content_.get(), script.get());
  }
  for (const std::string& source : description_.isolated_scripts) {
    const UserScript script(
        webkit_user_script_new_for_world(source.c_str(), frames, start, relay_world, nullptr, nullptr));
    webkit_user_content_manager_add_script(content_.get(), script.get());
  }
  const std::string handler(page_message_handler);
  // The part after the colons must equal the registered name. Connecting comes before registering,
  // so no message can arrive while nobody listens.
  g_signal_connect(content_.get(), ("script-message-received::" + handler).c_str(),
                   G_CALLBACK(on_message<&EngineView::page_message>), this);
  register_relay_handler(content_.get(), handler.c_str());
  const std::string navigation_handler(navigation_message_handler);
  g_signal_connect(content_.get(), ("script-message-received::" + navigation_handler).c_str(),
                   G_CALLBACK(on_message<&EngineView::navigation_message>), this);
  register_relay_handler(content_.get(), navigation_handler.c_str());
}

// When the sandbox is refused, the notice takes the view's place in the area and is attached to
// this object in the same way, but nothing is loaded.
void EngineView::build(GtkWidget* area) {
  if (build_view() == nullptr) {
    GtkWidget* notice = new_sandbox_notice();
    attach_to(notice);
    fill(area, notice);
    return;
  }
  place_view(area);
  start();
}

// The place is in logical pixels and is scaled by the widget's factor: 10.25 at scale 2 is 20.5,
// which rounds to 21. A view that is not alive answers 0, 0.
PhysicalPosition EngineView::position() const {
  if (!alive()) return {};
  const LogicalPosition place = place_in_page_area();
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
  return {to_physical(place.x, scale), to_physical(place.y, scale)};
}

// Scaled in the same way as the position: 800 x 600 at scale 2 gives 1600 x 1200.
PhysicalSize EngineView::size() const {
  if (!alive()) return {};
  const auto [width, height] = shown_size();
  return to_physical_size(width, height, gtk_widget_get_scale_factor(GTK_WIDGET(view_)));
}

void EngineView::start() {
  if (view_ == nullptr) return;
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, description_.url.c_str());
}

// The handlers hold a bare pointer to this object. Called from build_view, so they are in place
// before start loads anything.
void EngineView::connect_signals() {
  GObject* view = G_OBJECT(view_);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri_changed), this);
  // Passes the address of the member, so the callback has to stay where it is while the view can
  // still report failures.
  watch_load_failures(view_, &report_load_failure_);
}

// ---- seam -------------------------------------------------------------------

void EngineView::evaluate(std::string script) {
  // `this` keys the batch: made by make_shared, its memory outlives the weak
  // reference a queued batch holds, so no later view can share the address.
  queue_->run_or_post_text(this, std::move(script),
                           [weak = weak_from_this()](std::vector<std::string> scripts) {
                             // A batch that comes due after this object is gone is dropped.
                             if (auto self = weak.lock()) self->run_scripts(scripts);
                           });
}

// Calls the relay's function by name in the relay's own world, where page scripts cannot reach it;
// the result is not asked for.
void EngineView::ask_relay_for_next_piece() {
  if (view_ == nullptr) return;
  const std::string next = fmt::format("{}()", relay_next_piece);
  webkit_web_view_evaluate_javascript(view_, next.c_str(), static_cast<gssize>(next.size()), relay_world,
                                      nullptr, nullptr, nullptr, nullptr);
}

void EngineView::run_scripts(const std::vector<std::string>& scripts) {
  // A lone script runs bare, at the top level. In a batch, let and const stay inside the script's
  // own block, so scripts cannot count on sharing them.
  if (scripts.size() == 1) return run_script(scripts.front());
  // One evaluation for the batch; each script in its own block, so one that
  // throws does not stop the ones after it, as with separate evaluations.
  std::size_t size = 0;
  // The wrapping adds 18 characters a script, so 32 leaves room: two scripts of 100 bytes reserve
  // 264 and use 236.
  for (const auto& script : scripts) size += script.size() + 32;
  std::string joined;
  joined.reserve(size);
  for (const auto& script : scripts) {
    joined += "try {\n";
    joined += script;
    // The leading newline keeps a script that ends in a line comment from swallowing the closing
    // brace.
    joined += "\n} catch {}\n";
  }
  run_script(joined);
}

void EngineView::run_script(const std::string& script) {
  if (view_ == nullptr) return;
  // The null world is the page's own, unlike the relay's world used above. No callback is passed,
  // so results and errors are not seen here.
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Empty when the view is gone or has no address yet.
std::string EngineView::current_url() const {
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  return uri != nullptr ? uri : "";
}

void EngineView::reload() {
  if (view_ == nullptr) return;
  // Noted before the engine is asked, so that navigation_ already knows the load is the shell's
  // when its signals arrive.
  navigation_.started_by_shell(current_url());
  webkit_web_view_reload(view_);
}

void EngineView::load_url(const std::string& url) {
  if (view_ == nullptr) return;
  navigation_.started_by_shell(url);
  webkit_web_view_load_uri(view_, url.c_str());
}

void EngineView::show_page(std::string html) {
  // Not from inside the engine's report of a failed load, which it has not
  // finished with: from the loop, in turn with what was asked before.
  queue_->post([weak = weak_from_this(), html = std::move(html)] {
    const auto self = weak.lock();
    // The view may have been destroyed between the post and this turn of the loop, even if the
    // object is still held.
    if (!self || self->view_ == nullptr) return;
    const std::string base(own_page_url);
    // The same address is noted and given to the engine as the page's base, so both sides speak of
    // one load.
    self->navigation_.started_by_shell(base);
    webkit_web_view_load_html(self->view_, html.c_str(), base.c_str());
  });
}

// ---- messages ------------------------------------------------------------------

void EngineView::page_message(JSCValue* value) {
  if (view_ == nullptr || !description_.relay_handler) return;
  // A command may close the view while a batch is handed on.
  const auto keep = shared_from_this();
  description_.relay_handler(description_.label, relay_post(value));
}

// The message is two parts parted by the first newline: "a\nb\nc" gives "a" and "b\nc". Anything
// that is not a string, or has no newline, is ignored. Both parts point into text, which must
// outlive the call.
void EngineView::navigation_message(JSCValue* value) {
  if (view_ == nullptr || !jsc_value_is_string(value)) return;
  const glib::GText text(jsc_value_to_string(value));
  const std::string_view message(text.get());
  const auto split = message.find('\n');
  if (split == std::string_view::npos) return;
  navigation_.started_by_top(message.substr(0, split), message.substr(split + 1));
}

void EngineView::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto& impl = *static_cast<EngineView*>(self);
  if (impl.view_ != nullptr) impl.navigation_.uri_changed(webkit_web_view_get_uri(view));
}

// A load starts, may redirect, then commits; the finished event is not used.
void EngineView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto& impl = *static_cast<EngineView*>(self);
  if (impl.view_ == nullptr) return;
  if (event == WEBKIT_LOAD_STARTED) return impl.navigation_.main_frame_starting();
  if (event == WEBKIT_LOAD_REDIRECTED)
    return impl.navigation_.main_frame_redirecting(webkit_web_view_get_uri(view));
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const std::string uri = impl.current_url();
  // navigation_ is brought up to date before the report, so whoever receives the event finds it
  // already on the new document.
  impl.navigation_.committed(uri);
  impl.report(webview_event::DocumentCommitted{uri});
}

// ---- navigation -----------------------------------------------------------------

gboolean EngineView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  auto& impl = *static_cast<EngineView*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);  // no new windows
      break;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      // The action goes ahead whatever judge makes of it; a refusal takes effect later, when
      // admits is asked about the response.
      impl.navigation_.judge(webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      webkit_policy_decision_use(decision);
      break;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
    default: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // admits is asked about frames and the main document alike, but the type check and the
      // report concern the main document only.
      const bool main_frame = webkit_response_policy_decision_is_main_frame_main_resource(response);
      // A main-frame answer the view cannot show is dropped, as a failed
      // load, so the document shown stays; nothing is ever downloaded.
      if (!impl.navigation_.admits(response) ||
          (main_frame && !webkit_response_policy_decision_is_mime_type_supported(response))) {
        webkit_policy_decision_ignore(decision);
        break;
      }
      if (main_frame) {
        // Reported before the engine goes on with the response, so acceptance comes ahead of the
        // commit.
        impl.report(webview_event::DocumentAccepted{
            webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response))});
      }
      webkit_policy_decision_use(decision);
      break;
    }
  }
  return TRUE;
}

gpointer EngineView::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // window.open answers null
}

void EngineView::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer self) {
  auto& impl = *static_cast<EngineView*>(self);
  logger()->debug("web content process of `{}` ended (reason {})", impl.description_.label,
                  static_cast<int>(reason));
  // Only reported: nothing here reloads the page, so recovery is up to the receiver.
  if (impl.view_ != nullptr) impl.report(webview_event::ContentProcessTerminated{});
}

void EngineView::on_destroy(GtkWidget*, gpointer self) {
  auto& impl = *static_cast<EngineView*>(self);
  // Cleared first, so that whatever the steps below set off already finds no view to drive.
  impl.view_ = nullptr;
  impl.scheme_requests_->close();
  impl.native_view_destroyed();
  if (impl.content_) {
    // The content manager may be kept alive by others, and its two message handlers hold a bare
    // pointer to this object. Matching by that pointer removes both at once, before our own
    // reference is dropped.
    g_signal_handlers_disconnect_by_data(impl.content_.get(), self);
    impl.content_.reset();
  }
}

}  // namespace lomir::platform::webkitgtk
