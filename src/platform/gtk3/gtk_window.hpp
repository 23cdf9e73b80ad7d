#pragma once
// A GtkWindow (GTK 3) behind the Window seam: what the shared window
// (webkitgtk::ToolkitWindow) leaves to the toolkit, building and showing
// it, its geometry and the menu bar's place.
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "platform/glib/post_queue.hpp"
#include "platform/platform.hpp"
#include "platform/webkitgtk/toolkit_window.hpp"

namespace lomir::platform::gtk3 {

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

  // Puts `bar` above the web view and binds `accelerators` to the window,
  // replacing the previous ones; null removes them. Once shown, the window
  // grows or shrinks by the bar so the page keeps its size (main thread).
  void set_menu_bar(GtkWidget* bar, GtkAccelGroup* accelerators);

 private:
  void build() override;
  void show_as_described() override;
  // Height of the menu bar above the page area, in logical pixels.
  int chrome_height() const;
  void apply_maximum_size();
  void restrict_window_functions();
  void track_geometry();
  GtkWidget* free_page_area() const override;
  std::shared_ptr<WebView> build_webview(GtkWidget* area, WebViewDescription description) override;
  void place_notice_bar(GtkInfoBar* bar, GtkWidget* message) override;
  void remove_notice_bar(GtkWidget* bar) override;

  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure_event(GtkWidget*, GdkEventConfigure*, gpointer self);

  GtkBox* content_ = nullptr;  // menu bar, then the page area
  GtkBox* page_ = nullptr;     // the page area: holds the web view, under the notice
  GtkWidget* menu_bar_ = nullptr;
  GtkAccelGroup* menu_accelerators_ = nullptr;
};

}  // namespace lomir::platform::gtk3
