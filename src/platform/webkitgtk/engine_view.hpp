#pragma once
// What a web view does in the engine, the same on every toolkit: the
// WebKitWebView with its scripts, script worlds and message handlers, the
// navigation guard, the schemes, loads and evaluations. A backend derives
// its web view from this and adds what its toolkit does: placing the
// widget, its geometry, mouse buttons and file drops. Like windows, the
// native widget owns a strong reference to the view built on it.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/post_queue.hpp"
#include "platform/platform.hpp"
#include "platform/webkitgtk/navigation.hpp"
#include "platform/webkitgtk/scheme_requests.hpp"
#include "platform/webkitgtk/webkit_api.hpp"

namespace lomir::platform::webkitgtk {

class EngineView : public WebView, public std::enable_shared_from_this<EngineView> {
 public:
  // Builds a web view of the backend's type `View` into `area`, a window's
  // page area, and loads the description's URL.
  template <class View>
  static std::shared_ptr<View> create(std::shared_ptr<glib::PostQueue> queue, GtkWidget* area,
                                      WebViewDescription description) {
    auto view = std::make_shared<View>(std::move(queue), std::move(description));
    static_cast<EngineView&>(*view).build(area);
    return view;
  }
  EngineView(std::shared_ptr<glib::PostQueue> queue, WebViewDescription description);
  ~EngineView() override = default;

  const std::string& label() const override { return description_.label; }
  void evaluate(std::string script) override;
  void ask_relay_for_next_piece() override;
  std::string current_url() const override;
  void reload() override;
  void load_url(const std::string& url) override;
  void show_page(std::string html) override;
  // Where the view is in its window's page area and how big, in physical
  // pixels at its scale.
  PhysicalPosition position() const override;
  PhysicalSize size() const override;

  // False once the native view is gone.
  bool alive() const { return view_ != nullptr; }

 protected:
  // Puts the built view into `area` with what the backend adds around it
  // (its input handlers, what holds it), through fill.
  virtual void place_view(GtkWidget* area) = 0;
  // Shows `widget` in all the room `area` leaves.
  virtual void fill(GtkWidget* area, GtkWidget* widget) = 0;
  // Where the live view's top-left corner is in the page area, and how big
  // the view is, in logical pixels as the toolkit counts them.
  virtual LogicalPosition place_in_page_area() const = 0;
  virtual std::pair<int, int> shown_size() const = 0;
  // Keeps this view alive as long as `widget` lives.
  void attach_to(gpointer widget);

  WebKitWebView* native_view() const { return view_; }
  const WebViewDescription& description() const { return description_; }
  const std::shared_ptr<glib::PostQueue>& queue() const { return queue_; }
  void report(const WebViewEvent& event) const {
    if (description_.on_event) description_.on_event(event);
  }
  // The native view is being destroyed: the backend lets go of its own
  // sources and state (main thread).
  virtual void native_view_destroyed() {}

 private:
  // Builds the native view, owned by its widget from then on, has the
  // backend place it in `area` and loads the description's URL. Where the
  // sandbox cannot start no web process runs: `area` says why instead.
  void build(GtkWidget* area);
  // The native view, or null when the sandbox cannot start.
  WebKitWebView* build_view();
  // Gives the placed view the focus and loads the description's URL.
  void start();
  // Every request to a scheme a view registered comes here, and goes to
  // the view that sent it (main thread).
  static void route_scheme_request(WebKitURISchemeRequest* request, gpointer);
  static EngineView* from_native(WebKitWebView* view);

  void add_scripts_and_handlers();
  void connect_signals();
  void run_script(const std::string& script);
  void run_scripts(const std::vector<std::string>& scripts);
  void page_message(JSCValue* value);
  void navigation_message(JSCValue* value);

  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static gpointer on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_uri_changed(WebKitWebView*, GParamSpec*, gpointer self);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

  std::shared_ptr<glib::PostQueue> queue_;
  WebViewDescription description_;
  WebKitWebView* view_ = nullptr;                       // null once destroyed
  glib::GObjectRef<WebKitUserContentManager> content_;  // released with the view
  TopNavigationGuard navigation_;
  // The failures of main-frame loads that were not refused, reported to the shell.
  std::function<void(LoadFailure)> report_load_failure_;
  std::shared_ptr<SchemeRequests> scheme_requests_;
};

}  // namespace lomir::platform::webkitgtk
