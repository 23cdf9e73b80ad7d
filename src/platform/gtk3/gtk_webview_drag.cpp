// File drags from outside the application over a web view. GTK sends
// drag-leave right before drag-drop, so a leave is only reported once the
// loop settles without a drop. A drag of addresses that are not files (a
// link from a browser) is the page's, as in a browser: once its data shows
// that, every later signal of it goes on to WebKit.
#include "platform/gtk3/gtk_webview.hpp"

namespace lomir::platform::gtk3 {

namespace {

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_uri_list(GdkDragContext* context) {
  for (GList* item = gdk_drag_context_list_targets(context); item != nullptr; item = item->next) {
    if (GDK_POINTER_TO_ATOM(item->data) == uri_list_atom()) return true;
  }
  return false;
}

std::vector<std::string> file_paths(GtkSelectionData* selection) {
  std::vector<std::string> paths;
  const glib::GTextList uris(gtk_selection_data_get_uris(selection));
  for (gchar** uri = uris.get(); uri != nullptr && *uri != nullptr; ++uri) {
    if (const glib::GText path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.emplace_back(path.get());
  }
  return paths;
}

}  // namespace

void WebViewImpl::report_drag(DragKind kind, std::vector<std::string> paths) {
  report(DragEvent{kind, std::move(paths), drag_.position});
}

void WebViewImpl::reset_drag() {
  drag_.cancel_leave();
  drag_ = {};
}

gboolean WebViewImpl::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                     gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  if (impl.drag_.page_drag) return FALSE;
  // A drag that a page started (from any of its frames) is the page's
  // business, whatever it carries: only a drag from elsewhere brings files.
  GtkWidget* source = gtk_drag_get_source_widget(context);
  if (!impl.description().drag_drop_enabled || !impl.alive() || !offers_uri_list(context) ||
      (source != nullptr && WEBKIT_IS_WEB_VIEW(source))) {
    return FALSE;  // not a file drag: WebKit handles it
  }
  DragState& drag = impl.drag_;
  drag.cancel_leave();
  drag.position = {static_cast<double>(x), static_cast<double>(y)};
  if (!drag.active) {
    drag.active = true;
    gtk_drag_get_data(widget, context, uri_list_atom(), time);  // enter follows with the paths
  } else if (drag.entered) {
    impl.report_drag(DragKind::over);
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void WebViewImpl::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                        GtkSelectionData* selection, guint, guint time, gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  DragState& drag = impl.drag_;
  if (!drag.active || drag.page_drag) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  if (!drag.entered) {
    drag.paths = file_paths(selection);
    if (drag.paths.empty()) {
      drag.page_drag = true;
      if (drag.dropping) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        impl.reset_drag();
      }
      return;
    }
    drag.entered = true;
    impl.report_drag(DragKind::enter, drag.paths);
  }
  if (drag.dropping) {
    impl.report_drag(DragKind::drop, drag.paths);
    gtk_drag_finish(context, TRUE, FALSE, time);
    impl.reset_drag();
  }
}

void WebViewImpl::on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  if (!impl.drag_.active) return;
  if (impl.drag_.page_drag) return impl.reset_drag();
  g_signal_stop_emission_by_name(widget, "drag-leave");
  impl.drag_.leave_when_settled(on_drag_leave_settled, self);
}

gboolean WebViewImpl::on_drag_leave_settled(gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  impl.drag_.leave_source = 0;
  if (impl.drag_.active && !impl.drag_.dropping) {
    if (impl.drag_.entered) impl.report_drag(DragKind::leave);
    impl.reset_drag();
  }
  return G_SOURCE_REMOVE;
}

gboolean WebViewImpl::on_drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                                   gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  DragState& drag = impl.drag_;
  if (!drag.active || drag.page_drag) return FALSE;
  drag.cancel_leave();
  drag.position = {static_cast<double>(x), static_cast<double>(y)};
  drag.dropping = true;
  if (drag.entered) {
    // The paths came with enter; a drag's data does not change.
    impl.report_drag(DragKind::drop, drag.paths);
    gtk_drag_finish(context, TRUE, FALSE, time);
    impl.reset_drag();
  }  // else: the enter data is on its way and finishes the drop
  return TRUE;
}

}  // namespace lomir::platform::gtk3
