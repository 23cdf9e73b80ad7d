#include "platform/gtk3/gtk_window.hpp"

#include <algorithm>
#include <cmath>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/pixbuf.hpp"
#include "platform/gtk3/gtk_screen.hpp"
#include "platform/gtk3/gtk_webview.hpp"
#include "util/log.hpp"

namespace lomir::platform::gtk3 {

using webkitgtk::whole_points;

void WindowImpl::build() {
  const WindowDescription& d = description();
  adopt_native(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* window = native_window();

  gtk_window_set_title(window, d.title.c_str());
  if (d.x && d.y && !d.center) {
    gtk_window_move(window, static_cast<int>(std::lround(*d.x)), static_cast<int>(std::lround(*d.y)));
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_resizable(window, d.resizable);
  gtk_window_set_decorated(window, d.decorations);
  gtk_window_set_deletable(window, d.closable);
  gtk_window_set_keep_above(window, d.always_on_top);
  gtk_window_set_keep_below(window, d.always_on_bottom && !d.always_on_top);
  gtk_window_set_accept_focus(window, d.focusable);
  gtk_window_set_skip_taskbar_hint(window, d.skip_taskbar);
  if (d.visible_on_all_workspaces) gtk_window_stick(window);
  if (const auto icon = glib::pixbuf_from(d.icon)) {
    gtk_window_set_icon(window, icon.get());
  } else if (!d.icon.empty()) {
    logger()->warn("window icon ignored: {}x{} does not match {} bytes", d.icon.width(), d.icon.height(),
                   d.icon.rgba().size());
  }
  // GTK has one theme per process; a window that asks for one sets it.
  if (d.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *d.theme == Theme::dark ? TRUE : FALSE, nullptr);
  }

  // The menu bar is chrome, like a title bar: sizes and limits describe
  // the page area below it.
  content_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  page_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(content_, GTK_WIDGET(page_), TRUE, TRUE, 0);
  if (d.min_width || d.min_height) {
    gtk_widget_set_size_request(GTK_WIDGET(page_), d.min_width ? whole_points(*d.min_width) : -1,
                                d.min_height ? whole_points(*d.min_height) : -1);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(content_));
  gtk_widget_show(GTK_WIDGET(page_));
  gtk_widget_show(GTK_WIDGET(content_));

  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
  // Before GtkWindow's own handler, which ends the emission (it returns TRUE).
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure_event), this);
  follow_native();
}

void WindowImpl::show_as_described() {
  GtkWindow* window = native_window();
  const WindowDescription& d = description();
  gtk_window_set_default_size(window, whole_points(d.width), whole_points(d.height) + chrome_height());
  apply_maximum_size();
  gtk_widget_realize(GTK_WIDGET(window));
  restrict_window_functions();
  if (d.maximized) gtk_window_maximize(window);
  if (d.fullscreen) gtk_window_fullscreen(window);
  gtk_window_set_focus_on_map(window, d.focus && d.focusable);
  if (d.visible) {
    gtk_widget_show(GTK_WIDGET(window));
    if (d.focus && d.focusable) gtk_window_present(window);
  }
}

// What the box gives the bar (its natural height, which is also its
// minimum), known before the bar is allocated: a bar just put in place
// counts at once.
int WindowImpl::chrome_height() const {
  if (menu_bar_ == nullptr || !gtk_widget_get_visible(menu_bar_)) return 0;
  int natural = 0;
  gtk_widget_get_preferred_height(menu_bar_, nullptr, &natural);
  return natural;
}

// The window manager sees the whole window, chrome included.
void WindowImpl::apply_maximum_size() {
  const WindowDescription& d = description();
  if (!d.max_width && !d.max_height) return;
  GdkGeometry geometry{};
  geometry.max_width = d.max_width ? whole_points(*d.max_width) : G_MAXSHORT;
  geometry.max_height = d.max_height ? whole_points(*d.max_height) + chrome_height() : G_MAXSHORT;
  gtk_window_set_geometry_hints(native_window(), nullptr, &geometry, GDK_HINT_MAX_SIZE);
}

// Title-bar buttons a window may not offer: the window manager leaves out
// what the window's functions leave out.
void WindowImpl::restrict_window_functions() {
  const WindowDescription& d = description();
  if (d.maximizable && d.minimizable) return;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(native_window()));
  if (native == nullptr) return;
  int functions = GDK_FUNC_MOVE;
  if (d.resizable) functions |= GDK_FUNC_RESIZE;
  if (d.closable) functions |= GDK_FUNC_CLOSE;
  if (d.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (d.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  gdk_window_set_functions(native, GdkWMFunction(functions));
}

// ---- queries ----------------------------------------------------------------

PhysicalPosition WindowImpl::inner_position() const {
  GtkWindow* window = native_window();
  if (window == nullptr) return {};
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native == nullptr) return {};
  int x = 0;
  int y = 0;
  gdk_window_get_origin(native, &x, &y);
  // The content starts where the child starts (client-side decorations
  // put shadows and a title bar around it).
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window))) {
    int dx = 0;
    int dy = 0;
    if (gtk_widget_translate_coordinates(child, GTK_WIDGET(window), 0, 0, &dx, &dy)) {
      x += dx;
      y += dy;
    }
  }
  y += chrome_height();
  const double scale = scale_factor();
  return {to_physical(x, scale), to_physical(y, scale)};
}

PhysicalPosition WindowImpl::outer_position() const {
  GtkWindow* window = native_window();
  if (window == nullptr) return {};
  const double scale = scale_factor();
  if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(native, &frame);
    return {to_physical(frame.x, scale), to_physical(frame.y, scale)};
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  return {to_physical(x, scale), to_physical(y, scale)};
}

PhysicalSize WindowImpl::inner_size() const {
  GtkWindow* window = native_window();
  if (window == nullptr) return {};
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  height = std::max(0, height - chrome_height());
  const double scale = scale_factor();
  return to_physical_size(width, height, scale);
}

PhysicalSize WindowImpl::outer_size() const {
  GtkWindow* window = native_window();
  if (window == nullptr) return {};
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native == nullptr) return inner_size();
  GdkRectangle frame;
  gdk_window_get_frame_extents(native, &frame);
  const double scale = scale_factor();
  return to_physical_size(frame.width, frame.height, scale);
}

namespace {
// The state lives on the native window, so an unrealized or destroyed window has none of these
// states.
bool has_state(GtkWindow* window, GdkWindowState state) {
  if (window == nullptr) return false;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native != nullptr && (gdk_window_get_state(native) & state) != 0;
}
}  // namespace

bool WindowImpl::is_fullscreen() const { return has_state(native_window(), GDK_WINDOW_STATE_FULLSCREEN); }
bool WindowImpl::is_minimized() const { return has_state(native_window(), GDK_WINDOW_STATE_ICONIFIED); }

std::optional<Monitor> WindowImpl::current_monitor() const {
  GtkWindow* window = native_window();
  if (window == nullptr) return std::nullopt;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native == nullptr) return std::nullopt;
  return monitor_of_window(native);
}

// ---- actions ----------------------------------------------------------------

void WindowImpl::minimize() {
  if (GtkWindow* window = native_window()) gtk_window_iconify(window);
}

void WindowImpl::toggle_fullscreen() {
  GtkWindow* window = native_window();
  if (window == nullptr) return;
  if (is_fullscreen()) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

void WindowImpl::place_notice_bar(GtkInfoBar* bar, GtkWidget* message) {
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), message);
  gtk_box_pack_start(page_, GTK_WIDGET(bar), FALSE, FALSE, 0);
  gtk_widget_show_all(GTK_WIDGET(bar));
}

void WindowImpl::remove_notice_bar(GtkWidget* bar) {
  gtk_widget_destroy(bar);
  // The room goes back to the view now, not at the next frame: a page
  // loaded right after starts with the whole area.
  gtk_container_check_resize(GTK_CONTAINER(native_window()));
}

void WindowImpl::close() {
  if (GtkWindow* window = native_window()) gtk_widget_destroy(GTK_WIDGET(window));
}

GtkWidget* WindowImpl::free_page_area() const {
  return content_view() == nullptr ? GTK_WIDGET(page_) : nullptr;
}

std::shared_ptr<WebView> WindowImpl::build_webview(GtkWidget* area, WebViewDescription description) {
  return webkitgtk::EngineView::create<WebViewImpl>(queue(), area, std::move(description));
}

GtkWidget* WindowImpl::content_view() const {
  if (native_window() == nullptr) return nullptr;
  const glib::GOwned<GList, &g_list_free> children(gtk_container_get_children(GTK_CONTAINER(page_)));
  for (GList* child = children.get(); child != nullptr; child = child->next) {
    if (WEBKIT_IS_WEB_VIEW(child->data)) return GTK_WIDGET(child->data);
  }
  return nullptr;
}

void WindowImpl::set_menu_bar(GtkWidget* bar, GtkAccelGroup* accelerators) {
  GtkWindow* window = native_window();
  if (window == nullptr) return;
  const int chrome_before = chrome_height();
  if (menu_bar_ != nullptr) gtk_widget_destroy(menu_bar_);
  menu_bar_ = nullptr;
  if (menu_accelerators_ != nullptr) gtk_window_remove_accel_group(window, menu_accelerators_);
  menu_accelerators_ = nullptr;
  if (bar != nullptr) {
    menu_bar_ = bar;
    gtk_box_pack_start(content_, bar, FALSE, FALSE, 0);
    gtk_widget_show(bar);
  }
  if (accelerators != nullptr) {
    menu_accelerators_ = accelerators;
    gtk_window_add_accel_group(window, accelerators);
  }
  const int chrome_change = chrome_height() - chrome_before;
  if (!presented() || chrome_change == 0) return;
  apply_maximum_size();
  if (is_maximized() || is_fullscreen()) {
    track_geometry();  // the page area itself changed
    return;
  }
  // A new bar takes its room from the window, not from the page.
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  gtk_window_resize(window, width, std::max(1, height + chrome_change));
}

// ---- native events ----------------------------------------------------------

void WindowImpl::track_geometry() {
  track_size();
  track_position();
}

// The focused web view sees a key before the window's shortcuts: WebKit
// hands back the keys the page leaves alone, and those reach the menu
// accelerators (GTK's own order runs the shortcuts first).
// Ctrl+Q keeps GTK's order, so it quits even while the page is busy.
gboolean WindowImpl::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  GtkWindow* window = GTK_WINDOW(widget);
  if (!WEBKIT_IS_WEB_VIEW(gtk_window_get_focus(window))) return FALSE;  // GTK's order
  // Drops Caps Lock, Num Lock and the mouse buttons from the state, so they do not spoil the
  // comparison below. Shift stays, so Ctrl+Shift+Q is not taken for Ctrl+Q.
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (gdk_keyval_to_lower(event->keyval) == GDK_KEY_q && modifiers == GDK_CONTROL_MASK) return FALSE;
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  gtk_bindings_activate_event(G_OBJECT(window), event);
  // Ends the emission even for a key no one used; otherwise GtkWindow's own handler would offer it
  // to the shortcuts and the page again.
  return TRUE;
}

gboolean WindowImpl::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  return static_cast<WindowImpl*>(self)->handle_close_request();
}

gboolean WindowImpl::on_configure_event(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<WindowImpl*>(self)->track_geometry();
  // Lets GtkWindow's own handler run, which needs the event to lay out the window.
  return FALSE;
}

}  // namespace lomir::platform::gtk3
