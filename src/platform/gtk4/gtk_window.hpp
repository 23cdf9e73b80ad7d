#pragma once
// A GtkWindow (GTK 4) behind the Window seam: what the shared window
// (webkitgtk::ToolkitWindow) leaves to the toolkit, building and showing
// it, its geometry and the menu bar's place, and what GTK 4 has no calls
// for, asked of the window manager on X11.
#include <memory>
#include <optional>
#include <utility>

#include <gtk/gtk.h>

#include "platform/glib/post_queue.hpp"
#include "platform/platform.hpp"
#include "platform/webkitgtk/toolkit_window.hpp"

namespace lomir::platform::gtk4 {

class WindowImpl final : public webkitgtk::ToolkitWindow {
 public:
  using ToolkitWindow::ToolkitWindow;

  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  bool is_fullscreen() const override;
  bool is_minimized() const override;
  std::optional<Monitor> current_monitor() const override;
  void close() override;
  GtkWidget* content_view() const override;
  void minimize() override;
  void toggle_fullscreen() override;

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

  void build() override;
  void show_as_described() override;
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
  GtkWidget* free_page_area() const override;
  std::shared_ptr<WebView> build_webview(GtkWidget* area, WebViewDescription description) override;
  void place_notice_bar(GtkInfoBar* bar, GtkWidget* message) override;
  void remove_notice_bar(GtkWidget* bar) override;

  static gboolean on_close_request(GtkWindow*, gpointer self);
  static void on_map(GtkWidget*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static void on_after_paint(GdkFrameClock*, gpointer self);
  static gboolean on_xevent(GdkDisplay*, gpointer xevent, gpointer widget);

  GtkBox* content_ = nullptr;  // menu bar, then the page area
  GtkBox* page_ = nullptr;     // the page area: holds the web view, under the notice
  GtkWidget* menu_bar_ = nullptr;
  GtkEventController* menu_shortcuts_ = nullptr;
  std::pair<int, int> last_surface_size_;
};

}  // namespace lomir::platform::gtk4
