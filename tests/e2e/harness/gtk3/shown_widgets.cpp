// The shell's GTK 3 widgets: menus as GtkMenuBar/GtkMenuItem trees,
// context menus as GtkMenu popups, the notice as a GtkInfoBar.
#include "harness/shown_widgets.hpp"

#include <functional>
#include <string_view>

#include <gdk/gdkx.h>

#include "harness/drag_source.hpp"
#include "harness/widget_tree.hpp"

namespace lomir::e2e {
namespace {

// A widget that is not a container has no children here. The list itself is the caller's to free,
// but the widgets in it stay owned by their container.
std::vector<GtkWidget*> children_of(GtkWidget* widget) {
  std::vector<GtkWidget*> out;
  if (!GTK_IS_CONTAINER(widget)) return out;
  GList* list = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* at = list; at != nullptr; at = at->next) out.push_back(GTK_WIDGET(at->data));
  g_list_free(list);
  return out;
}

}  // namespace

// Searches depth first and tests `root` before anything below it, so the outermost match on a
// branch wins.
GtkWidget* find_under(GtkWidget* root, const std::function<bool(GtkWidget*)>& wanted) {
  if (wanted(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  struct Search {
    const std::function<bool(GtkWidget*)>& wanted;
    GtkWidget* found = nullptr;
  } search{wanted};
  // Unlike gtk_container_get_children, forall also visits a container's internal children, such as
  // the parts an info bar builds for itself. It takes a plain C callback, so the predicate and the
  // result travel through `search`.
  gtk_container_forall(
      GTK_CONTAINER(root),
      [](GtkWidget* child, gpointer data) {
        auto& s = *static_cast<Search*>(data);
        // forall cannot be stopped early; once something is found the remaining children are
        // passed over, which keeps the first match.
        if (s.found == nullptr) s.found = find_under(child, s.wanted);
      },
      &search);
  return search.found;
}

// Only the list is freed: GTK keeps its own references to the windows, and the returned pointers
// are borrowed.
std::vector<GtkWindow*> toplevels() {
  std::vector<GtkWindow*> out;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at != nullptr; at = at->next) out.push_back(GTK_WINDOW(at->data));
  g_list_free(windows);
  return out;
}

namespace {

GtkWidget* menu_bar_of(const std::string& title) {
  return widget_of(title, [](GtkWidget* widget) { return GTK_IS_MENU_BAR(widget); });
}

std::string label_of(GtkWidget* menu_item) {
  const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(menu_item));
  return label != nullptr ? label : "";
}

// Walks down one menu level per element of `path`. For {"File", "Open"} it finds "File" in the
// bar, moves to that item's submenu and finds "Open" there. A missing step or an empty path gives
// null, and of several items with the same label the last one is taken.
GtkWidget* menu_item_at(const std::string& title, const std::vector<std::string>& path) {
  GtkWidget* shell = menu_bar_of(title);
  GtkWidget* item = nullptr;
  for (const std::string& text : path) {
    if (shell == nullptr) return nullptr;
    item = nullptr;
    for (GtkWidget* child : children_of(shell)) {
      if (GTK_IS_MENU_ITEM(child) && label_of(child) == text) item = child;
    }
    if (item == nullptr) return nullptr;
    // Null for an entry without a submenu, which matters only if the path goes on: the next round
    // then returns null.
    shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
  }
  return item;
}

// GTK 3 puts a popup menu in a toplevel window of its own, with the GtkMenu as its child. A menu
// that was closed may keep that window, so only a mapped one counts as shown.
GtkWidget* shown_context_menu() {
  for (GtkWindow* window : toplevels()) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(child)) return child;
  }
  return nullptr;
}

// `data` is the address given to run_drag_source; set_uris wants an array ended by null.
void provide_uri(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data) {
  gchar* uris[] = {static_cast<gchar*>(data), nullptr};
  gtk_selection_data_set_uris(selection, uris);
}

}  // namespace

bool on_x11_display() { return GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

// Adds the widget's offset in its toplevel to the place of that window on the screen: a widget at
// (10, 30) in a window at (300, 200) gives (310, 230). Before the toplevel is realized there is no
// native window and so no place.
std::optional<ScreenPlace> screen_place_of(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GdkWindow* native = gtk_widget_get_window(top);
  int x = 0;
  int y = 0;
  if (native == nullptr || !gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) return std::nullopt;
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(native, &origin_x, &origin_y);
  return ScreenPlace{origin_x + x, origin_y + y};
}

std::optional<std::vector<std::string>> menu_bar_labels(const std::string& title) {
  GtkWidget* bar = menu_bar_of(title);
  if (bar == nullptr) return std::nullopt;
  std::vector<std::string> labels;
  for (GtkWidget* top : children_of(bar)) labels.push_back(label_of(top));
  return labels;
}

bool activate_menu_item(const std::string& title, const std::vector<std::string>& path) {
  GtkWidget* item = menu_item_at(title, path);
  if (item != nullptr) gtk_menu_item_activate(GTK_MENU_ITEM(item));
  return item != nullptr;
}

// No value means there is no such entry; an entry that cannot be checked reads as false.
std::optional<bool> menu_item_checked(const std::string& title, const std::vector<std::string>& path) {
  GtkWidget* item = menu_item_at(title, path);
  if (item == nullptr) return std::nullopt;
  return GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
}

// The shortcut is read from the accelerator label inside the item, so an item with another kind of
// child, or with no key set, gives no value.
std::optional<std::pair<guint, GdkModifierType>> menu_item_shortcut(const std::string& title,
                                                                    const std::vector<std::string>& path) {
  GtkWidget* item = menu_item_at(title, path);
  GtkWidget* label = item != nullptr ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
  if (label == nullptr || !GTK_IS_ACCEL_LABEL(label)) return std::nullopt;
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
  if (key == 0) return std::nullopt;
  return std::pair{key, modifiers};
}

std::optional<ScreenPlace> shown_context_menu_place() {
  GtkWidget* menu = shown_context_menu();
  return menu != nullptr ? screen_place_of(menu) : std::nullopt;
}

void dismiss_context_menu() {
  if (GtkWidget* menu = shown_context_menu()) gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
}

bool theme_has_icon(const char* name) {
  // The icon theme needs a display, so GTK is initialised first; calling this again later does no
  // harm.
  if (!gtk_init_check(nullptr, nullptr)) return false;
  GtkIconInfo* info =
      gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), name, 18, GtkIconLookupFlags(0));
  // The lookup returns a reference of our own. After this line the pointer is only compared with
  // null.
  if (info != nullptr) g_object_unref(info);
  return info != nullptr;
}

int run_drag_source(const std::string& uri) {
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 60, 60);
  // The test presses at (20, 20) on the screen, which hits this 60 by 60 window only if it sits in
  // the corner.
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  // An event box has a window of its own to receive the button press that starts the drag.
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  // The handler gets a bare pointer into `uri`, which stays valid because gtk_main runs within
  // this call.
  g_signal_connect(box, "drag-data-get", G_CALLBACK(provide_uri), const_cast<char*>(uri.c_str()));
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

bool click_notice_button(FullApp& app, XWindowId id) {
  GtkWidget* bar = shown_notice_bar(app);
  GtkWidget* button =
      bar != nullptr ? find_under(bar, [](GtkWidget* w) { return GTK_IS_BUTTON(w); }) : nullptr;
  GtkWindow* window = main_gtk_window(app);
  int x = 0;
  int y = 0;
  // The order matters: the translation fills in `x` and `y` before click_button reads them. An 80
  // by 30 button at (300, 10) is clicked at (340, 25).
  return button != nullptr && window != nullptr &&
         gtk_widget_translate_coordinates(button, GTK_WIDGET(window),
                                          gtk_widget_get_allocated_width(button) / 2,
                                          gtk_widget_get_allocated_height(button) / 2, &x, &y) &&
         click_button(id, 1, x, y);
}

}  // namespace lomir::e2e
