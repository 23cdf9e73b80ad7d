#pragma once
// A GtkWindow (GTK 4) behind the Window seam. The native widget owns a
// strong reference to its WindowImpl, so signal handlers never outlive it;
// the portable side may keep its reference after the native window is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtk/gtk.h>

#include "platform/glib/post_queue.hpp"
#include "platform/platform.hpp"

namespace lomir::platform::gtk4 {

class WindowImpl final : public Window, public std::enable_shared_from_this<WindowImpl> {
 public:
  static std::shared_ptr<WindowImpl> create(std::shared_ptr<glib::PostQueue> queue,
                                            WindowDescription description, WindowCallbacks callbacks);
  WindowImpl(std::shared_ptr<glib::PostQueue> queue, WindowDescription description,
             WindowCallbacks callbacks);

  const std::string& label() const override { return description_.label; }
  std::string title() const override;
  double scale_factor() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  bool is_fullscreen() const override;
  bool is_minimized() const override;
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
  std::optional<Monitor> current_monitor() const override;
  void set_maximized(bool maximized) override;
  void show_foreign_page_notice(std::optional<ForeignPageNotice> notice) override;
  void request_close() override;
  void close() override;
  std::shared_ptr<WebView> create_webview(WebViewDescription description) override;

  // Shows the window for the first time as described, with the menu bar
  // already in place (main thread).
  void present();
  // Destroys the native window without reporting anything (backend teardown).
  void destroy_quietly();
  // The native window, or null once destroyed (main thread).
  GtkWindow* native_window() const { return window_; }
  // The web view's widget, or null (main thread).
  GtkWidget* content_view() const;
  // Puts `bar` above the page area and adds `shortcuts` (a managed-scope
  // GtkShortcutController) to the window, replacing the previous ones; null
  // removes them. Once shown, the window grows or shrinks by the bar so the
  // page keeps its size (main thread).
  void set_menu_bar(GtkWidget* bar, GtkEventController* shortcuts);

 private:
  // What fills the page area below a notice: the web view in its overlay.
  GtkWidget* page_content() const;
  struct Frame {
    GdkRectangle rect;  // logical
    bool known = false;
  };

  void build();
  // Height of the menu bar above the page area, in logical pixels.
  int chrome_height() const;
  // Height of the title bar GTK draws itself, in logical pixels.
  int title_bar_height() const;
  // The window's own size (without decorations or shadow), logical.
  std::pair<int, int> window_size() const;
  // Where the window's frame is and how big (logical); the surface itself
  // without a window manager.
  Frame frame() const;
  GdkSurface* surface() const;
  // What GTK 4 has no calls for, asked of the window manager (X11).
  void keep_size_hints();
  void apply_window_manager_states();
  void restrict_window_functions();
  void place();
  void report(const WindowEvent& event);
  // Report a change of the page's size, or of the window's place.
  void track_size();
  void track_position();

  static gboolean on_close_request(GtkWindow*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_map(GtkWidget*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static void on_active_changed(GObject*, GParamSpec*, gpointer self);
  static void on_scale_changed(GObject*, GParamSpec*, gpointer self);
  static void on_settings_changed(GtkSettings*, GParamSpec*, gpointer widget);
  static void on_after_paint(GdkFrameClock*, gpointer self);
  static gboolean on_xevent(GdkDisplay*, gpointer xevent, gpointer widget);
  static void on_notice_response(GtkInfoBar*, gint response, gpointer self);

  std::shared_ptr<glib::PostQueue> queue_;
  WindowDescription description_;
  WindowCallbacks callbacks_;
  GtkWindow* window_ = nullptr;  // null once destroyed
  GtkBox* content_ = nullptr;    // menu bar, then the page area
  GtkBox* page_ = nullptr;       // the page area: holds the web view, under the notice
  GtkWidget* notice_bar_ = nullptr;
  std::function<void()> on_notice_return_;
  bool presented_ = false;
  GtkWidget* menu_bar_ = nullptr;
  GtkEventController* menu_shortcuts_ = nullptr;
  GdkFrameClock* frame_clock_ = nullptr;
  gulong after_paint_handler_ = 0;
  bool quiet_ = false;
  // Last reported values, so events fire only on change.
  PhysicalSize last_size_;
  std::pair<int, int> last_surface_size_;
  PhysicalPosition last_position_;
  bool placed_ = false;
  double last_scale_ = 0;
  Theme last_theme_ = Theme::light;
};

}  // namespace lomir::platform::gtk4
