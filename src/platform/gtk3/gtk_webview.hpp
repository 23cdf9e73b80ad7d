#pragma once
// A web view on GTK 3: the engine's view (webkitgtk::EngineView) placed in a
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

namespace lomir::platform::gtk3 {

class WebViewImpl final : public webkitgtk::EngineView {
 public:
  using EngineView::EngineView;

 private:
  struct DragState : webkitgtk::FileDrag {
    bool dropping = false;   // dropped before the paths arrived
    bool page_drag = false;  // carries no files: WebKit's from now on
  };

  void place_view(GtkWidget* area) override;
  // Fills what a box leaves, or the whole of another container.
  void fill(GtkWidget* area, GtkWidget* widget) override;
  LogicalPosition place_in_page_area() const override;
  std::pair<int, int> shown_size() const override;
  void connect_input_signals();
  void native_view_destroyed() override;
  void report_drag(DragKind kind, std::vector<std::string> paths = {});
  void reset_drag();
  bool handle_extra_button(GdkEventButton* event);
  LogicalPosition pointer_in_view(double x_root, double y_root) const;

  static gboolean on_button(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*,
                                    guint info, guint time, gpointer self);
  static gboolean on_drag_leave_settled(gpointer self);

  DragState drag_;
  webkitgtk::ExtraButtons buttons_;
};

}  // namespace lomir::platform::gtk3
