#pragma once
// What the shell shows in its widgets, read and used from the test process
// as a user or an assistive tool would (the backend does not hand its
// widgets out). One implementation per toolkit: harness/<backend>/.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "harness/full_app.hpp"
#include "harness/x11_tools.hpp"

namespace lomir::e2e {

// A point on the display, in logical units.
using ScreenPlace = std::pair<int, int>;

// Whether GDK talks to an X server (not a Wayland compositor).
bool on_x11_display();

// The web view in the window titled `title`, or null.
GtkWidget* web_view_of(const std::string& title);
// Where `widget`'s top-left corner is on the display.
std::optional<ScreenPlace> screen_place_of(GtkWidget* widget);

// The labels of the menu bar's top items in the window titled `title`;
// nothing while it has no menu bar.
std::optional<std::vector<std::string>> menu_bar_labels(const std::string& title);
// The menu bar item reached by `path` (top label, then submenu labels).
bool activate_menu_item(const std::string& title, const std::vector<std::string>& path);
// Whether that item shows a check mark; nothing when there is no such item.
std::optional<bool> menu_item_checked(const std::string& title, const std::vector<std::string>& path);
// The key and modifiers the item shows as its shortcut, if any.
std::optional<std::pair<guint, GdkModifierType>> menu_item_shortcut(const std::string& title,
                                                                    const std::vector<std::string>& path);

// The About panel while one is shown.
struct AboutPanel {
  std::string name, version, comments;
  std::string over_window;  // the title of the window it belongs to
  bool modal = true;
};
std::optional<AboutPanel> shown_about_panel();

// Where the context menu on screen opens; nothing while none is shown.
std::optional<ScreenPlace> shown_context_menu_place();
// Closes the context menu on screen without choosing an item.
void dismiss_context_menu();

// Whether the icon theme has `name` at menu size.
bool theme_has_icon(const char* name);
// Asks for the dark variant of the theme, as a user's setting would.
void set_prefer_dark(bool dark);

// Whether the main window shows its foreign-page notice.
bool notice_bar_shown(FullApp& app);
// The text of the shown notice's message, else empty.
std::string shown_notice_text(FullApp& app);
// Clicks the notice's button as a user would (the main window is `id`).
bool click_notice_button(FullApp& app, XWindowId id);
// What the main window's title bar says now.
std::string shown_window_title(FullApp& app);

}  // namespace lomir::e2e
