#pragma once
// A web view on GTK 3: the engine's view (webkitgtk::EngineView) placed in a
// window's page area, with its geometry, the back and forward mouse
// buttons and file drops, which the engine does not handle.
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "platform/glib/post_queue.hpp"
#include "platform/platform.hpp"
#include "platform/webkitgtk/engine_view.hpp"

namespace lomir::platform::gtk3 {

class WebViewImpl final : public webkitgtk::EngineView {
 public:
  // Builds the view into `parent` (filling what a box leaves) and loads the URL.
  static std::shared_ptr<WebViewImpl> create(std::shared_ptr<glib::PostQueue> queue, GtkContainer* parent,
                                             WebViewDescription description);
  using EngineView::EngineView;

  PhysicalPosition position() const override;
  PhysicalSize size() const override;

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

  void build(GtkContainer* parent);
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
  ExtraButtons buttons_;
};

}  // namespace lomir::platform::gtk3
