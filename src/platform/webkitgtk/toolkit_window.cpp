/*
 * Keeps what a GTK window has in common across toolkits: queries read the live widget or the
 * record it was made from, and native signals become window events when a value differs from the
 * last one reported. A backend's build() calls adopt_native first and follow_native last;
 * present() then shows the window once. The object can outlive its widget, so on_destroy sets
 * window_ to null and the code tests it before touching GTK. Setting quiet_ silences report() for
 * the rest of the object's life.
 */
#include "platform/webkitgtk/toolkit_window.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/glib/glib_holders.hpp"
#include "util/log.hpp"

namespace lomir::platform::webkitgtk {

namespace {

// attach_owner and owner_of must use the same key: the first stores the owner on the widget under
// it, the second looks it up.
constexpr const char* kOwnerKey = "lomir-window";

// Dark if the preference flag is set or the theme's name contains "dark" in any case:
// "Adwaita-dark" is dark even with the flag off. Without settings to read the answer is light.
Theme system_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return Theme::light;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  // g_object_get returns a newly allocated string, so the holder takes it over before anything
  // below can throw.
  const glib::GText held_name(name);
  std::string theme_name = name != nullptr ? name : "";
  // The lambda takes an unsigned char because tolower is undefined for negative values, which
  // bytes of a non-ASCII name can be as plain char.
  std::ranges::transform(theme_name, theme_name.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return prefer_dark || theme_name.find("dark") != std::string::npos ? Theme::dark : Theme::light;
}

}  // namespace

// Rounds to the nearest whole number, halves away from zero: 799.5 gives 800, while 0.2 rounds to
// 0 and is raised to 1.
int whole_points(double value) { return std::max(1, static_cast<int>(std::lround(value))); }

ToolkitWindow::ToolkitWindow(std::shared_ptr<glib::PostQueue> queue, WindowDescription description,
                             WindowCallbacks callbacks)
    : queue_(std::move(queue)), description_(std::move(description)), callbacks_(std::move(callbacks)) {}

ToolkitWindow* ToolkitWindow::owner_of(gpointer widget) {
  return glib::attached_owner<ToolkitWindow>(widget, kOwnerKey);
}

void ToolkitWindow::adopt_native(GtkWindow* window) {
  window_ = window;
  // shared_from_this works only once a shared pointer owns the object, which is why create() calls
  // build() after make_shared and not from the constructor.
  glib::attach_owner(window_, kOwnerKey, shared_from_this());
}

// The first three handlers get a bare `this`, which stays valid because the widget holds a
// reference to its owner; adopt_native must therefore have run.
void ToolkitWindow::follow_native() {
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_changed), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  // The settings object outlives the window, so these handlers are bound to the widget, and
  // on_settings_changed finds the owner through it.
  GtkSettings* settings = gtk_settings_get_default();
  // Tied to the widget's lifetime: disconnected when it is finalised.
  g_signal_connect_object(settings, "notify::gtk-application-prefer-dark-theme",
                          G_CALLBACK(on_settings_changed), window_, GConnectFlags(0));
  g_signal_connect_object(settings, "notify::gtk-theme-name", G_CALLBACK(on_settings_changed), window_,
                          GConnectFlags(0));
  // The scale comes first because the size conversion below uses it. Starting from the record's
  // size, the first track_size reports Resized only if the page came out different.
  last_scale_ = scale_factor();
  last_theme_ = theme();
  last_size_ =
      to_physical_size(whole_points(description_.width), whole_points(description_.height), last_scale_);
}

void ToolkitWindow::present() {
  if (window_ == nullptr || presented_) return;
  // Set before showing, so a nested call returns at once and presented() is already true inside
  // show_as_described.
  presented_ = true;
  show_as_described();
}

// ---- queries ----------------------------------------------------------------

// The window's own title, also while a notice replaces it on screen.
std::string ToolkitWindow::title() const { return description_.title; }

double ToolkitWindow::scale_factor() const {
  return window_ != nullptr ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1.0;
}

// Once the native window is gone, this and the following state queries answer false.
bool ToolkitWindow::is_maximized() const { return window_ != nullptr && gtk_window_is_maximized(window_); }
bool ToolkitWindow::is_focused() const { return window_ != nullptr && gtk_window_is_active(window_); }
bool ToolkitWindow::is_decorated() const { return window_ != nullptr && gtk_window_get_decorated(window_); }
bool ToolkitWindow::is_resizable() const { return window_ != nullptr && gtk_window_get_resizable(window_); }
bool ToolkitWindow::is_closable() const { return window_ != nullptr && gtk_window_get_deletable(window_); }
bool ToolkitWindow::is_visible() const {
  return window_ != nullptr && gtk_widget_get_visible(GTK_WIDGET(window_));
}
bool ToolkitWindow::is_enabled() const {
  return window_ != nullptr && gtk_widget_get_sensitive(GTK_WIDGET(window_));
}
// Without a window manager nothing confirms the "above" state, so this is
// what was asked for.
bool ToolkitWindow::is_always_on_top() const { return window_ != nullptr && description_.always_on_top; }

// A theme fixed in the record wins over the desktop's, so theme() never changes for such a window
// and it reports no ThemeChanged.
Theme ToolkitWindow::theme() const { return description_.theme.value_or(system_theme()); }

// ---- actions ----------------------------------------------------------------

void ToolkitWindow::set_maximized(bool maximized) {
  // GTK passes this on as a request to the window manager, so is_maximized may still give the old
  // state right after the call.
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
void ToolkitWindow::show_foreign_page_notice(std::optional<ForeignPageNotice> notice) {
  if (window_ == nullptr) return;
  // Any earlier notice goes first, so a new one replaces it and bars never pile up.
  if (notice_bar_ != nullptr) remove_notice_bar(notice_bar_);
  notice_bar_ = nullptr;
  // When the call comes from the return action itself, this destroys the function that is still
  // running; such an action must not use its captures after this call.
  on_notice_return_ = nullptr;
  if (!notice) {
    gtk_window_set_title(window_, description_.title.c_str());
    return;
  }
  gtk_window_set_title(window_, notice->title.c_str());
  notice_bar_ = gtk_info_bar_new();
  GtkInfoBar* bar = GTK_INFO_BAR(notice_bar_);
  gtk_info_bar_set_message_type(bar, GTK_MESSAGE_WARNING);
  GtkWidget* message = gtk_label_new(notice->message.c_str());
  g_object_set(message, "wrap", TRUE, nullptr);  // the property of both, whose setters are named apart
  gtk_label_set_xalign(GTK_LABEL(message), 0);
  gtk_info_bar_add_button(bar, notice->return_label.c_str(), GTK_RESPONSE_OK);
  on_notice_return_ = std::move(notice->on_return);
  g_signal_connect(bar, "response", G_CALLBACK(on_notice_response), this);
  place_notice_bar(bar, message);
}

void ToolkitWindow::on_notice_response(GtkInfoBar*, gint response, gpointer self) {
  auto& window = *static_cast<ToolkitWindow*>(self);
  // Other responses than the button's GTK_RESPONSE_OK are ignored, and the bar stays until
  // show_foreign_page_notice takes it away.
  if (response == GTK_RESPONSE_OK && window.on_notice_return_) window.on_notice_return_();
}

void ToolkitWindow::request_close() {
  // Sends the same close request as the title bar's close button.
  if (window_ != nullptr) gtk_window_close(window_);
}

std::shared_ptr<WebView> ToolkitWindow::create_webview(WebViewDescription description) {
  // The area is null if the window is destroyed or already holds a view; both cases give the
  // caller a null view.
  GtkWidget* area = window_ != nullptr ? free_page_area() : nullptr;
  if (area == nullptr) {
    logger()->error("window `{}` cannot take a web view", description_.label);
    return nullptr;
  }
  return build_webview(area, std::move(description));
}

void ToolkitWindow::destroy_quietly() {
  // Must be set before close(), so that handle_close_request lets GTK go on and on_destroy posts
  // no Destroyed event.
  quiet_ = true;
  close();
}

// ---- native events ----------------------------------------------------------

void ToolkitWindow::report(const WindowEvent& event) {
  if (!quiet_ && callbacks_.on_event) callbacks_.on_event(event);
}

void ToolkitWindow::track_size() {
  if (window_ == nullptr) return;
  const PhysicalSize size = inner_size();
  if (size != last_size_) {
    last_size_ = size;
    report(window_event::Resized{size});
  }
}

void ToolkitWindow::track_position() {
  if (window_ == nullptr) return;
  const PhysicalPosition position = outer_position();
  // For example, a first call at (100, 50) is stored silently, a second at the same place does
  // nothing, and a third at (120, 50) reports Moved.
  if (!placed_) {
    // The first placement is where the window starts, not a move.
    placed_ = true;
    last_position_ = position;
  } else if (position != last_position_) {
    last_position_ = position;
    report(window_event::Moved{position});
  }
}

bool ToolkitWindow::handle_close_request() {
  if (quiet_) return false;
  // Without a callback the window closes. The result is true either way, since close() has then
  // done the work and GTK must not act on the request as well.
  const bool keep = callbacks_.on_close_requested && callbacks_.on_close_requested();
  if (!keep) close();  // the callback may already have closed it
  return true;
}

void ToolkitWindow::on_destroy(GtkWidget*, gpointer self) {
  auto& window = *static_cast<ToolkitWindow*>(self);
  window.window_ = nullptr;
  // The task posted below holds its own reference, because the widget's may be dropped before the
  // loop runs it.
  if (window.quiet_) return;
  // Reported from the loop, once the native window is really gone.
  window.queue_->post([keep = window.shared_from_this()] { keep->report(window_event::Destroyed{}); });
}

void ToolkitWindow::on_active_changed(GObject*, GParamSpec*, gpointer self) {
  auto& window = *static_cast<ToolkitWindow*>(self);
  if (window.window_ != nullptr) window.report(window_event::Focused{window.is_focused()});
}

void ToolkitWindow::on_scale_changed(GObject*, GParamSpec*, gpointer self) {
  auto& window = *static_cast<ToolkitWindow*>(self);
  const double scale = window.scale_factor();
  // With the widget gone scale_factor() gives 1.0, which is no real change, hence the null test.
  // GTK's factor is a whole number, so comparing doubles exactly works.
  if (window.window_ == nullptr || scale == window.last_scale_) return;
  window.last_scale_ = scale;
  window.report(window_event::ScaleFactorChanged{scale, window.inner_size()});
}

void ToolkitWindow::on_settings_changed(GtkSettings*, GParamSpec*, gpointer widget) {
  ToolkitWindow* window = owner_of(widget);
  if (window == nullptr || window->window_ == nullptr) return;
  const Theme theme = window->theme();
  // Two settings lead here. If the flag and the name both turn dark, the first notification
  // reports the change and the second finds the theme already recorded.
  if (theme == window->last_theme_) return;
  window->last_theme_ = theme;
  window->report(window_event::ThemeChanged{theme});
}

}  // namespace lomir::platform::webkitgtk
