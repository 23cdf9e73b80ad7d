/*
 * Runs a GTK 3 top-level window that stacks an optional menu bar over a page area for one web
 * view. build() makes the widgets and connects the signals, and present() later sizes, realizes
 * and shows them once. The page size the application knows leaves out the menu bar, so
 * chrome_height() is added on the way to GTK and subtracted on the way back. Signal handlers
 * compare the current state with the last_ fields and pass changes to report(), which quiet_
 * silences. Destruction sets window_ to null, after which queries fall back to defaults and
 * actions do nothing.
 */
#include "platform/gtk3/gtk_window.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/pixbuf.hpp"
#include "platform/gtk3/gtk_screen.hpp"
#include "platform/gtk3/gtk_webview.hpp"
#include "util/log.hpp"

namespace lomir::platform::gtk3 {

namespace {

constexpr const char* kImplKey = "lomir-window";

// For handlers whose user data is the widget instead of the WindowImpl. build() attaches the owner
// under the same key, and callers check for null.
WindowImpl* impl_of(gpointer widget) { return glib::attached_owner<WindowImpl>(widget, kImplKey); }

int whole_points(double value) { return std::max(1, static_cast<int>(std::lround(value))); }

// Dark when the preference flag is set or the theme's name contains "dark" in any letter case, so
// "Adwaita-dark" counts even with the flag off. Without settings, which means without a display,
// the answer is light.
Theme system_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return Theme::light;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  // g_object_get hands out a copy of the string that the caller must free; this holder takes it.
  const glib::GText held_name(name);
  std::string theme_name = name != nullptr ? name : "";
  // std::tolower is undefined for negative values, hence the unsigned char parameter for names
  // with non-ASCII bytes.
  std::ranges::transform(theme_name, theme_name.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return prefer_dark || theme_name.find("dark") != std::string::npos ? Theme::dark : Theme::light;
}

}  // namespace

// build() calls shared_from_this(), which works only once a shared_ptr owns the object, so it
// cannot run in the constructor.
std::shared_ptr<WindowImpl> WindowImpl::create(std::shared_ptr<glib::PostQueue> queue,
                                               WindowDescription description, WindowCallbacks callbacks) {
  auto impl = std::make_shared<WindowImpl>(std::move(queue), std::move(description), std::move(callbacks));
  impl->build();
  return impl;
}

WindowImpl::WindowImpl(std::shared_ptr<glib::PostQueue> queue, WindowDescription description,
                       WindowCallbacks callbacks)
    : queue_(std::move(queue)), description_(std::move(description)), callbacks_(std::move(callbacks)) {}

void WindowImpl::build() {
  const WindowDescription& d = description_;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  glib::attach_owner(window_, kImplKey, shared_from_this());

  gtk_window_set_title(window_, d.title.c_str());
  // A position needs both coordinates: x without y centres the window, and so does the center flag
  // even when both are given.
  if (d.x && d.y && !d.center) {
    gtk_window_move(window_, static_cast<int>(std::lround(*d.x)), static_cast<int>(std::lround(*d.y)));
  } else {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_resizable(window_, d.resizable);
  gtk_window_set_decorated(window_, d.decorations);
  gtk_window_set_deletable(window_, d.closable);
  gtk_window_set_keep_above(window_, d.always_on_top);
  // The two hints contradict each other; when both are asked for, staying on top wins.
  gtk_window_set_keep_below(window_, d.always_on_bottom && !d.always_on_top);
  gtk_window_set_accept_focus(window_, d.focusable);
  gtk_window_set_skip_taskbar_hint(window_, d.skip_taskbar);
  if (d.visible_on_all_workspaces) gtk_window_stick(window_);
  if (const auto icon = glib::pixbuf_from(d.icon)) {
    gtk_window_set_icon(window_, icon.get());
  } else if (!d.icon.empty()) {
    logger()->warn("window icon ignored: {}x{} does not match {} bytes", d.icon.width(), d.icon.height(),
                   d.icon.rgba().size());
  }
  // GTK has one theme per process; a window that asks for one sets it.
  if (d.theme) {
    // Windows without a theme of their own follow this change through on_settings_changed().
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *d.theme == Theme::dark ? TRUE : FALSE, nullptr);
  }

  // The menu bar is chrome, like a title bar: sizes and limits describe
  // the page area below it.
  content_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  page_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  // Packed at the end and expanding, so that a menu bar packed at the start keeps its natural
  // height and the page gets the rest.
  gtk_box_pack_end(content_, GTK_WIDGET(page_), TRUE, TRUE, 0);
  if (d.min_width || d.min_height) {
    // The minimum is set on the page area, so GTK adds the menu bar's height by itself. -1 leaves
    // a direction unset: a minimum width of 400 alone gives 400 and -1.
    gtk_widget_set_size_request(GTK_WIDGET(page_), d.min_width ? whole_points(*d.min_width) : -1,
                                d.min_height ? whole_points(*d.min_height) : -1);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(content_));
  gtk_widget_show(GTK_WIDGET(page_));
  gtk_widget_show(GTK_WIDGET(content_));

  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  // Before GtkWindow's own handler, which ends the emission (it returns TRUE).
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_changed), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  GtkSettings* settings = gtk_settings_get_default();
  // Tied to the widget's lifetime: disconnected when it is finalised.
  g_signal_connect_object(settings, "notify::gtk-application-prefer-dark-theme",
                          G_CALLBACK(on_settings_changed), window_, GConnectFlags(0));
  g_signal_connect_object(settings, "notify::gtk-theme-name", G_CALLBACK(on_settings_changed), window_,
                          GConnectFlags(0));

  // Starting values for the change checks: a first configure event that brings exactly the
  // described size reports no Resized.
  last_scale_ = scale_factor();
  last_theme_ = theme();
  last_size_ = to_physical_size(whole_points(d.width), whole_points(d.height), last_scale_);
}

// Works once; later calls return at once. Size and limits are set before the window is realized,
// and the maximized and fullscreen requests go out before it is shown, so it does not first appear
// at its normal size.
void WindowImpl::present() {
  if (window_ == nullptr || presented_) return;
  presented_ = true;
  const WindowDescription& d = description_;
  // The described height is the page's: 600 with a bar of 25 asks for a window of 625.
  gtk_window_set_default_size(window_, whole_points(d.width), whole_points(d.height) + chrome_height());
  apply_maximum_size();
  // Creates the GdkWindow that restrict_window_functions() needs, without showing anything yet.
  gtk_widget_realize(GTK_WIDGET(window_));
  restrict_window_functions();
  if (d.maximized) gtk_window_maximize(window_);
  if (d.fullscreen) gtk_window_fullscreen(window_);
  // Without this the window manager could give focus to a window that asked not to take it when
  // shown.
  gtk_window_set_focus_on_map(window_, d.focus && d.focusable);
  if (d.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (d.focus && d.focusable) gtk_window_present(window_);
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
  const WindowDescription& d = description_;
  if (!d.max_width && !d.max_height) return;
  GdkGeometry geometry{};
  // The hint covers both directions at once, so a direction without a limit gets the largest short
  // value, 32767. A page height limit of 600 with a bar of 25 becomes 625.
  geometry.max_width = d.max_width ? whole_points(*d.max_width) : G_MAXSHORT;
  geometry.max_height = d.max_height ? whole_points(*d.max_height) + chrome_height() : G_MAXSHORT;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MAX_SIZE);
}

// Title-bar buttons a window may not offer: the window manager leaves out
// what the window's functions leave out.
void WindowImpl::restrict_window_functions() {
  const WindowDescription& d = description_;
  // With both allowed the window manager's defaults stay; resizing and closing are already set
  // through GTK in build().
  if (d.maximizable && d.minimizable) return;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  if (native == nullptr) return;
  // Lists what stays allowed, and moving always does. A window that only gives up minimizing ends
  // with move, resize, close and maximize.
  int functions = GDK_FUNC_MOVE;
  if (d.resizable) functions |= GDK_FUNC_RESIZE;
  if (d.closable) functions |= GDK_FUNC_CLOSE;
  if (d.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (d.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  gdk_window_set_functions(native, GdkWMFunction(functions));
}

// ---- queries ----------------------------------------------------------------

// The window's own title, also while a notice replaces it on screen.
std::string WindowImpl::title() const { return description_.title; }

double WindowImpl::scale_factor() const {
  return window_ != nullptr ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1.0;
}

// The top left corner of the page area on screen, summed in GDK's units and scaled last. With the
// native window at (100, 100), the child at (10, 40) inside it and a bar of 25, this is (110, 165)
// before scaling. A window not yet realized answers the zero position.
PhysicalPosition WindowImpl::inner_position() const {
  if (window_ == nullptr) return {};
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  if (native == nullptr) return {};
  int x = 0;
  int y = 0;
  gdk_window_get_origin(native, &x, &y);
  // The content starts where the child starts (client-side decorations
  // put shadows and a title bar around it).
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_))) {
    int dx = 0;
    int dy = 0;
    if (gtk_widget_translate_coordinates(child, GTK_WIDGET(window_), 0, 0, &dx, &dy)) {
      x += dx;
      y += dy;
    }
  }
  y += chrome_height();
  const double scale = scale_factor();
  return {to_physical(x, scale), to_physical(y, scale)};
}

// Includes the window manager's frame once there is a native window; before that, GTK's own idea
// of the position has to do.
PhysicalPosition WindowImpl::outer_position() const {
  if (window_ == nullptr) return {};
  const double scale = scale_factor();
  if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(native, &frame);
    return {to_physical(frame.x, scale), to_physical(frame.y, scale)};
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  return {to_physical(x, scale), to_physical(y, scale)};
}

// GTK's size leaves out client-side decorations but includes the menu bar, which is taken off here
// and never below 0. A notice bar is not taken off, as it lies inside the page area.
PhysicalSize WindowImpl::inner_size() const {
  if (window_ == nullptr) return {};
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  height = std::max(0, height - chrome_height());
  const double scale = scale_factor();
  return to_physical_size(width, height, scale);
}

PhysicalSize WindowImpl::outer_size() const {
  if (window_ == nullptr) return {};
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  // There is no frame to measure before the window is realized.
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

bool WindowImpl::is_fullscreen() const { return has_state(window_, GDK_WINDOW_STATE_FULLSCREEN); }
bool WindowImpl::is_minimized() const { return has_state(window_, GDK_WINDOW_STATE_ICONIFIED); }
bool WindowImpl::is_maximized() const { return window_ != nullptr && gtk_window_is_maximized(window_); }
bool WindowImpl::is_focused() const { return window_ != nullptr && gtk_window_is_active(window_); }
bool WindowImpl::is_decorated() const { return window_ != nullptr && gtk_window_get_decorated(window_); }
bool WindowImpl::is_resizable() const { return window_ != nullptr && gtk_window_get_resizable(window_); }
bool WindowImpl::is_closable() const { return window_ != nullptr && gtk_window_get_deletable(window_); }
bool WindowImpl::is_visible() const {
  return window_ != nullptr && gtk_widget_get_visible(GTK_WIDGET(window_));
}
bool WindowImpl::is_enabled() const {
  return window_ != nullptr && gtk_widget_get_sensitive(GTK_WIDGET(window_));
}
// Without a window manager GDK never confirms the "above" state, so this is
// what was asked for.
bool WindowImpl::is_always_on_top() const { return window_ != nullptr && description_.always_on_top; }

// A theme from the description overrides the system's, so such a window never reports
// ThemeChanged.
Theme WindowImpl::theme() const { return description_.theme.value_or(system_theme()); }

std::optional<Monitor> WindowImpl::current_monitor() const {
  if (window_ == nullptr) return std::nullopt;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  if (native == nullptr) return std::nullopt;
  return monitor_of_window(native);
}

// ---- actions ----------------------------------------------------------------

void WindowImpl::set_maximized(bool maximized) {
  if (window_ == nullptr) return;
  if (maximized) {
    gtk_window_maximize(window_);
  } else {
    gtk_window_unmaximize(window_);
  }
}

// The bar sits in the page area, above the view: the window keeps its size
// and the foreign page gets less room, while the page size the application
// knows of stays the same.
void WindowImpl::show_foreign_page_notice(std::optional<ForeignPageNotice> notice) {
  if (window_ == nullptr) return;
  // An old notice goes first in either case, so two never stack up and passing nothing just
  // removes it and restores the title.
  if (notice_bar_ != nullptr) {
    gtk_widget_destroy(notice_bar_);
    // The room goes back to the view now, not at the next frame: a page
    // loaded right after starts with the whole area.
    gtk_container_check_resize(GTK_CONTAINER(window_));
  }
  notice_bar_ = nullptr;
  on_notice_return_ = nullptr;
  if (!notice) {
    gtk_window_set_title(window_, description_.title.c_str());
    return;
  }
  gtk_window_set_title(window_, notice->title.c_str());
  notice_bar_ = gtk_info_bar_new();
  GtkInfoBar* bar = GTK_INFO_BAR(notice_bar_);
  gtk_info_bar_set_message_type(bar, GTK_MESSAGE_WARNING);
  GtkWidget* label = gtk_label_new(notice->message.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), label);
  gtk_info_bar_add_button(bar, notice->return_label.c_str(), GTK_RESPONSE_OK);
  on_notice_return_ = std::move(notice->on_return);
  g_signal_connect(bar, "response", G_CALLBACK(on_notice_response), this);
  // Packed at the start while the web view is packed at the end, which puts the notice above the
  // view even though it is added later.
  gtk_box_pack_start(page_, notice_bar_, FALSE, FALSE, 0);
  gtk_widget_show_all(notice_bar_);
}

void WindowImpl::on_notice_response(GtkInfoBar*, gint response, gpointer self) {
  auto& impl = *static_cast<WindowImpl*>(self);
  // Other responses are ignored, and the button does not remove the bar itself: that takes another
  // call of show_foreign_page_notice().
  if (response == GTK_RESPONSE_OK && impl.on_notice_return_) impl.on_notice_return_();
}

// Goes through on_delete_event(), where the application may refuse; close() destroys the window
// without asking.
void WindowImpl::request_close() {
  // Sends the same delete event as the title bar's close button.
  if (window_ != nullptr) gtk_window_close(window_);
}

// Destroying emits "destroy" at once, so on_destroy() has cleared window_ by the time this returns
// and a second call does nothing.
void WindowImpl::close() {
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void WindowImpl::destroy_quietly() {
  // Must come before close(), because on_destroy() runs inside it and would otherwise queue a
  // Destroyed event.
  quiet_ = true;
  close();
}

// A window takes one web view; a second request, or one after the window is destroyed, is logged
// and gets null.
std::shared_ptr<WebView> WindowImpl::create_webview(WebViewDescription description) {
  if (window_ == nullptr || content_view() != nullptr) {
    logger()->error("window `{}` cannot take a web view", description_.label);
    return nullptr;
  }
  return WebViewImpl::create(queue_, GTK_CONTAINER(page_), std::move(description));
}

GtkWidget* WindowImpl::content_view() const {
  if (window_ == nullptr) return nullptr;
  // GTK returns a new list that the caller frees, while the widgets in it stay the container's.
  // The search is by type because a notice bar may be among the children.
  const glib::GOwned<GList, &g_list_free> children(gtk_container_get_children(GTK_CONTAINER(page_)));
  for (GList* child = children.get(); child != nullptr; child = child->next) {
    if (WEBKIT_IS_WEB_VIEW(child->data)) return GTK_WIDGET(child->data);
  }
  return nullptr;
}

// Replaces the bar and its accelerators; null for either removes the old one. The chrome height is
// measured before and after, and the window changes by the difference so the page keeps its size:
// a first bar of 25 takes a window from 600 to 625, and removing it goes back to 600.
void WindowImpl::set_menu_bar(GtkWidget* bar, GtkAccelGroup* accelerators) {
  if (window_ == nullptr) return;
  const int chrome_before = chrome_height();
  if (menu_bar_ != nullptr) gtk_widget_destroy(menu_bar_);
  menu_bar_ = nullptr;
  if (menu_accelerators_ != nullptr) gtk_window_remove_accel_group(window_, menu_accelerators_);
  menu_accelerators_ = nullptr;
  if (bar != nullptr) {
    menu_bar_ = bar;
    gtk_box_pack_start(content_, bar, FALSE, FALSE, 0);
    gtk_widget_show(bar);
  }
  if (accelerators != nullptr) {
    menu_accelerators_ = accelerators;
    gtk_window_add_accel_group(window_, accelerators);
  }
  const int chrome_change = chrome_height() - chrome_before;
  // Before present() nothing is resized, as present() adds the bar's height itself.
  if (!presented_ || chrome_change == 0) return;
  // The limit includes the bar, so it is renewed before the resize; the old one could cut the new
  // height short.
  apply_maximum_size();
  if (is_maximized() || is_fullscreen()) {
    // The window cannot grow here, so its own size stays and no configure event need follow; the
    // page's new size is reported directly.
    track_geometry();  // the page area itself changed
    return;
  }
  // A new bar takes its room from the window, not from the page.
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  // GTK refuses a height below 1.
  gtk_window_resize(window_, width, std::max(1, height + chrome_change));
}

// ---- native events ----------------------------------------------------------

void WindowImpl::report(const WindowEvent& event) {
  if (!quiet_ && callbacks_.on_event) callbacks_.on_event(event);
}

void WindowImpl::track_geometry() {
  if (window_ == nullptr) return;
  const PhysicalSize size = inner_size();
  if (size != last_size_) {
    // Stored before the report, so a callback that leads back here does not get the same size
    // twice.
    last_size_ = size;
    report(window_event::Resized{size});
  }
  const PhysicalPosition position = outer_position();
  if (!placed_) {
    // The first placement is where the window starts, not a move.
    placed_ = true;
    last_position_ = position;
  } else if (position != last_position_) {
    last_position_ = position;
    report(window_event::Moved{position});
  }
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

// Without a callback, or when it answers false, the window closes. The answer to GTK is TRUE both
// ways, since close() has done the destroying that GTK's default would do. A quiet window skips
// the question and leaves it to GTK.
gboolean WindowImpl::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto& impl = *static_cast<WindowImpl*>(self);
  if (impl.quiet_) return FALSE;
  const bool keep = impl.callbacks_.on_close_requested && impl.callbacks_.on_close_requested();
  if (!keep) impl.close();  // the callback may already have closed it
  return TRUE;
}

gboolean WindowImpl::on_configure_event(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<WindowImpl*>(self)->track_geometry();
  // Lets GtkWindow's own handler run, which needs the event to lay out the window.
  return FALSE;
}

void WindowImpl::on_destroy(GtkWidget*, gpointer self) {
  auto& impl = *static_cast<WindowImpl*>(self);
  // Cleared even for a quiet window, so later calls do not touch a destroyed widget.
  impl.window_ = nullptr;
  if (impl.quiet_) return;
  // Reported from the loop, once the native window is really gone.
  impl.queue_->post([keep = impl.shared_from_this()] { keep->report(window_event::Destroyed{}); });
}

void WindowImpl::on_active_changed(GObject*, GParamSpec*, gpointer self) {
  auto& impl = *static_cast<WindowImpl*>(self);
  // The active state can still change while the window is being destroyed; by then window_ may be
  // null.
  if (impl.window_ != nullptr) impl.report(window_event::Focused{impl.is_focused()});
}

void WindowImpl::on_scale_changed(GObject*, GParamSpec*, gpointer self) {
  auto& impl = *static_cast<WindowImpl*>(self);
  const double scale = impl.scale_factor();
  if (impl.window_ == nullptr || scale == impl.last_scale_) return;
  // last_size_ is left alone, so the next configure event still reports Resized if the physical
  // size changed with the scale.
  impl.last_scale_ = scale;
  impl.report(window_event::ScaleFactorChanged{scale, impl.inner_size()});
}

void WindowImpl::on_settings_changed(GtkSettings*, GParamSpec*, gpointer widget) {
  WindowImpl* impl = impl_of(widget);
  if (impl == nullptr || impl->window_ == nullptr) return;
  // Both settings lead here, and only a change of the result is reported: going from "Adwaita" to
  // "Adwaita-dark" reports dark, and setting the preference flag afterwards reports nothing.
  const Theme theme = impl->theme();
  if (theme == impl->last_theme_) return;
  impl->last_theme_ = theme;
  impl->report(window_event::ThemeChanged{theme});
}

}  // namespace lomir::platform::gtk3
