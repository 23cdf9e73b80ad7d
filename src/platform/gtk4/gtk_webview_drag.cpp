// File drags from outside the application over a web view. The paths are
// read as the drag enters (preloaded), and a leave is only reported once
// the loop settles without a drop. A drag whose addresses are not files (a
// link from a browser) is the page's, as in a browser: once its data shows
// that, it is let go to the engine; one that starts in the application (the
// page's own) never reaches these handlers.
//
// The engine's own drop target sits on the view and would show every drag
// to the page, so the shell's target sits on a shield over the view that
// only drags can reach, and only those that may bring files: GTK picks the
// widget under a drag as it picks the one under the pointer.
#include "platform/gtk4/gtk_webview.hpp"

#include <cmath>

#include "platform/glib/glib_holders.hpp"

namespace lomir::platform::gtk4 {

namespace {

std::vector<std::string> file_paths(const GValue* value) {
  std::vector<std::string> paths;
  if (value == nullptr || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return paths;
  auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
  if (list == nullptr) return paths;
  const glib::GOwned<GSList, &g_slist_free> files(gdk_file_list_get_files(list));
  for (GSList* item = files.get(); item != nullptr; item = item->next) {
    if (const glib::GText path{g_file_get_path(G_FILE(item->data))}) paths.emplace_back(path.get());
  }
  return paths;
}

LogicalPosition whole_points(double x, double y) { return {std::floor(x), std::floor(y)}; }

// The shield: a widget with no look of its own that holds the point only
// while a drag the shell may want is over it.
struct DropShield {
  GtkWidget parent;
  WebViewImpl* view;
};
struct DropShieldClass {
  GtkWidgetClass parent;
};

bool is_drag_event(GdkEvent* event) {
  if (event == nullptr) return false;
  switch (gdk_event_get_event_type(event)) {
    case GDK_DRAG_ENTER:
    case GDK_DRAG_LEAVE:
    case GDK_DRAG_MOTION:
    case GDK_DROP_START:
      return true;
    default:
      return false;
  }
}

// The drag event GTK handles now, if it handles one: it picks the widget
// under a drag right after the surface's "event" emission starts, which an
// emission hook sees first. Kept until the next event.
GdkEvent* handled_drag_event = nullptr;

gboolean note_event(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  auto* event = count > 1 ? static_cast<GdkEvent*>(g_value_get_pointer(&values[1])) : nullptr;
  if (handled_drag_event != nullptr) gdk_event_unref(handled_drag_event);
  handled_drag_event = is_drag_event(event) ? gdk_event_ref(event) : nullptr;
  return TRUE;  // stays for every event
}

gboolean shield_contains(GtkWidget* widget, double, double) {
  const auto* shield = reinterpret_cast<DropShield*>(widget);
  return handled_drag_event != nullptr && shield->view != nullptr &&
         shield->view->may_bring_files(gdk_dnd_event_get_drop(handled_drag_event));
}

GType drop_shield_type() {
  static const GType type = [] {
    g_signal_add_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), 0, note_event, nullptr, nullptr);
    return g_type_register_static_simple(
        GTK_TYPE_WIDGET, "LomirDropShield", sizeof(DropShieldClass),
        [](gpointer klass, gpointer) { GTK_WIDGET_CLASS(klass)->contains = shield_contains; },
        sizeof(DropShield), nullptr, GTypeFlags(0));
  }();
  return type;
}

}  // namespace

GtkWidget* WebViewImpl::new_drop_shield() {
  GtkWidget* shield = GTK_WIDGET(g_object_new(drop_shield_type(), nullptr));
  reinterpret_cast<DropShield*>(shield)->view = this;
  attach_to(shield);  // the view's state outlives the shield
  return shield;
}

bool WebViewImpl::may_bring_files(GdkDrop* drop) const {
  // A drag that a page started (from any of its frames) is the page's
  // business, whatever it carries: only a drag from elsewhere brings files.
  return drop != nullptr && description().drag_drop_enabled && alive() && drop != page_drop_ &&
         gdk_drop_get_drag(drop) == nullptr &&
         gdk_content_formats_contain_gtype(gdk_drop_get_formats(drop), GDK_TYPE_FILE_LIST);
}

void WebViewImpl::report_drag(DragKind kind, std::vector<std::string> paths) {
  report(DragEvent{kind, std::move(paths), drag_.position});
}

void WebViewImpl::reset_drag() {
  drag_.cancel_leave();
  drag_ = {};
}

gboolean WebViewImpl::on_drop_accept(GtkDropTarget*, GdkDrop* drop, gpointer self) {
  return static_cast<WebViewImpl*>(self)->may_bring_files(drop);
}

GdkDragAction WebViewImpl::on_drop_enter(GtkDropTarget* target, double x, double y, gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  webkitgtk::FileDrag& drag = impl.drag_;
  drag.cancel_leave();
  drag.position = whole_points(x, y);
  if (!drag.active) {
    drag.active = true;
    // The value may be there already (the drag left and came back).
    on_drop_value(target, nullptr, self);
  }
  return GDK_ACTION_COPY;
}

void WebViewImpl::on_drop_value(GtkDropTarget* target, GParamSpec*, gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  const GValue* value = gtk_drop_target_get_value(target);
  if (value == nullptr || !impl.drag_.active || impl.drag_.entered) return;
  impl.files_arrived(value);
  if (!impl.drag_.entered) {
    // No files: let the engine have this drag from now on.
    impl.page_drop_ = gtk_drop_target_get_current_drop(target);
    impl.reset_drag();
    gtk_drop_target_reject(target);
  }
}

void WebViewImpl::files_arrived(const GValue* value) {
  webkitgtk::FileDrag& drag = drag_;
  if (!drag.active || drag.entered) return;
  drag.paths = file_paths(value);
  if (drag.paths.empty()) return;
  drag.entered = true;
  report_drag(DragKind::enter, drag.paths);
}

GdkDragAction WebViewImpl::on_drop_motion(GtkDropTarget*, double x, double y, gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  webkitgtk::FileDrag& drag = impl.drag_;
  if (!drag.active) return GdkDragAction(0);
  drag.position = whole_points(x, y);
  if (drag.entered) impl.report_drag(DragKind::over);
  return GDK_ACTION_COPY;
}

void WebViewImpl::on_drop_leave(GtkDropTarget*, gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  if (!impl.drag_.active) return;
  impl.drag_.leave_when_settled(on_drag_leave_settled, self);
}

gboolean WebViewImpl::on_drag_leave_settled(gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  impl.drag_.leave_source = 0;
  if (impl.drag_.active) {
    if (impl.drag_.entered) impl.report_drag(DragKind::leave);
    impl.reset_drag();
  }
  return G_SOURCE_REMOVE;
}

gboolean WebViewImpl::on_drop(GtkDropTarget*, const GValue* value, double x, double y, gpointer self) {
  auto& impl = *static_cast<WebViewImpl*>(self);
  webkitgtk::FileDrag& drag = impl.drag_;
  if (!drag.active) return FALSE;
  drag.cancel_leave();
  drag.position = whole_points(x, y);
  impl.files_arrived(value);  // enter, if the paths came only now
  if (!drag.entered) {
    impl.reset_drag();
    return FALSE;
  }
  // The paths came with enter; a drag's data does not change.
  impl.report_drag(DragKind::drop, drag.paths);
  impl.reset_drag();
  return TRUE;
}

}  // namespace lomir::platform::gtk4
