#include "platform/gtk4/gtk_window.hpp"

#include <algorithm>
#include <cmath>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/pixbuf.hpp"
#include "platform/gtk4/gtk_screen.hpp"
#include "platform/gtk4/gtk_webview.hpp"
#include "platform/gtk4/gtk_x11.hpp"
#include "util/log.hpp"

// Last: Xlib's macros (None, Status ...) would clash with the names above.
#include <gdk/x11/gdkx.h>

namespace lomir::platform::gtk4 {

using webkitgtk::whole_points;

namespace {

WindowImpl* impl_of(gpointer widget) {
  return static_cast<WindowImpl*>(webkitgtk::ToolkitWindow::owner_of(widget));
}

// GDK 4 sets a toplevel's icon from textures (on X11, _NET_WM_ICON).
void set_icon(GdkSurface* surface, const RgbaImage& icon) {
  const auto pixbuf = glib::pixbuf_from(icon);
  if (!pixbuf) {
    if (!icon.empty()) {
      logger()->warn("window icon ignored: {}x{} does not match {} bytes", icon.width(), icon.height(),
                     icon.rgba().size());
    }
    return;
  }
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) return;
  const auto texture = glib::GObjectRef<GdkTexture>::adopt(gdk_texture_new_for_pixbuf(pixbuf.get()));
  GList list{texture.get(), nullptr, nullptr};
  gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), &list);
}

}  // namespace

void WindowImpl::build() {
  const WindowDescription& d = description();
  adopt_native(GTK_WINDOW(gtk_window_new()));
  GtkWindow* window = native_window();

  gtk_window_set_title(window, d.title.c_str());
  gtk_window_set_resizable(window, d.resizable);
  gtk_window_set_decorated(window, d.decorations);
  gtk_window_set_deletable(window, d.closable);
  // GTK has one theme per process; a window that asks for one sets it.
  if (d.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *d.theme == Theme::dark ? TRUE : FALSE, nullptr);
  }

  // The menu bar is chrome, like a title bar: sizes and limits describe
  // the page area below it.
  content_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  page_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_widget_set_vexpand(GTK_WIDGET(page_), TRUE);
  gtk_widget_set_hexpand(GTK_WIDGET(page_), TRUE);
  gtk_box_append(content_, GTK_WIDGET(page_));
  if (d.min_width || d.min_height) {
    gtk_widget_set_size_request(GTK_WIDGET(page_), d.min_width ? whole_points(*d.min_width) : -1,
                                d.min_height ? whole_points(*d.min_height) : -1);
  }
  gtk_window_set_child(window, GTK_WIDGET(content_));

  g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), this);
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(window, "map", G_CALLBACK(on_map), this);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GDK_IS_X11_DISPLAY(display)) {
    g_signal_connect_object(display, "xevent", G_CALLBACK(on_xevent), window, GConnectFlags(0));
  }

  follow_native();
}

void WindowImpl::show_as_described() {
  GtkWindow* window = native_window();
  const WindowDescription& d = description();
  const int width = whole_points(d.width);
  const int height = whole_points(d.height) + chrome_height();
  gtk_window_set_default_size(window, width, height);
  gtk_widget_realize(GTK_WIDGET(window));  // decides on a title bar of GTK's own
  if (const int title_bar = title_bar_height(); title_bar > 0) {
    gtk_window_set_default_size(window, width, height + title_bar);
  }
  if (d.maximized) gtk_window_maximize(window);
  if (d.fullscreen) gtk_window_fullscreen(window);
  if (!(d.focus && d.focusable)) {
    // A user time of 0 asks the window manager not to focus the window on map.
    if (GdkSurface* native = surface(); x11::is_x11(native)) gdk_x11_surface_set_user_time(native, 0);
  }
  if (d.visible) {
    if (d.focus && d.focusable) {
      gtk_window_present(window);
    } else {
      gtk_widget_set_visible(GTK_WIDGET(window), TRUE);
    }
  }
}

GdkSurface* WindowImpl::surface() const {
  GtkWindow* window = native_window();
  return window != nullptr ? gtk_native_get_surface(GTK_NATIVE(window)) : nullptr;
}

// What the box gives the bar (its natural height, which is also its
// minimum), known before the bar is allocated: a bar just put in place
// counts at once.
int WindowImpl::chrome_height() const {
  if (menu_bar_ == nullptr || !gtk_widget_get_visible(menu_bar_)) return 0;
  int natural = 0;
  gtk_widget_measure(menu_bar_, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
  return natural;
}

// GTK 4 counts the title bar it draws itself (client-side decorations) in
// the window's default size, which GTK 3 left out.
int WindowImpl::title_bar_height() const {
  int height = 0;
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(native_window())); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (child == GTK_WIDGET(content_) || !gtk_widget_get_visible(child)) continue;
    int natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
    height += natural;
  }
  return height;
}

// The window's content (title bar and shadow left out), as laid out, or
// the size asked for while it has not been yet.
std::pair<int, int> WindowImpl::window_size() const {
  const int width = gtk_widget_get_width(GTK_WIDGET(content_));
  const int height = gtk_widget_get_height(GTK_WIDGET(content_));
  if (width > 0 && height > 0) return {width, height};
  int default_width = 0;
  int default_height = 0;
  gtk_window_get_default_size(native_window(), &default_width, &default_height);
  return {std::max(default_width, 0), std::max(default_height - title_bar_height(), 0)};
}

// The window manager's frame (the surface itself without one) on X11. A
// Wayland client knows no position: its whole surface at the origin.
WindowImpl::Frame WindowImpl::frame() const {
  GdkSurface* native = surface();
  if (native == nullptr) return {};
  const int scale = std::max(1, gdk_surface_get_scale_factor(native));
  GdkRectangle rect{0, 0, gdk_surface_get_width(native), gdk_surface_get_height(native)};
  if (const auto origin = x11::root_origin(native)) {
    rect.x = origin->x / scale;
    rect.y = origin->y / scale;
    if (const auto extents = x11::frame_extents(native)) {
      rect.x -= extents->left / scale;
      rect.y -= extents->top / scale;
      rect.width += (extents->left + extents->right) / scale;
      rect.height += (extents->top + extents->bottom) / scale;
    }
  }
  return {rect, true};
}

// GTK 4 keeps neither a largest size nor a position asked for in its size
// hints: they are added back whenever it writes them.
void WindowImpl::keep_size_hints() {
  const WindowDescription& d = description();
  GdkSurface* native = surface();
  if (native == nullptr) return;
  std::optional<x11::Point> maximum;
  if (d.max_width || d.max_height) {
    const int scale = std::max(1, gdk_surface_get_scale_factor(native));
    maximum = x11::Point{d.max_width ? whole_points(*d.max_width) * scale : G_MAXSHORT,
                         d.max_height ? (whole_points(*d.max_height) + chrome_height()) * scale : G_MAXSHORT};
  }
  // place() chooses where every window starts.
  x11::keep_size_hints(native, maximum, !gtk_widget_get_mapped(GTK_WIDGET(native_window())));
}

// Where the window starts: the record's position, else centred on the
// monitor (GTK 3's GTK_WIN_POS_CENTER). Only X11 lets a client choose.
void WindowImpl::place() {
  const WindowDescription& d = description();
  GdkSurface* native = surface();
  if (!x11::is_x11(native)) return;
  const int scale = std::max(1, gdk_surface_get_scale_factor(native));
  if (d.x && d.y && !d.center) {
    x11::move(native,
              {static_cast<int>(std::lround(*d.x)) * scale, static_cast<int>(std::lround(*d.y)) * scale});
    return;
  }
  const auto monitor = find_primary_monitor();
  if (!monitor) return;
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(native_window(), &width, &height);
  const PhysicalRect& area = monitor->bounds;
  x11::move(native, {area.position.x + (static_cast<int>(area.size.width) - width * scale) / 2,
                     area.position.y + (static_cast<int>(area.size.height) - height * scale) / 2});
}

// Window-manager states GTK 4 has no calls for, asked for once the window
// is mapped (a window manager reads the property of a withdrawn window only
// at map time, and GDK writes it then).
void WindowImpl::apply_window_manager_states() {
  const WindowDescription& d = description();
  GdkSurface* native = surface();
  if (!x11::is_x11(native)) return;
  if (d.always_on_top) x11::set_wm_state(native, "_NET_WM_STATE_ABOVE", true);
  if (d.always_on_bottom && !d.always_on_top) x11::set_wm_state(native, "_NET_WM_STATE_BELOW", true);
  if (d.visible_on_all_workspaces) x11::set_wm_state(native, "_NET_WM_STATE_STICKY", true);
  if (d.skip_taskbar) x11::set_wm_state(native, "_NET_WM_STATE_SKIP_TASKBAR", true);
  if (d.visible_on_all_workspaces) gdk_x11_surface_move_to_desktop(native, 0xFFFFFFFF);
  if (!d.focusable) x11::set_accepts_focus(native, false);
}

// Title-bar buttons a window may not offer: the window manager leaves out
// what the window's functions leave out. Read by the window manager when it
// maps the window, after GTK has written its own.
void WindowImpl::restrict_window_functions() {
  const WindowDescription& d = description();
  if (d.maximizable && d.minimizable) return;
  x11::set_functions(surface(), d.resizable, d.closable, d.minimizable, d.maximizable);
}

// ---- queries ----------------------------------------------------------------

PhysicalPosition WindowImpl::inner_position() const {
  GdkSurface* native = surface();
  if (native == nullptr) return {};
  const int scale = std::max(1, gdk_surface_get_scale_factor(native));
  double x = 0;
  double y = 0;
  if (const auto origin = x11::root_origin(native)) {
    x = origin->x / scale;
    y = origin->y / scale;
  }
  // The content starts where the child starts (client-side decorations
  // put shadows and a title bar around it).
  double shadow_x = 0;
  double shadow_y = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(native_window()), &shadow_x, &shadow_y);
  double dx = 0;
  double dy = 0;
  if (gtk_widget_translate_coordinates(GTK_WIDGET(content_), GTK_WIDGET(native_window()), 0, 0, &dx, &dy)) {
    x += shadow_x + dx;
    y += shadow_y + dy;
  }
  y += chrome_height();
  return {to_physical(std::floor(x), scale), to_physical(std::floor(y), scale)};
}

PhysicalPosition WindowImpl::outer_position() const {
  if (native_window() == nullptr) return {};
  const Frame f = frame();
  const double scale = scale_factor();
  return {to_physical(f.rect.x, scale), to_physical(f.rect.y, scale)};
}

PhysicalSize WindowImpl::inner_size() const {
  if (native_window() == nullptr) return {};
  const auto [width, height] = window_size();
  return to_physical_size(width, std::max(0, height - chrome_height()), scale_factor());
}

PhysicalSize WindowImpl::outer_size() const {
  if (native_window() == nullptr) return {};
  const Frame f = frame();
  if (!f.known) return inner_size();
  return to_physical_size(f.rect.width, f.rect.height, scale_factor());
}

namespace {
bool has_state(GdkSurface* surface, GdkToplevelState state) {
  return surface != nullptr && GDK_IS_TOPLEVEL(surface) &&
         (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & state) != 0;
}
}  // namespace

bool WindowImpl::is_fullscreen() const { return has_state(surface(), GDK_TOPLEVEL_STATE_FULLSCREEN); }
bool WindowImpl::is_minimized() const { return has_state(surface(), GDK_TOPLEVEL_STATE_MINIMIZED); }
std::optional<Monitor> WindowImpl::current_monitor() const {
  GdkSurface* native = surface();
  if (native == nullptr) return std::nullopt;
  const Frame f = frame();
  return monitor_of_surface(native, f.rect);
}

// ---- actions ----------------------------------------------------------------

void WindowImpl::minimize() {
  if (GtkWindow* window = native_window()) gtk_window_minimize(window);
}

void WindowImpl::toggle_fullscreen() {
  GtkWindow* window = native_window();
  if (window == nullptr) return;
  if (gtk_window_is_fullscreen(window)) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

void WindowImpl::place_notice_bar(GtkInfoBar* bar, GtkWidget* message) {
  gtk_widget_set_hexpand(message, TRUE);
  gtk_info_bar_add_child(bar, message);
  gtk_box_prepend(page_, GTK_WIDGET(bar));
}

void WindowImpl::remove_notice_bar(GtkWidget* bar) {
  gtk_box_remove(page_, bar);
  // The room goes back to the view now, not at the next frame: a page
  // loaded right after starts with the whole area.
  GtkWidget* content = page_content();
  if (content == nullptr || gtk_widget_get_width(GTK_WIDGET(page_)) <= 0) return;
  const int width = gtk_widget_get_width(GTK_WIDGET(page_));
  const int height = gtk_widget_get_height(GTK_WIDGET(page_));
  gtk_widget_measure(content, GTK_ORIENTATION_VERTICAL, width, nullptr, nullptr, nullptr, nullptr);
  gtk_widget_measure(content, GTK_ORIENTATION_HORIZONTAL, height, nullptr, nullptr, nullptr, nullptr);
  const GtkAllocation whole{0, 0, width, height};
  gtk_widget_size_allocate(content, &whole, -1);
}

void WindowImpl::close() {
  if (GtkWindow* window = native_window()) gtk_window_destroy(window);
}

GtkWidget* WindowImpl::free_page_area() const {
  return page_content() == nullptr ? GTK_WIDGET(page_) : nullptr;
}

std::shared_ptr<WebView> WindowImpl::build_webview(GtkWidget* area, WebViewDescription description) {
  return webkitgtk::EngineView::create<WebViewImpl>(queue(), area, std::move(description));
}

GtkWidget* WindowImpl::page_content() const {
  if (native_window() == nullptr) return nullptr;
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(page_)); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_OVERLAY(child)) return child;
  }
  return nullptr;
}

GtkWidget* WindowImpl::content_view() const {
  GtkWidget* content = page_content();
  GtkWidget* view = content != nullptr ? gtk_overlay_get_child(GTK_OVERLAY(content)) : nullptr;
  return view != nullptr && WEBKIT_IS_WEB_VIEW(view) ? view : nullptr;
}

void WindowImpl::set_menu_bar(GtkWidget* bar, GtkEventController* shortcuts) {
  GtkWindow* window = native_window();
  if (window == nullptr) return;
  const int chrome_before = chrome_height();
  const auto [width, height] = window_size();
  if (menu_bar_ != nullptr) gtk_box_remove(content_, menu_bar_);
  menu_bar_ = nullptr;
  if (menu_shortcuts_ != nullptr) gtk_widget_remove_controller(GTK_WIDGET(window), menu_shortcuts_);
  menu_shortcuts_ = nullptr;
  if (bar != nullptr) {
    menu_bar_ = bar;
    gtk_box_prepend(content_, bar);
  }
  if (shortcuts != nullptr) {
    menu_shortcuts_ = shortcuts;
    gtk_widget_add_controller(GTK_WIDGET(window), shortcuts);
  }
  const int chrome_change = chrome_height() - chrome_before;
  if (!presented() || chrome_change == 0) return;
  keep_size_hints();
  if (is_maximized() || is_fullscreen()) {
    track_size();  // the page area itself changed
    return;
  }
  // A new bar takes its room from the window, not from the page.
  gtk_window_set_default_size(window, width, std::max(1, height + chrome_change + title_bar_height()));
}

// ---- native events ----------------------------------------------------------

gboolean WindowImpl::on_close_request(GtkWindow*, gpointer self) {
  return static_cast<WindowImpl*>(self)->handle_close_request();
}

// The surface exists from here on: what GDK 4 sets on it rather than on
// the window, and what the size follows (there is no configure event).
void WindowImpl::on_realize(GtkWidget* widget, gpointer self) {
  auto& impl = *static_cast<WindowImpl*>(self);
  GdkSurface* native = impl.surface();
  set_icon(native, impl.description().icon);
  impl.restrict_window_functions();
  impl.keep_size_hints();
  impl.place();
  g_signal_connect_object(gdk_surface_get_frame_clock(native), "after-paint", G_CALLBACK(on_after_paint),
                          widget, GConnectFlags(0));
}

void WindowImpl::on_map(GtkWidget*, gpointer self) {
  static_cast<WindowImpl*>(self)->apply_window_manager_states();
}

// The page's size follows the window's, as laid out once it changed: a
// frame drawn in between (a new menu bar before the window has grown by
// it) is no resize.
void WindowImpl::on_after_paint(GdkFrameClock*, gpointer widget) {
  WindowImpl* impl = impl_of(widget);
  GdkSurface* native = impl != nullptr ? impl->surface() : nullptr;
  if (native == nullptr) return;
  const std::pair<int, int> surface_size{gdk_surface_get_width(native), gdk_surface_get_height(native)};
  if (surface_size == impl->last_surface_size_) return;
  impl->last_surface_size_ = surface_size;
  impl->track_size();
  if (!x11::is_x11(native)) impl->track_position();
}

gboolean WindowImpl::on_xevent(GdkDisplay*, gpointer xevent, gpointer widget) {
  WindowImpl* impl = impl_of(widget);
  if (impl == nullptr || impl->native_window() == nullptr) return FALSE;
  switch (x11::classify(impl->surface(), xevent)) {
    case x11::EventKind::configured:
      impl->track_position();
      break;
    case x11::EventKind::size_hints_changed:
      impl->keep_size_hints();
      break;
    case x11::EventKind::other:
      break;
  }
  return FALSE;
}

}  // namespace lomir::platform::gtk4
