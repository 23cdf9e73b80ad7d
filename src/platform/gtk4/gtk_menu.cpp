#include "platform/gtk4/gtk_menu.hpp"

#include <string>
#include <utility>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/pixbuf.hpp"
#include "platform/gtk4/gtk_window.hpp"
#include "platform/webkitgtk/menu_choice.hpp"
#include "util/log.hpp"

namespace lomir::platform::gtk4 {

namespace {

constexpr int kIconHeight = 18;
// The prefix of the menu's actions, in the group on the bar or popover.
constexpr char kActionGroup[] = "menu";

// GTK 4 menus read an underscore as a mnemonic mark; the page's text is
// shown as it is, as on GTK 3.
std::string literal_label(const std::string& text) {
  std::string label;
  label.reserve(text.size());
  for (const char c : text) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

glib::GObjectRef<GIcon> icon_of(const MenuEntry& entry) {
  if (entry.icon) {
    if (const auto pixbuf = glib::pixbuf_from(*entry.icon, kIconHeight)) {
      return glib::GObjectRef<GIcon>::adopt(G_ICON(gdk_texture_new_for_pixbuf(pixbuf.get())));
    }
    logger()->warn("menu icon of `{}` ignored: its sizes do not match its bytes", entry.text);
    return {};
  }
  if (entry.system_icon) {
    if (const char* name = webkitgtk::freedesktop_icon(*entry.system_icon)) {
      return glib::GObjectRef<GIcon>::adopt(g_themed_icon_new(name));
    }
  }
  return {};
}

// What an entry does when chosen; owned by its action. The action lives in
// a group on the window's bar or on a popover over its view, and the
// shortcut that fires it on the window: none of them outlives the window,
// which keeps its WindowImpl alive.
struct ItemAction {
  webkitgtk::MenuChoice choice;
  WindowImpl* window = nullptr;
};

void on_action_activate(GSimpleAction* action, GVariant*, gpointer data) {
  const auto& item = *static_cast<ItemAction*>(data);
  // A check entry shows its new state at once, as GTK 3's check items do;
  // the portable side then hands over the tree with it.
  if (item.choice.kind == MenuEntry::Kind::check) {
    const glib::GOwned<GVariant, &g_variant_unref> state(g_action_get_state(G_ACTION(action)));
    g_simple_action_set_state(action, g_variant_new_boolean(!g_variant_get_boolean(state.get())));
  }
  item.choice.run(item.window);
}

// An icon entry's own row closes the menus it is in, then fires its action.
void on_icon_row_clicked(GtkButton* row, gpointer action) {
  for (GtkWidget* at = GTK_WIDGET(row); at != nullptr; at = gtk_widget_get_parent(at)) {
    if (GTK_IS_POPOVER(at)) gtk_popover_popdown(GTK_POPOVER(at));
  }
  g_action_activate(G_ACTION(action), nullptr);
}

// GTK 4 menus show an item's icon only when it has no text, so an icon
// entry is a row of its own: icon, text and the shortcut's label, like
// the menu's other items.
GtkWidget* icon_row(const std::string& text, GIcon* icon, GSimpleAction* action, const char* keys_label) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* image = gtk_image_new_from_gicon(icon);
  gtk_image_set_pixel_size(GTK_IMAGE(image), kIconHeight);
  gtk_box_append(GTK_BOX(box), image);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_widget_set_hexpand(label, TRUE);
  gtk_box_append(GTK_BOX(box), label);
  if (keys_label != nullptr) {
    GtkWidget* keys = gtk_label_new(keys_label);
    gtk_widget_add_css_class(keys, "dim-label");
    gtk_widget_set_margin_start(keys, 24);
    gtk_box_append(GTK_BOX(box), keys);
  }
  GtkWidget* row = gtk_button_new();
  gtk_widget_add_css_class(row, "flat");
  gtk_button_set_child(GTK_BUTTON(row), box);
  gtk_widget_set_sensitive(row, g_action_get_enabled(G_ACTION(action)));
  g_signal_connect_data(
      row, "clicked", G_CALLBACK(on_icon_row_clicked), g_object_ref(action),
      [](gpointer data, GClosure*) { g_object_unref(data); }, GConnectFlags(0));
  return row;
}

// A disabled submenu as GTK 3 shows it: its text and arrow, greyed.
GtkWidget* closed_submenu_row(const std::string& text) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_widget_set_hexpand(label, TRUE);
  gtk_box_append(GTK_BOX(box), label);
  gtk_box_append(GTK_BOX(box), gtk_image_new_from_icon_name("pan-end-symbolic"));
  GtkWidget* row = gtk_button_new();
  gtk_widget_add_css_class(row, "flat");
  gtk_button_set_child(GTK_BUTTON(row), box);
  gtk_widget_set_sensitive(row, FALSE);
  return row;
}

// A shortcut fires its entry's action, unless the entry is disabled: then
// the key goes on as if unbound.
gboolean on_shortcut(GtkWidget*, GVariant*, gpointer action) {
  if (!g_action_get_enabled(G_ACTION(action))) return FALSE;
  g_action_activate(G_ACTION(action), nullptr);
  return TRUE;
}

struct Builder {
  std::shared_ptr<const MenuServices> services;
  WindowImpl* window = nullptr;
  GSimpleActionGroup* actions = nullptr;
  GtkShortcutController* shortcuts = nullptr;  // null: shortcuts are only shown
  int next_action = 0;
  // Rows of our own, by the id their menu item names.
  std::vector<std::pair<std::string, GtkWidget*>> rows;

  void add_row(GMenuItem* item, GtkWidget* row) {
    std::string id = "row" + std::to_string(rows.size());
    g_menu_item_set_attribute(item, "custom", "s", id.c_str());
    rows.emplace_back(std::move(id), row);
  }

  // A new action in the group; its detailed name for a menu item.
  std::string add_action(GSimpleAction* action) {
    g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
    g_object_unref(action);
    return std::string(kActionGroup) + "." + g_action_get_name(G_ACTION(action));
  }

  std::string action_name() { return "entry" + std::to_string(next_action++); }

  void bind(GMenuItem* item, GSimpleAction* action, const webkitgtk::GdkAccelerator& accel, bool show_only) {
    const glib::GText accel_name(gtk_accelerator_name(accel.key, accel.modifiers));
    g_menu_item_set_attribute(item, "accel", "s", accel_name.get());
    if (shortcuts == nullptr || show_only) return;
    GtkShortcutAction* fire = gtk_callback_action_new(on_shortcut, g_object_ref(action),
                                                      [](gpointer data) { g_object_unref(data); });
    gtk_shortcut_controller_add_shortcut(
        shortcuts, gtk_shortcut_new(gtk_keyval_trigger_new(accel.key, accel.modifiers), fire));
  }

  // `on_bar`: an entry of the bar itself, which has no place for a row.
  GMenuItem* build(const MenuEntry& entry, bool on_bar = false) {
    using Kind = MenuEntry::Kind;
    GMenuItem* item = g_menu_item_new(literal_label(entry.text).c_str(), nullptr);
    if (entry.kind == Kind::submenu) {
      // Built even when it cannot open: its entries' shortcuts still work.
      const auto children = glib::GObjectRef<GMenu>::adopt(fill(entry.children));
      if (entry.enabled || on_bar) {
        g_menu_item_set_submenu(item, G_MENU_MODEL(children.get()));
      } else {
        // GTK 4 opens every submenu it lists: one that is disabled is a
        // greyed row in its place.
        add_row(item, closed_submenu_row(entry.text));
      }
      return item;
    }
    GSimpleAction* action = entry.kind == Kind::check
                                ? g_simple_action_new_stateful(action_name().c_str(), nullptr,
                                                               g_variant_new_boolean(entry.checked))
                                : g_simple_action_new(action_name().c_str(), nullptr);
    g_simple_action_set_enabled(action, entry.enabled);
    ItemAction* data = glib::GHandOff<ItemAction>::make(webkitgtk::MenuChoice::of(entry, services), window);
    g_signal_connect_data(action, "activate", G_CALLBACK(on_action_activate), data,
                          glib::GHandOff<ItemAction>::closure_destroy, GConnectFlags(0));
    glib::GText keys_label;
    if (const auto accel =
            entry.accelerator ? webkitgtk::to_gdk_accelerator(*entry.accelerator) : std::nullopt) {
      // Ctrl+Q is always bound by the platform itself; the Quit item only shows it.
      bind(item, action, *accel, entry.kind == Kind::predefined && entry.action == PredefinedAction::quit);
      keys_label.reset(gtk_accelerator_get_label(accel->key, accel->modifiers));
    }
    // On the bar the entry is a button of its own (bar_button).
    const auto icon = entry.kind == Kind::icon && !on_bar ? icon_of(entry) : glib::GObjectRef<GIcon>{};
    if (icon) add_row(item, icon_row(entry.text, icon.get(), action, keys_label.get()));
    g_menu_item_set_detailed_action(item, add_action(action).c_str());
    return item;
  }

  void append(GMenu* menu, const MenuEntry& entry, bool on_bar = false) {
    GMenuItem* item = build(entry, on_bar);
    g_menu_append_item(menu, item);
    g_object_unref(item);
  }

  // The entries as a menu, with a separator (a section's edge) between
  // each two runs.
  GMenu* fill(const std::vector<MenuEntry>& entries) {
    GMenu* menu = g_menu_new();
    for (const webkitgtk::MenuSection& run : webkitgtk::menu_sections(entries)) {
      GMenu* section = g_menu_new();
      for (const MenuEntry* entry : run) append(section, *entry);
      g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
    }
    return menu;
  }

  // The bar: a GtkPopoverMenuBar for each run of menus side by side (it
  // shows submenus only) and a button for each other entry, as GTK 3's bar
  // shows them, with a separator between each two runs.
  GtkWidget* fill_bar(const std::vector<MenuEntry>& entries);
};

// Puts the builder's own rows into the menus GTK built under `root`: each
// (sub)menu is a popover menu of its own, which takes the rows its items
// name. A row left over belongs to a disabled submenu, which never shows.
void place_rows(Builder& builder, GtkWidget* root) {
  std::vector<GtkWidget*> pending{root};
  while (!pending.empty() && !builder.rows.empty()) {
    GtkWidget* widget = pending.back();
    pending.pop_back();
    if (GTK_IS_POPOVER_MENU(widget)) {
      std::erase_if(builder.rows, [widget](const auto& row) {
        return gtk_popover_menu_add_child(GTK_POPOVER_MENU(widget), row.second, row.first.c_str());
      });
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
      pending.push_back(child);
    }
  }
  for (const auto& row : builder.rows) g_object_unref(g_object_ref_sink(row.second));
  builder.rows.clear();
}

// A bar entry that is not a menu: a flat button that fires its action, a
// toggle for a check entry, with the entry's icon before its text.
GtkWidget* bar_button(const MenuEntry& entry, const char* action_name) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  if (const auto icon = entry.kind == MenuEntry::Kind::icon ? icon_of(entry) : glib::GObjectRef<GIcon>{}) {
    GtkWidget* image = gtk_image_new_from_gicon(icon.get());
    gtk_image_set_pixel_size(GTK_IMAGE(image), kIconHeight);
    gtk_box_append(GTK_BOX(box), image);
  }
  gtk_box_append(GTK_BOX(box), gtk_label_new(entry.text.c_str()));
  GtkWidget* button = entry.kind == MenuEntry::Kind::check ? gtk_toggle_button_new() : gtk_button_new();
  gtk_widget_add_css_class(button, "flat");
  gtk_button_set_child(GTK_BUTTON(button), box);
  gtk_actionable_set_action_name(GTK_ACTIONABLE(button), action_name);
  return button;
}

GtkWidget* Builder::fill_bar(const std::vector<MenuEntry>& entries) {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(bar, kMenuBarClass);
  glib::GObjectRef<GMenu> menus;
  std::vector<bool> enabled;
  // The run of menus so far becomes one GtkPopoverMenuBar; a disabled
  // menu's item is greyed and does not open.
  const auto end_menus = [&] {
    if (!menus) return;
    GtkWidget* menu_bar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(menus.get()));
    place_rows(*this, menu_bar);
    std::size_t index = 0;
    for (GtkWidget* item = gtk_widget_get_first_child(menu_bar); item != nullptr && index < enabled.size();
         item = gtk_widget_get_next_sibling(item)) {
      gtk_widget_set_sensitive(item, enabled[index++]);
    }
    gtk_box_append(GTK_BOX(bar), menu_bar);
    menus = {};
    enabled.clear();
  };
  bool first = true;
  for (const webkitgtk::MenuSection& run : webkitgtk::menu_sections(entries)) {
    if (!first) {
      end_menus();
      gtk_box_append(GTK_BOX(bar), gtk_separator_new(GTK_ORIENTATION_VERTICAL));
    }
    first = false;
    for (const MenuEntry* entry : run) {
      if (entry->kind == MenuEntry::Kind::submenu) {
        if (!menus) menus = glib::GObjectRef<GMenu>::adopt(g_menu_new());
        append(menus.get(), *entry, true);
        enabled.push_back(entry->enabled);
        continue;
      }
      end_menus();
      GMenuItem* item = build(*entry, true);
      gchar* action_name = nullptr;
      g_menu_item_get_attribute(item, G_MENU_ATTRIBUTE_ACTION, "s", &action_name);
      const glib::GText owned_name(action_name);
      gtk_box_append(GTK_BOX(bar), bar_button(*entry, action_name));
      g_object_unref(item);
    }
  }
  end_menus();
  return bar;
}

// Dismissal waits for the loop to settle (finish_when_settled).
struct Popup {
  std::function<void()> dismissed;
  glib::GObjectRef<GtkWidget> popover;
  glib::GObjectRef<GtkWidget> view;
  glib::GObjectRef<GtkWidget> root;  // the window, whose focus moves into the menu
  gulong focus_handler = 0;
  gulong closed_handler = 0;
  gulong view_destroy_handler = 0;
  bool done = false;
};

// A widget that went drops its handlers itself.
void disconnect(gpointer instance, gulong& handler) {
  if (instance != nullptr && handler != 0 && g_signal_handler_is_connected(instance, handler)) {
    g_signal_handler_disconnect(instance, handler);
  }
  handler = 0;
}

gboolean finish_popup(gpointer data) {
  const auto popup = glib::GHandOff<Popup>::take(data);
  disconnect(popup->popover.get(), popup->closed_handler);
  disconnect(popup->root.get(), popup->focus_handler);
  disconnect(popup->view.get(), popup->view_destroy_handler);
  if (gtk_widget_get_parent(popup->popover.get()) != nullptr) gtk_widget_unparent(popup->popover.get());
  if (popup->dismissed) popup->dismissed();
  return G_SOURCE_REMOVE;
}

void on_popup_closed(GtkPopover*, gpointer data) {
  webkitgtk::finish_when_settled(static_cast<Popup*>(data), finish_popup);
}

// A popover must leave its parent before the parent goes.
void on_view_destroy(GtkWidget*, gpointer data) {
  auto* popup = static_cast<Popup*>(data);
  disconnect(popup->view.get(), popup->view_destroy_handler);
  if (gtk_widget_get_parent(popup->popover.get()) != nullptr) gtk_widget_unparent(popup->popover.get());
  on_popup_closed(nullptr, popup);
}

// Takes the chosen look off whatever GTK chose under `widget`.
void unselect_all(GtkWidget* widget) {
  gtk_widget_unset_state_flags(widget, GTK_STATE_FLAG_SELECTED);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    unselect_all(child);
  }
}

// The keyboard stays with the open menu, as GTK 3's menu grabs it: the web
// view takes the focus back once the engine has handled the click that
// asked for the menu, often after the menu opened. And GTK shows the item
// it chose first as chosen only when it first chooses it: after
// unselect_all, an item the keys move to shows as chosen here.
void on_focus_moved(GObject* root, GParamSpec*, gpointer data) {
  auto* popup = static_cast<Popup*>(data);
  if (popup->done) return;
  GtkWidget* menu = popup->popover.get();
  GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(root));
  if (focus == nullptr || (focus != menu && !gtk_widget_is_ancestor(focus, menu))) {
    gtk_widget_grab_focus(menu);
  } else if (focus != menu) {
    gtk_widget_set_state_flags(focus, GTK_STATE_FLAG_SELECTED, FALSE);
  }
}

// Where the pointer is over `view`, in the view's coordinates; the origin
// when GDK cannot tell.
graphene_point_t pointer_over(GtkWidget* view, GdkSurface* surface, GdkDevice* pointer) {
  graphene_point_t at = GRAPHENE_POINT_INIT(0, 0);
  double x = 0;
  double y = 0;
  if (pointer == nullptr || !gdk_surface_get_device_position(surface, pointer, &x, &y, nullptr)) return at;
  GtkNative* native = gtk_widget_get_native(view);
  double offset_x = 0;
  double offset_y = 0;
  gtk_native_get_surface_transform(native, &offset_x, &offset_y);
  double view_x = 0;
  double view_y = 0;
  if (gtk_widget_translate_coordinates(GTK_WIDGET(native), view, x - offset_x, y - offset_y, &view_x,
                                       &view_y)) {
    at = GRAPHENE_POINT_INIT(static_cast<float>(view_x), static_cast<float>(view_y));
  }
  return at;
}

}  // namespace

void unshadow_menus_without_compositor(GdkDisplay* display) {
  static GtkCssProvider* const unshadowed = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, "popover > contents { box-shadow: none; }", -1);
    return provider;
  }();
  const auto follow = +[](GdkDisplay* shown, GParamSpec*, gpointer) {
    if (gdk_display_is_composited(shown)) {
      gtk_style_context_remove_provider_for_display(shown, GTK_STYLE_PROVIDER(unshadowed));
    } else {
      gtk_style_context_add_provider_for_display(shown, GTK_STYLE_PROVIDER(unshadowed),
                                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
  };
  follow(display, nullptr, nullptr);
  g_signal_connect(display, "notify::composited", G_CALLBACK(follow), nullptr);
}

void install_menu_bar(WindowImpl& window, const std::vector<MenuEntry>& menu,
                      std::shared_ptr<const MenuServices> services) {
  const auto actions = glib::GObjectRef<GSimpleActionGroup>::adopt(g_simple_action_group_new());
  GtkEventController* shortcuts = gtk_shortcut_controller_new();
  Builder builder{std::move(services), &window, actions.get(), GTK_SHORTCUT_CONTROLLER(shortcuts), 0, {}};
  GtkWidget* bar = builder.fill_bar(menu);
  gtk_widget_insert_action_group(bar, kActionGroup, G_ACTION_GROUP(actions.get()));
  window.set_menu_bar(bar, shortcuts);
}

void popup_context_menu(WindowImpl& window, const std::vector<MenuEntry>& menu,
                        std::optional<LogicalPosition> position, std::shared_ptr<const MenuServices> services,
                        std::function<void()> dismissed) {
  GtkWidget* view = window.content_view();
  GtkNative* native = view != nullptr ? gtk_widget_get_native(view) : nullptr;
  GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
  // Without a seat (a compositor without input devices) nothing could use
  // the menu, and GTK cannot grab one for it.
  GdkSeat* seat =
      surface != nullptr ? gdk_display_get_default_seat(gdk_surface_get_display(surface)) : nullptr;
  if (seat == nullptr || menu.empty()) {
    if (dismissed) dismissed();
    return;
  }
  const auto actions = glib::GObjectRef<GSimpleActionGroup>::adopt(g_simple_action_group_new());
  Builder builder{std::move(services), &window, actions.get(), nullptr, 0, {}};
  const auto model = glib::GObjectRef<GMenu>::adopt(builder.fill(menu));
  GtkWidget* popover =
      gtk_popover_menu_new_from_model_full(G_MENU_MODEL(model.get()), GTK_POPOVER_MENU_NESTED);
  place_rows(builder, popover);
  gtk_widget_insert_action_group(popover, kActionGroup, G_ACTION_GROUP(actions.get()));
  gtk_widget_set_parent(popover, view);

  const graphene_point_t at =
      position ? GRAPHENE_POINT_INIT(static_cast<float>(webkitgtk::view_coordinate(position->x)),
                                     static_cast<float>(webkitgtk::view_coordinate(position->y)))
               : pointer_over(view, surface, gdk_seat_get_pointer(seat));
  // The menu's top-left corner at the point, as a context menu opens.
  const GdkRectangle rect{static_cast<int>(at.x), static_cast<int>(at.y), 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &rect);
  gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
  gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
  gtk_widget_set_halign(popover, GTK_ALIGN_START);
  // Below the point's one-pixel rectangle is one pixel too low.
  gtk_popover_set_offset(GTK_POPOVER(popover), 0, -1);

  Popup* popup = glib::GHandOff<Popup>::make(std::move(dismissed), glib::GObjectRef<GtkWidget>::ref(popover),
                                             glib::GObjectRef<GtkWidget>::ref(view));
  popup->closed_handler = g_signal_connect(popover, "closed", G_CALLBACK(on_popup_closed), popup);
  popup->view_destroy_handler = g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroy), popup);
  gtk_popover_popup(GTK_POPOVER(popover));
  // The menu opens with no item chosen: the first Down key chooses the
  // first item, as in GTK 3's menus.
  gtk_widget_set_focusable(popover, TRUE);
  gtk_widget_grab_focus(popover);
  unselect_all(popover);
  popup->root = glib::GObjectRef<GtkWidget>::ref(GTK_WIDGET(gtk_widget_get_root(view)));
  popup->focus_handler =
      g_signal_connect(popup->root.get(), "notify::focus-widget", G_CALLBACK(on_focus_moved), popup);
  if (!gtk_widget_get_visible(popover)) on_popup_closed(GTK_POPOVER(popover), popup);
}

}  // namespace lomir::platform::gtk4
