#pragma once
// What a GtkWindow behind the Window seam is on every toolkit: the record
// it was made from and the flags read from it, its title, theme and scale,
// the events it reports (size, place, focus, scale, theme, a close request,
// its end) and the notice over a foreign page. A backend derives its window
// from this and adds what its toolkit does: building and showing the
// window, its geometry, the menu bar's place. The native widget owns a
// strong reference to its window, so signal handlers never outlive it; the
// portable side may keep its reference after the native window is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtk/gtk.h>

#include "platform/glib/post_queue.hpp"
#include "platform/platform.hpp"

namespace lomir::platform::webkitgtk {

// A size of the record in whole logical pixels, at least one.
int whole_points(double value);

class ToolkitWindow : public Window, public std::enable_shared_from_this<ToolkitWindow> {
 public:
  // Builds a window of the backend's type `Native` as `description` says
  // (main thread).
  template <class Native>
  static std::shared_ptr<Native> create(std::shared_ptr<glib::PostQueue> queue, WindowDescription description,
                                        WindowCallbacks callbacks) {
    auto window = std::make_shared<Native>(std::move(queue), std::move(description), std::move(callbacks));
    static_cast<ToolkitWindow&>(*window).build();
    return window;
  }
  ToolkitWindow(std::shared_ptr<glib::PostQueue> queue, WindowDescription description,
                WindowCallbacks callbacks);

  const std::string& label() const override { return description_.label; }
  std::string title() const override;
  double scale_factor() const override;
  bool is_maximized() const override;
  bool is_focused() const override;
  bool is_decorated() const override;
  bool is_resizable() const override;
  bool is_maximizable() const override { return description_.maximizable; }
  bool is_minimizable() const override { return description_.minimizable; }
  bool is_closable() const override;
  bool is_visible() const override;
  bool is_enabled() const override;
  bool is_always_on_top() const override;
  Theme theme() const override;
  void set_maximized(bool maximized) override;
  void show_foreign_page_notice(std::optional<ForeignPageNotice> notice) override;
  void request_close() override;
  // A window holds one web view, in its page area.
  std::shared_ptr<WebView> create_webview(WebViewDescription description) final;

  // Shows the window for the first time as described, with the menu bar
  // already in place; later calls do nothing (main thread).
  void present();
  // Destroys the native window without reporting anything (backend teardown).
  void destroy_quietly();
  // The native window, or null once destroyed (main thread).
  GtkWindow* native_window() const { return window_; }
  // The web view's widget, or null (main thread).
  virtual GtkWidget* content_view() const = 0;
  // What the predefined menu entries ask that the toolkits call differently
  // (main thread).
  virtual void minimize() = 0;
  virtual void toggle_fullscreen() = 0;

  // The window whose native widget is `widget`, or null.
  static ToolkitWindow* owner_of(gpointer widget);

 protected:
  // Builds the native window: adopt_native first, follow_native last.
  virtual void build() = 0;
  // What present() does the first time, on the live native window.
  virtual void show_as_described() = 0;
  // Whether the window has been shown once (present).
  bool presented() const { return presented_; }
  // Makes `window` this window's native one, which keeps this alive from
  // now on.
  void adopt_native(GtkWindow* window);
  // Once the native window is built: its end, focus and scale and the
  // theme's changes are reported from now on, against the scale and theme
  // it has now and the record's page size.
  void follow_native();
  // What a close request (the title bar's button, request_close) comes to:
  // false while the window is going quietly, so GTK goes on with it.
  bool handle_close_request();
  // Reports a change of the page's size, or of the window's place.
  void track_size();
  void track_position();
  void report(const WindowEvent& event);

  // The page area while it holds no web view yet, else null.
  virtual GtkWidget* free_page_area() const = 0;
  // Builds the backend's web view into the page area `area`.
  virtual std::shared_ptr<WebView> build_webview(GtkWidget* area, WebViewDescription description) = 0;
  // Where the toolkits put the foreign-page notice: `bar` (built, with its
  // button) and its `message` go above the view in the page area; the
  // shown bar goes again, and the view gets its room back at once.
  virtual void place_notice_bar(GtkInfoBar* bar, GtkWidget* message) = 0;
  virtual void remove_notice_bar(GtkWidget* bar) = 0;

  const WindowDescription& description() const { return description_; }
  const std::shared_ptr<glib::PostQueue>& queue() const { return queue_; }

 private:
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_active_changed(GObject*, GParamSpec*, gpointer self);
  static void on_scale_changed(GObject*, GParamSpec*, gpointer self);
  static void on_settings_changed(GtkSettings*, GParamSpec*, gpointer widget);
  static void on_notice_response(GtkInfoBar*, gint response, gpointer self);

  std::shared_ptr<glib::PostQueue> queue_;
  WindowDescription description_;
  WindowCallbacks callbacks_;
  GtkWindow* window_ = nullptr;  // null once destroyed
  GtkWidget* notice_bar_ = nullptr;
  std::function<void()> on_notice_return_;
  bool presented_ = false;
  bool quiet_ = false;
  // Last reported values, so events fire only on change.
  PhysicalSize last_size_;
  PhysicalPosition last_position_;
  bool placed_ = false;
  double last_scale_ = 0;
  Theme last_theme_ = Theme::light;
};

}  // namespace lomir::platform::webkitgtk
