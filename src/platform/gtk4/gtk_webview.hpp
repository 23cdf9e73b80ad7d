#pragma once
// A web view on GTK 4: the engine's view (webkitgtk::EngineView) placed in a
// window's page area, with its geometry, the back and forward mouse
// buttons and file drops, which the engine does not handle.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "platform/glib/post_queue.hpp"
#include "platform/platform.hpp"
#include "platform/webkitgtk/engine_view.hpp"
#include "platform/webkitgtk/extra_buttons.hpp"
#include "platform/webkitgtk/file_drag.hpp"

namespace lomir::platform::gtk4 {

class WebViewImpl final : public webkitgtk::EngineView {
 public:
  using EngineView::EngineView;

  // Whether `drop` may bring files to the shell: a drag from elsewhere
  // that the page has not been given.
  bool may_bring_files(GdkDrop* drop) const;

 private:
  // The view in an overlay, under the shield that takes file drags.
  void place_view(GtkWidget* area) override;
  // Fills what the page area's box leaves.
  void fill(GtkWidget* area, GtkWidget* widget) override;
  LogicalPosition place_in_page_area() const override;
  std::pair<int, int> shown_size() const override;
  GtkWidget* new_drop_shield();
  void connect_input_controllers(GtkWidget* shield);
  void native_view_destroyed() override;
  void report_drag(DragKind kind, std::vector<std::string> paths = {});
  void reset_drag();
  void files_arrived(const GValue* value);
  bool handle_extra_button(GdkEvent* event);
  // Where a surface position lies in the view, and on the screen.
  LogicalPosition in_view(double surface_x, double surface_y) const;
  LogicalPosition on_screen(double surface_x, double surface_y) const;

  static gboolean on_button_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer self);
  static gboolean on_drop_accept(GtkDropTarget*, GdkDrop*, gpointer self);
  static GdkDragAction on_drop_enter(GtkDropTarget*, double x, double y, gpointer self);
  static GdkDragAction on_drop_motion(GtkDropTarget*, double x, double y, gpointer self);
  static void on_drop_value(GtkDropTarget*, GParamSpec*, gpointer self);
  static void on_drop_leave(GtkDropTarget*, gpointer self);
  static gboolean on_drop(GtkDropTarget*, const GValue* value, double x, double y, gpointer self);
  static gboolean on_drag_leave_settled(gpointer self);

  webkitgtk::FileDrag drag_;
  // The last drag from elsewhere that carried no files: the engine's. Only
  // compared, never used.
  const GdkDrop* page_drop_ = nullptr;
  webkitgtk::ExtraButtons buttons_;
};

}  // namespace lomir::platform::gtk4
