#pragma once
// A WebKitWebView behind the WebView seam. Like windows, the native widget
// owns a strong reference to its WebViewImpl.
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/glib_holders.hpp"
#include "platform/gtk/gtk_message_relay.hpp"
#include "platform/gtk/gtk_navigation.hpp"
#include "platform/gtk/gtk_scheme_requests.hpp"
#include "platform/gtk/post_queue.hpp"
#include "platform/platform.hpp"

namespace lomir::platform::gtk {

class WebViewImpl final : public WebView, public std::enable_shared_from_this<WebViewImpl> {
 public:
  // Builds the view into `parent` (filling what a box leaves) and loads the URL.
  static std::shared_ptr<WebViewImpl> create(std::shared_ptr<PostQueue> queue, GtkContainer* parent,
                                             WebViewDescription description);
  WebViewImpl(std::shared_ptr<PostQueue> queue, WebViewDescription description);

  // The impl of a native view built here, or null.
  static WebViewImpl* from_native(WebKitWebView* view);

  const std::string& label() const override { return description_.label; }
  void evaluate(std::string script) override;
  void ask_relay_for_next_piece() override;
  std::string current_url() const override;
  void reload() override;
  void load_url(const std::string& url) override;
  void show_page(std::string html) override;
  PhysicalPosition position() const override;
  PhysicalSize size() const override;

  // False once the native view is gone.
  bool alive() const { return view_ != nullptr; }

 private:
  struct DragState {
    bool active = false;     // a file drag is over the view
    bool entered = false;    // enter was reported
    bool dropping = false;   // dropped before the paths arrived
    bool page_drag = false;  // carries no files: WebKit's from now on
    LogicalPosition position;
    std::vector<std::string> paths;
    guint leave_source = 0;
  };
  struct ExtraButtons {
    bool back_down = false, forward_down = false;
    guint last_button = 0;
    guint32 last_time = 0;
    double last_x = 0, last_y = 0;
    int click_count = 0;
  };

  // Every request to a scheme a view registered comes here, and goes to
  // the view that sent it (main thread).
  static void route_scheme_request(WebKitURISchemeRequest* request, gpointer);

  void build(GtkContainer* parent);
  void connect_signals();
  void run_script(const std::string& script);
  void run_scripts(const std::vector<std::string>& scripts);
  void report(const WebViewEvent& event) const {
    if (description_.on_event) description_.on_event(event);
  }
  void report_drag(DragKind kind, std::vector<std::string> paths = {});
  void reset_drag();
  bool handle_extra_button(GdkEventButton* event);
  LogicalPosition pointer_in_view(double x_root, double y_root) const;

  static void on_destroy(GtkWidget*, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void on_navigation_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_uri_changed(WebKitWebView*, GParamSpec*, gpointer self);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*,
                                    guint info, guint time, gpointer self);
  static gboolean on_drag_leave_settled(gpointer self);

  std::shared_ptr<PostQueue> queue_;
  WebViewDescription description_;
  WebKitWebView* view_ = nullptr;                 // null once destroyed
  GObjectRef<WebKitUserContentManager> content_;  // released with the view
  TopNavigationGuard navigation_;
  // The failures of main-frame loads that were not refused, reported to the shell.
  std::function<void(LoadFailure)> report_load_failure_;
  std::shared_ptr<SchemeRequests> scheme_requests_;
  DragState drag_;
  ExtraButtons buttons_;
};

}  // namespace lomir::platform::gtk
