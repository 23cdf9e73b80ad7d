// The shell's GTK 4 widgets: the menu bar as a box of GtkPopoverMenuBars
// (whose popovers hold one button per entry) and buttons, context menus as GtkPopoverMenus,
// the notice as a GtkInfoBar. Entries are read from the buttons GTK builds
// for them (their text, check state and shortcut), as a user sees them.
#include "harness/shown_widgets.hpp"

#include <functional>
#include <string_view>

#include <gdk/x11/gdkx.h>

#include "harness/drag_source.hpp"
#include "harness/widget_tree.hpp"
#include "platform/gtk4/gtk_menu.hpp"

namespace lomir::e2e {
namespace {

// In GTK 4 any widget can have children, so this also lists the internal ones that a widget builds
// for itself.
std::vector<GtkWidget*> children_of(GtkWidget* widget) {
  std::vector<GtkWidget*> out;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child))
    out.push_back(child);
  return out;
}

}  // namespace

// Depth first, testing `root` before its children and stopping at the first match.
GtkWidget* find_under(GtkWidget* root, const std::function<bool(GtkWidget*)>& wanted) {
  if (wanted(root)) return root;
  for (GtkWidget* child : children_of(root)) {
    if (GtkWidget* found = find_under(child, wanted)) return found;
  }
  return nullptr;
}

std::vector<GtkWindow*> toplevels() {
  std::vector<GtkWindow*> out;
  // The model belongs to GTK and is not released here, but each item taken from it comes with a
  // new reference.
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
    out.push_back(window);
    g_object_unref(window);  // the list keeps it
  }
  return out;
}

namespace {

// For widget types that GTK keeps private and gives no check macro. The name must be exact, so a
// subclass does not match.
bool is_type(GtkWidget* widget, std::string_view name) { return name == G_OBJECT_TYPE_NAME(widget); }

// The bar is an ordinary box, told apart from other boxes by the CSS class the shell's menu code
// defines.
GtkWidget* menu_bar_of(const std::string& title) {
  return widget_of(title, [](GtkWidget* widget) {
    return GTK_IS_BOX(widget) && gtk_widget_has_css_class(widget, platform::gtk4::kMenuBarClass);
  });
}

std::string text_property(GtkWidget* widget, const char* name) {
  // Asking GObject for a property the type lacks only logs a warning, so its existence is checked
  // first. A missing property and a null string both come back as "".
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(widget), name) == nullptr) return "";
  gchar* value = nullptr;
  g_object_get(widget, name, &value, nullptr);
  std::string text = value != nullptr ? value : "";
  g_free(value);
  return text;
}

// The label a bar item shows.
std::string bar_item_label(GtkWidget* item) {
  // A separator has no label inside and gives "".
  GtkWidget* label = find_under(item, [](GtkWidget* w) { return GTK_IS_LABEL(w); });
  return label != nullptr ? gtk_label_get_text(GTK_LABEL(label)) : "";
}

// The bar's items in order: the menus of each GtkPopoverMenuBar in it, and
// its buttons and separators.
std::vector<GtkWidget*> bar_items(GtkWidget* bar) {
  std::vector<GtkWidget*> items;
  for (GtkWidget* child : children_of(bar)) {
    if (!GTK_IS_POPOVER_MENU_BAR(child)) {
      items.push_back(child);
      continue;
    }
    for (GtkWidget* menu : children_of(child)) {
      // The type check keeps just the menus, whatever else the menu bar has as children.
      if (is_type(menu, "GtkPopoverMenuBarItem")) items.push_back(menu);
    }
  }
  return items;
}

// The button GTK built for the entry at `path` in the menu bar.
GtkWidget* menu_button_at(const std::string& title, const std::vector<std::string>& path) {
  GtkWidget* bar = menu_bar_of(title);
  // Refused here because front() and back() below need at least one element.
  if (bar == nullptr || path.empty()) return nullptr;
  for (GtkWidget* item : bar_items(bar)) {
    if (bar_item_label(item) != path.front()) continue;
    if (path.size() == 1) return item;
    // An item's popover is its descendant, so this search also reaches entries in nested menus.
    // Only the first and last elements of `path` are compared: {"View", "Zoom"} finds the first
    // "Zoom" button anywhere under "View", so an entry's text should be unique within its top
    // menu.
    return find_under(item, [&](GtkWidget* w) {
      return is_type(w, "GtkModelButton") && text_property(w, "text") == path.back();
    });
  }
  return nullptr;
}

// GTK 4 popovers are not toplevels but children of a widget in some window, so every window's tree
// is searched. Popovers under a menu bar are left out, as they are the bar's own open menus.
GtkWidget* shown_context_menu() {
  for (GtkWindow* window : toplevels()) {
    GtkWidget* menu = find_under(GTK_WIDGET(window), [](GtkWidget* w) {
      return GTK_IS_POPOVER_MENU(w) && gtk_widget_get_mapped(w) &&
             gtk_widget_get_ancestor(w, GTK_TYPE_POPOVER_MENU_BAR) == nullptr;
    });
    if (menu != nullptr) return menu;
  }
  return nullptr;
}

// The window's own surface coordinates of `widget`'s top-left corner,
// through the popups between them.
std::optional<ScreenPlace> place_in_window(GtkWidget* widget) {
  // At the start of each round (x, y) is a point in the coordinates of `at`. The round maps it to
  // the surface showing `at` and, if that surface is a popup, on to the widget that holds the
  // parent surface.
  double x = 0;
  double y = 0;
  GtkWidget* at = widget;
  while (true) {
    GtkNative* native = gtk_widget_get_native(at);
    if (native == nullptr) return std::nullopt;
    graphene_point_t point;
    const graphene_point_t origin = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
    if (!gtk_widget_compute_point(at, GTK_WIDGET(native), &origin, &point)) return std::nullopt;
    double surface_x = 0;
    double surface_y = 0;
    // A native widget may start some way inside its surface, for instance after a shadow; the
    // transform is that offset.
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    x = point.x + surface_x;
    y = point.y + surface_y;
    GdkSurface* surface = gtk_native_get_surface(native);
    // A surface that is not a popup is the window's own, and the walk ends there. The fractions
    // are cut off: 15.7 becomes 15.
    if (surface == nullptr || !GDK_IS_POPUP(surface))
      return ScreenPlace{static_cast<int>(x), static_cast<int>(y)};
    // A popup's position is relative to its parent surface. A point at (15, 15) in a popup placed
    // at (100, 50) is at (115, 65) there.
    x += gdk_popup_get_position_x(GDK_POPUP(surface));
    y += gdk_popup_get_position_y(GDK_POPUP(surface));
    // A popover is its own native, so the search for the next one has to start at its parent, or
    // the loop would never leave it.
    GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(native));
    if (parent == nullptr) return std::nullopt;
    // The popup's parent surface is its parent widget's native.
    GtkNative* parent_native = gtk_widget_get_native(parent);
    if (parent_native == nullptr) return std::nullopt;
    double parent_x = 0;
    double parent_y = 0;
    gtk_native_get_surface_transform(parent_native, &parent_x, &parent_y);
    // Goes from the parent's surface back to its widget coordinates, since the next round adds the
    // same offset again. With an offset of (20, 20), (115, 65) becomes (95, 45) and then (115, 65)
    // once more.
    x -= parent_x;
    y -= parent_y;
    at = GTK_WIDGET(parent_native);
  }
}

GdkContentProvider* provide_uri(GtkDragSource*, double, double, gpointer data) {
  // Each address in a text/uri-list ends with CR LF.
  const std::string list = std::string(static_cast<const char*>(data)) + "\r\n";
  GBytes* bytes = g_bytes_new(list.data(), list.size());
  GdkContentProvider* provider = gdk_content_provider_new_for_bytes("text/uri-list", bytes);
  // The provider holds its own reference to the bytes. The provider itself passes to the drag
  // source that asked for it.
  g_bytes_unref(bytes);
  return provider;
}

void move_to_top_left(GtkWidget* window, gpointer) {
  // GTK 4 has no call to move a window, so the X window is moved directly. On another kind of
  // display nothing happens.
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface != nullptr && GDK_IS_X11_SURFACE(surface)) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    XMoveWindow(display, gdk_x11_surface_get_xid(surface), 0, 0);
  }
}

}  // namespace

bool on_x11_display() { return GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

// The place is relative to the window's surface, as GTK 4 does not tell where that surface is on
// the screen.
std::optional<ScreenPlace> screen_place_of(GtkWidget* widget) { return place_in_window(widget); }

std::optional<std::vector<std::string>> menu_bar_labels(const std::string& title) {
  GtkWidget* bar = menu_bar_of(title);
  if (bar == nullptr) return std::nullopt;
  std::vector<std::string> labels;
  for (GtkWidget* item : bar_items(bar)) labels.push_back(bar_item_label(item));
  return labels;
}

bool activate_menu_item(const std::string& title, const std::vector<std::string>& path) {
  GtkWidget* button = menu_button_at(title, path);
  if (button == nullptr) return false;
  // A path of one names an item of the bar itself, and the result says whether it could be
  // activated. Entries inside a menu get their "clicked" signal directly, which works without
  // opening the popover.
  if (path.size() == 1) return gtk_widget_activate(button);
  g_signal_emit_by_name(button, "clicked");
  return true;
}

std::optional<bool> menu_item_checked(const std::string& title, const std::vector<std::string>& path) {
  GtkWidget* button = menu_button_at(title, path);
  if (button == nullptr) return std::nullopt;
  gboolean active = FALSE;
  g_object_get(button, "active", &active, nullptr);
  return active != FALSE;
}

std::optional<std::pair<guint, GdkModifierType>> menu_item_shortcut(const std::string& title,
                                                                    const std::vector<std::string>& path) {
  GtkWidget* button = menu_button_at(title, path);
  if (button == nullptr) return std::nullopt;
  guint key = 0;
  GdkModifierType modifiers{};
  const std::string accel = text_property(button, "accel");
  // The button keeps its shortcut as text: "<Control>s" parses into the key s and the Control
  // modifier. Empty or unreadable text means no shortcut.
  if (accel.empty() || !gtk_accelerator_parse(accel.c_str(), &key, &modifiers)) return std::nullopt;
  return std::pair{key, modifiers};
}

std::optional<ScreenPlace> shown_context_menu_place() {
  GtkWidget* menu = shown_context_menu();
  if (menu == nullptr) return std::nullopt;
  // Where the menu's box shows: its contents' border, inside any shadow.
  const auto popover = place_in_window(menu);
  // The popover's first child is the box with its border and background. If the popover is at
  // (115, 65) and that box starts at (12, 8) inside it, the result is (127, 73).
  GtkWidget* contents = gtk_widget_get_first_child(menu);
  graphene_rect_t box;
  if (!popover || contents == nullptr || !gtk_widget_compute_bounds(contents, menu, &box))
    return std::nullopt;
  return ScreenPlace{popover->first + static_cast<int>(box.origin.x),
                     popover->second + static_cast<int>(box.origin.y)};
}

void dismiss_context_menu() {
  if (GtkWidget* menu = shown_context_menu()) gtk_popover_popdown(GTK_POPOVER(menu));
}

bool theme_has_icon(const char* name) {
  // The default display used below exists only after GTK has been initialised.
  if (!gtk_init_check()) return false;
  return gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(gdk_display_get_default()), name);
}

int run_drag_source(const std::string& uri) {
  if (!gtk_init_check()) return 1;
  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 60, 60);
  GtkWidget* area = gtk_label_new("drag");
  gtk_window_set_child(GTK_WINDOW(window), area);
  GtkDragSource* source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  // The handler keeps a bare pointer into `uri`, which stays valid because the loop below never
  // returns.
  g_signal_connect(source, "prepare", G_CALLBACK(provide_uri), const_cast<char*>(uri.c_str()));
  // The widget takes over the reference to the drag source, so it is not released here.
  gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(source));
  // Connected before the window is presented, because presenting realizes it. By the time the
  // handler runs the surface exists and can be moved.
  g_signal_connect(window, "realize", G_CALLBACK(move_to_top_left), nullptr);
  gtk_window_present(GTK_WINDOW(window));
  while (true) g_main_context_iteration(nullptr, TRUE);
}

bool click_notice_button(FullApp& app, XWindowId id) {
  GtkWidget* bar = shown_notice_bar(app);
  GtkWidget* button =
      bar != nullptr ? find_under(bar, [](GtkWidget* w) { return GTK_IS_BUTTON(w); }) : nullptr;
  GtkWindow* window = main_gtk_window(app);
  if (button == nullptr || window == nullptr) return false;
  // The middle in the button's own coordinates, then mapped to the window's.
  const graphene_point_t centre =
      GRAPHENE_POINT_INIT(gtk_widget_get_width(button) / 2.0f, gtk_widget_get_height(button) / 2.0f);
  graphene_point_t point;
  if (!gtk_widget_compute_point(button, GTK_WIDGET(window), &centre, &point)) return false;
  // X clicks land on the surface, which the window's shadow may widen.
  double surface_x = 0;
  double surface_y = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &surface_x, &surface_y);
  // With the centre at (340, 25) in the window and a shadow offset of (14, 12), the click goes to
  // (354, 37).
  return click_button(id, 1, static_cast<int>(point.x + surface_x), static_cast<int>(point.y + surface_y));
}

}  // namespace lomir::e2e
