/*
 * Turns lists of MenuEntry into GTK 3 widgets, for a window's menu bar and for context menus over
 * its view. One builder serves both and recurses through submenus, giving each choosable item its
 * own action; activating the item runs that action with the window, if it still exists. The menu
 * bar also fills an accelerator group that goes to the window with it. A context menu has a heap
 * record instead, which lives until the main loop has settled after the menu closes; only then is
 * the caller told and the menu destroyed.
 */
#include "platform/gtk3/gtk_menu.hpp"

#include <string>
#include <utility>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/pixbuf.hpp"
#include "platform/gtk3/gtk_window.hpp"
#include "platform/webkitgtk/menu_choice.hpp"
#include "platform/webkitgtk/menu_content.hpp"
#include "util/log.hpp"

namespace lomir::platform::gtk3 {

using webkitgtk::freedesktop_icon;
using webkitgtk::GdkAccelerator;
using webkitgtk::to_gdk_accelerator;

namespace {

constexpr int kIconHeight = 18;

// The entry's own picture wins over its system icon, and a picture that cannot be used gives null
// rather than falling back to that icon. On null, dress adds the label alone.
GtkWidget* icon_image(const MenuEntry& entry) {
  if (entry.icon) {
    if (const auto pixbuf = glib::pixbuf_from(*entry.icon, kIconHeight)) {
      return gtk_image_new_from_pixbuf(pixbuf.get());
    }
    logger()->warn("menu icon of `{}` ignored: its sizes do not match its bytes", entry.text);
    return nullptr;
  }
  if (entry.system_icon) {
    if (const char* name = freedesktop_icon(*entry.system_icon)) {
      GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_MENU);
      // The pixel size overrides GTK_ICON_SIZE_MENU, so the theme's menu size does not matter.
      gtk_image_set_pixel_size(GTK_IMAGE(image), kIconHeight);
      return image;
    }
  }
  return nullptr;
}

// What an entry does when chosen; owned by its native item.
struct ItemAction {
  webkitgtk::MenuChoice choice;
  // Weak, because a menu bar's items sit inside the window: a strong reference could keep the
  // window alive through its own menu.
  std::weak_ptr<webkitgtk::ToolkitWindow> window;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto& item = *static_cast<ItemAction*>(data);
  // The lock keeps the window alive while the choice runs, even if the choice closes it. If the
  // window is already gone, run gets null.
  const auto window = item.window.lock();
  item.choice.run(window.get());
}

struct Builder {
  std::shared_ptr<const MenuServices> services;
  std::weak_ptr<webkitgtk::ToolkitWindow> window;
  GtkAccelGroup* accelerators = nullptr;  // null: shortcuts are only shown

  // A label (and an optional image) inside `item`; the label shows the
  // item's shortcut.
  GtkAccelLabel* dress(GtkWidget* item, const std::string& text, GtkWidget* image) const {
    GtkWidget* label = gtk_accel_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    // The label follows the accelerators of `item`, so one added there as visible is drawn without
    // further work.
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    if (image == nullptr) {
      gtk_container_add(GTK_CONTAINER(item), label);
    } else {
      GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
      gtk_container_add(GTK_CONTAINER(item), box);
    }
    return GTK_ACCEL_LABEL(label);
  }

  // With a group, a shortcut pressed in the window emits the item's "activate" and so runs the
  // same handler as a click. Otherwise the keys are only written into the label, and pressing them
  // does not reach this item.
  void bind(GtkWidget* item, GtkAccelLabel* label, const GdkAccelerator& accel, bool show_only) const {
    if (accelerators != nullptr && !show_only) {
      gtk_widget_add_accelerator(item, "activate", accelerators, accel.key, accel.modifiers,
                                 GTK_ACCEL_VISIBLE);
    } else {
      gtk_accel_label_set_accel(label, accel.key, accel.modifiers);
    }
  }

  GtkWidget* build(const MenuEntry& entry) const {
    using Kind = MenuEntry::Kind;
    if (entry.kind == Kind::predefined && entry.action == PredefinedAction::separator) {
      return gtk_separator_menu_item_new();
    }
    GtkWidget* item = entry.kind == Kind::check ? gtk_check_menu_item_new() : gtk_menu_item_new();
    // An icon on an entry of any other kind is ignored.
    const bool with_icon = entry.kind == Kind::icon || entry.kind == Kind::submenu;
    GtkAccelLabel* label = dress(item, entry.text, with_icon ? icon_image(entry) : nullptr);
    gtk_widget_set_sensitive(item, entry.enabled);

    // A submenu item only opens its children, so it returns before the shortcut and action are set
    // up; an accelerator on such an entry has no effect.
    if (entry.kind == Kind::submenu) {
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), fill(gtk_menu_new(), entry.children));
      return item;
    }
    // Set before the handler is connected, so it reports nothing.
    if (entry.kind == Kind::check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);

    if (const auto accel = entry.accelerator ? to_gdk_accelerator(*entry.accelerator) : std::nullopt) {
      // Ctrl+Q is always bound by the platform itself; the Quit item only shows it.
      bind(item, label, *accel, entry.kind == Kind::predefined && entry.action == PredefinedAction::quit);
    }
    ItemAction* action = glib::GHandOff<ItemAction>::make(webkitgtk::MenuChoice::of(entry, services), window);
    // From here on, changing a check item's mark from code also emits "activate" and would run its
    // choice as if the user had picked it.
    g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate), action,
                          glib::GHandOff<ItemAction>::closure_destroy, GConnectFlags(0));
    return item;
  }

  // Adds the entries to `shell`, with a separator between each two runs.
  GtkWidget* fill(GtkWidget* shell, const std::vector<MenuEntry>& entries) const {
    bool first = true;
    for (const webkitgtk::MenuSection& section : webkitgtk::menu_sections(entries)) {
      // Sections of 2, 1 and 3 entries give six built entries and two added separators, none at
      // either end.
      if (!first) gtk_menu_shell_append(GTK_MENU_SHELL(shell), gtk_separator_menu_item_new());
      first = false;
      for (const MenuEntry* entry : section) gtk_menu_shell_append(GTK_MENU_SHELL(shell), build(*entry));
    }
    // For a GtkMenu this shows the items but not the menu itself, which popup_context_menu relies
    // on when it tests visibility at its end.
    gtk_widget_show_all(shell);
    return shell;
  }
};

// Dismissal waits for the loop to settle (finish_when_settled): GTK takes
// the menu down before it activates the chosen item.
struct Popup {
  std::function<void()> dismissed;
  // A strong reference, so the pointer stays valid for finish_popup even if the view the menu is
  // attached to goes first.
  glib::GObjectRef<GtkWidget> menu;
  bool done = false;
};

gboolean finish_popup(gpointer data) {
  // Takes ownership back, so the record is freed on return and this may run only once for each
  // popup.
  const auto popup = glib::GHandOff<Popup>::take(data);
  if (popup->dismissed) popup->dismissed();
  gtk_widget_destroy(popup->menu.get());
  return G_SOURCE_REMOVE;
}

void on_popup_deactivate(GtkMenuShell*, gpointer data) {
  webkitgtk::finish_when_settled(static_cast<Popup*>(data), finish_popup);
}

}  // namespace

void install_menu_bar(WindowImpl& window, const std::vector<MenuEntry>& menu,
                      std::shared_ptr<const MenuServices> services) {
  const auto accelerators = glib::GObjectRef<GtkAccelGroup>::adopt(gtk_accel_group_new());
  Builder builder{std::move(services), window.weak_from_this(), accelerators.get()};
  GtkWidget* bar = builder.fill(gtk_menu_bar_new(), menu);
  // An accelerator group acts only once it is attached to a window, so it is handed over together
  // with the bar.
  window.set_menu_bar(bar, accelerators.get());
}

void popup_context_menu(WindowImpl& window, const std::vector<MenuEntry>& menu,
                        std::optional<LogicalPosition> position, std::shared_ptr<const MenuServices> services,
                        std::function<void()> dismissed) {
  GtkWidget* view = window.content_view();
  GdkWindow* target = view != nullptr ? gtk_widget_get_window(gtk_widget_get_toplevel(view)) : nullptr;
  // Without a seat (a compositor without input devices) nothing could use
  // the menu, and GTK cannot grab one for it.
  GdkSeat* seat = target != nullptr ? gdk_display_get_default_seat(gdk_window_get_display(target)) : nullptr;
  // Here `dismissed` runs before the function returns; once a menu has been built, it runs later
  // from the main loop.
  if (seat == nullptr || menu.empty()) {
    if (dismissed) dismissed();
    return;
  }
  Builder builder{std::move(services), window.weak_from_this(), nullptr};
  GtkWidget* shell = builder.fill(gtk_menu_new(), menu);
  gtk_menu_attach_to_widget(GTK_MENU(shell), view, nullptr);

  // Relative to the toplevel, not the view: if the view starts 30 pixels down, a y of 50 in it
  // becomes 80 here. With neither a position nor a pointer, the menu opens at the toplevel's
  // origin.
  GdkRectangle rect{0, 0, 1, 1};
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  if (position) {
    gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view),
                                     webkitgtk::view_coordinate(position->x),
                                     webkitgtk::view_coordinate(position->y), &rect.x, &rect.y);
  } else if (pointer != nullptr) {
    gdk_window_get_device_position(target, pointer, &rect.x, &rect.y, nullptr);
  }
  // The signal connection does not free this record; only finish_popup does, so each path from
  // here on must reach on_popup_deactivate.
  Popup* popup = glib::GHandOff<Popup>::make(std::move(dismissed), glib::GObjectRef<GtkWidget>::ref(shell));
  g_signal_connect(shell, "deactivate", G_CALLBACK(on_popup_deactivate), popup);
  // Asked for by the page rather than by an input event: the menu still
  // needs one to take the pointer and keyboard from.
  GdkEvent* trigger = gtk_get_current_event();
  if (trigger == nullptr && pointer != nullptr) {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it `target` would lose one that belongs to someone else.
    trigger->button.window = GDK_WINDOW(g_object_ref(target));
    trigger->button.send_event = TRUE;
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.x = rect.x;
    trigger->button.y = rect.y;
    trigger->button.button = GDK_BUTTON_SECONDARY;
    gdk_event_set_device(trigger, pointer);
  }
  gtk_menu_popup_at_rect(GTK_MENU(shell), target, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                         trigger);
  if (trigger != nullptr) gdk_event_free(trigger);
  // If GTK could not grab the input, the menu stays hidden and sends no "deactivate". Calling the
  // handler directly still frees the record, destroys the menu and tells the caller.
  if (!gtk_widget_get_visible(shell)) on_popup_deactivate(GTK_MENU_SHELL(shell), popup);
}

}  // namespace lomir::platform::gtk3
