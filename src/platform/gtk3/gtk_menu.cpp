#include "platform/gtk3/gtk_menu.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <webkit2/webkit2.h>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/pixbuf.hpp"
#include "platform/gtk3/gtk_window.hpp"
#include "util/log.hpp"

namespace lomir::platform::gtk3 {

namespace {

// A page-given coordinate as a widget one: whatever the page sent, within
// what a window system can address (X11 coordinates are 16-bit).
int view_coordinate(double value) {
  constexpr double limit = 32767;
  return std::isfinite(value) ? static_cast<int>(std::clamp(value, -limit, limit)) : 0;
}

constexpr int kIconHeight = 18;

// A key in the canonical spelling of accelerator texts ("A", "5", "Num5",
// "F13", "Comma", "PageUp" ...); 0 for a key without a GDK counterpart.
guint key_of(std::string_view name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
    return GDK_KEY_a + static_cast<guint>(name[0] - 'A');
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return GDK_KEY_0 + static_cast<guint>(name[0] - '0');
  // Keypad keys stand for the characters they type, so Ctrl+Num5 fires on
  // either 5 key.
  if (name.size() == 4 && name.starts_with("Num") && name[3] >= '0' && name[3] <= '9')
    return GDK_KEY_0 + static_cast<guint>(name[3] - '0');
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] != '0') {
    const std::string digits(name.substr(1));
    const int n = std::atoi(digits.c_str());
    if (n >= 1 && n <= 24 && std::to_string(n) == digits) return GDK_KEY_F1 + static_cast<guint>(n - 1);
  }
  static constexpr std::array<std::pair<std::string_view, guint>, 38> kNamed{{
      {"Backquote", GDK_KEY_grave},
      {"Backslash", GDK_KEY_backslash},
      {"BracketLeft", GDK_KEY_bracketleft},
      {"BracketRight", GDK_KEY_bracketright},
      {"Comma", GDK_KEY_comma},
      {"Equal", GDK_KEY_equal},
      {"Minus", GDK_KEY_minus},
      {"Period", GDK_KEY_period},
      {"Quote", GDK_KEY_apostrophe},
      {"Semicolon", GDK_KEY_semicolon},
      {"Slash", GDK_KEY_slash},
      {"Backspace", GDK_KEY_BackSpace},
      {"CapsLock", GDK_KEY_Caps_Lock},
      {"Enter", GDK_KEY_Return},
      {"Space", GDK_KEY_space},
      {"Tab", GDK_KEY_Tab},
      {"Delete", GDK_KEY_Delete},
      {"End", GDK_KEY_End},
      {"Home", GDK_KEY_Home},
      {"Insert", GDK_KEY_Insert},
      {"PageDown", GDK_KEY_Page_Down},
      {"PageUp", GDK_KEY_Page_Up},
      {"PrintScreen", GDK_KEY_Print},
      {"ScrollLock", GDK_KEY_Scroll_Lock},
      {"Escape", GDK_KEY_Escape},
      {"Up", GDK_KEY_Up},
      {"Down", GDK_KEY_Down},
      {"Left", GDK_KEY_Left},
      {"Right", GDK_KEY_Right},
      {"NumAdd", GDK_KEY_plus},
      {"NumDecimal", GDK_KEY_period},
      {"NumDivide", GDK_KEY_slash},
      {"NumEnter", GDK_KEY_Return},
      {"NumEqual", GDK_KEY_equal},
      {"NumMultiply", GDK_KEY_asterisk},
      {"NumSubtract", GDK_KEY_minus},
      {"NumLock", GDK_KEY_Num_Lock},
      {"AudioVolumeUp", GDK_KEY_AudioRaiseVolume},
  }};
  for (const auto& [canonical, key] : kNamed) {
    if (canonical == name) return key;
  }
  if (name == "AudioVolumeDown") return GDK_KEY_AudioLowerVolume;
  if (name == "AudioVolumeMute") return GDK_KEY_AudioMute;
  return 0;
}

// Hiding applications and the services menu have no counterpart here.
bool shown_here(const MenuEntry& entry) {
  if (entry.kind != MenuEntry::Kind::predefined) return true;
  switch (entry.action) {
    case PredefinedAction::hide:
    case PredefinedAction::hide_others:
    case PredefinedAction::services:
      return false;
    default:
      return true;
  }
}

// The icon a desktop theme has for each of the seam's system_icon_names,
// under the freedesktop naming (a name only the symbolic set of the default
// theme has carries "-symbolic").
constexpr std::pair<std::string_view, const char*> freedesktop_icons[] = {
    {"Add", "list-add"},
    {"Remove", "list-remove"},
    {"Caution", "dialog-warning"},
    {"Info", "dialog-information"},
    {"InvalidDataFreestanding", "dialog-error"},
    {"Folder", "folder"},
    {"FolderSmart", "folder-saved-search"},
    {"Computer", "computer"},
    {"Network", "network-workgroup"},
    {"Home", "go-home"},
    {"GoLeft", "go-previous"},
    {"GoRight", "go-next"},
    {"FollowLinkFreestanding", "go-jump"},
    {"Refresh", "view-refresh"},
    {"RefreshFreestanding", "view-refresh"},
    {"StopProgress", "process-stop"},
    {"StopProgressFreestanding", "process-stop"},
    {"TrashEmpty", "user-trash"},
    {"TrashFull", "user-trash-full"},
    {"User", "avatar-default"},
    {"UserGuest", "avatar-default"},
    {"UserAccounts", "system-users"},
    {"UserGroup", "system-users"},
    {"Everyone", "system-users"},
    {"LockLocked", "changes-prevent"},
    {"LockUnlocked", "changes-allow"},
    {"EnterFullScreen", "view-fullscreen"},
    {"ExitFullScreen", "view-restore"},
    {"Bookmarks", "user-bookmarks"},
    {"PreferencesGeneral", "preferences-system"},
    {"Advanced", "preferences-other"},
    {"ListView", "view-list-symbolic"},
    {"IconView", "view-grid-symbolic"},
    {"Bluetooth", "bluetooth-symbolic"},
    {"FontPanel", "preferences-desktop-font"},
    {"StatusAvailable", "user-available"},
    {"StatusPartiallyAvailable", "user-away"},
    {"StatusUnavailable", "user-busy"},
    {"StatusNone", "user-offline"},
    {"MenuOnState", "object-select-symbolic"},
    {"MenuMixedState", "checkbox-mixed-symbolic"},
    {"ColorPanel", "preferences-color-symbolic"},
    {"ColumnView", "view-dual-symbolic"},
    {"FlowView", "view-paged-symbolic"},
    {"FolderBurnable", "media-optical"},
    {"IChatTheater", "camera-web"},
    {"LeftFacingTriangle", "pan-start-symbolic"},
    {"RightFacingTriangle", "pan-end-symbolic"},
    {"MobileMe", "folder-remote"},
    {"MultipleDocuments", "emblem-documents-symbolic"},
    {"Path", "mark-location-symbolic"},
    {"QuickLook", "view-reveal-symbolic"},
    {"RevealFreestanding", "edit-find"},
    {"Share", "send-to-symbolic"},
    {"Slideshow", "x-office-presentation"},
    {"SmartBadge", "emblem-system-symbolic"},
};

}  // namespace

const char* freedesktop_icon(std::string_view name) {
  auto it = std::ranges::find(freedesktop_icons, name, &std::pair<std::string_view, const char*>::first);
  return it == std::end(freedesktop_icons) ? nullptr : it->second;
}

namespace {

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
      gtk_image_set_pixel_size(GTK_IMAGE(image), kIconHeight);
      return image;
    }
  }
  return nullptr;
}

// What an entry does when chosen; owned by its native item.
struct ItemAction {
  std::shared_ptr<const MenuServices> services;
  std::weak_ptr<WindowImpl> window;
  MenuEntry::Kind kind = MenuEntry::Kind::item;
  std::uint64_t token = 0;
  PredefinedAction action = PredefinedAction::separator;
  std::optional<AboutInfo> about;
};

// A record's fields, with the application's own name, version and icon
// where it leaves them out.
AboutInfo about_to_show(const std::optional<AboutInfo>& record, const AboutInfo& defaults) {
  AboutInfo info = record.value_or(AboutInfo{});
  if (!info.name) info.name = defaults.name;
  if (!info.version && !info.short_version) info.version = defaults.version;
  if (!info.icon) info.icon = defaults.icon;
  return info;
}

void show_about(GtkWindow* parent, const AboutInfo& info) {
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  const char* program = info.name ? info.name->c_str() : g_get_application_name();
  if (info.version || info.short_version) {
    gtk_about_dialog_set_version(dialog, (info.version ? *info.version : *info.short_version).c_str());
  }
  if (info.copyright) gtk_about_dialog_set_copyright(dialog, info.copyright->c_str());
  if (const auto& comments = info.comments ? info.comments : info.credits) {
    gtk_about_dialog_set_comments(dialog, comments->c_str());
  }
  if (info.website) {
    gtk_about_dialog_set_website(dialog, info.website->c_str());
    if (info.website_label) gtk_about_dialog_set_website_label(dialog, info.website_label->c_str());
  }
  if (!info.authors.empty()) {
    std::vector<const gchar*> authors;
    for (const std::string& author : info.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(dialog, authors.data());
  }
  if (info.license) {
    gtk_about_dialog_set_license(dialog, info.license->c_str());
    gtk_about_dialog_set_wrap_license(dialog, TRUE);
  }
  if (info.icon) {
    if (const auto logo = glib::pixbuf_from(*info.icon, 0)) gtk_about_dialog_set_logo(dialog, logo.get());
  }
  if (program != nullptr) gtk_about_dialog_set_program_name(dialog, program);
  if (parent != nullptr) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(GTK_WIDGET(dialog));
}

void run_editing_command(WindowImpl* window, const char* command) {
  GtkWidget* view = window != nullptr ? window->content_view() : nullptr;
  if (view != nullptr && WEBKIT_IS_WEB_VIEW(view)) {
    webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), command);
  }
}

void run_predefined(const ItemAction& item) {
  const auto window = item.window.lock();
  GtkWindow* native = window ? window->native_window() : nullptr;
  switch (item.action) {
    case PredefinedAction::copy:
      run_editing_command(window.get(), WEBKIT_EDITING_COMMAND_COPY);
      break;
    case PredefinedAction::cut:
      run_editing_command(window.get(), WEBKIT_EDITING_COMMAND_CUT);
      break;
    case PredefinedAction::paste:
      run_editing_command(window.get(), WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case PredefinedAction::select_all:
      run_editing_command(window.get(), WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case PredefinedAction::undo:
      run_editing_command(window.get(), WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case PredefinedAction::redo:
      run_editing_command(window.get(), WEBKIT_EDITING_COMMAND_REDO);
      break;
    case PredefinedAction::minimize:
      if (native != nullptr) gtk_window_iconify(native);
      break;
    case PredefinedAction::maximize:
      if (window) window->set_maximized(!window->is_maximized());
      break;
    case PredefinedAction::fullscreen:
      if (native != nullptr) {
        if (window->is_fullscreen()) {
          gtk_window_unfullscreen(native);
        } else {
          gtk_window_fullscreen(native);
        }
      }
      break;
    case PredefinedAction::close_window:
      if (window) window->request_close();
      break;
    case PredefinedAction::quit:
      if (item.services && item.services->quit) item.services->quit();
      break;
    case PredefinedAction::about:
      show_about(native,
                 about_to_show(item.about, item.services ? item.services->about_defaults : AboutInfo{}));
      break;
    case PredefinedAction::show_all:
    case PredefinedAction::bring_all_to_front:
      if (native != nullptr) gtk_window_present(native);
      break;
    default:
      break;  // separators, and actions without a counterpart here
  }
}

void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto& item = *static_cast<ItemAction*>(data);
  if (item.kind == MenuEntry::Kind::predefined) {
    run_predefined(item);
  } else if (item.services && item.services->on_activate) {
    item.services->on_activate(item.token);
  }
}

struct Builder {
  std::shared_ptr<const MenuServices> services;
  std::weak_ptr<WindowImpl> window;
  GtkAccelGroup* accelerators = nullptr;  // null: shortcuts are only shown

  // A label (and an optional image) inside `item`; the label shows the
  // item's shortcut.
  GtkAccelLabel* dress(GtkWidget* item, const std::string& text, GtkWidget* image) const {
    GtkWidget* label = gtk_accel_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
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
    const bool with_icon = entry.kind == Kind::icon || entry.kind == Kind::submenu;
    GtkAccelLabel* label = dress(item, entry.text, with_icon ? icon_image(entry) : nullptr);
    gtk_widget_set_sensitive(item, entry.enabled);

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
    ItemAction* action =
        glib::GHandOff<ItemAction>::make(services, window, entry.kind, entry.token, entry.action,
                                         entry.kind == Kind::predefined ? entry.about : std::nullopt);
    g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate), action,
                          glib::GHandOff<ItemAction>::closure_destroy, GConnectFlags(0));
    return item;
  }

  // Adds the entries to `shell`, leaving out separators that would stand
  // first, last or next to another.
  GtkWidget* fill(GtkWidget* shell, const std::vector<MenuEntry>& entries) const {
    bool after_separator = true;
    bool separator_due = false;
    for (const MenuEntry& entry : entries) {
      if (!shown_here(entry)) continue;
      if (entry.kind == MenuEntry::Kind::predefined && entry.action == PredefinedAction::separator) {
        separator_due = !after_separator;
        continue;
      }
      if (separator_due) gtk_menu_shell_append(GTK_MENU_SHELL(shell), gtk_separator_menu_item_new());
      separator_due = false;
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), build(entry));
      after_separator = false;
    }
    gtk_widget_show_all(shell);
    return shell;
  }
};

// Dismissal waits for the loop to settle: GTK takes the menu down before
// it activates the chosen item.
struct Popup {
  std::function<void()> dismissed;
  glib::GObjectRef<GtkWidget> menu;
  bool done = false;
};

gboolean finish_popup(gpointer data) {
  const auto popup = glib::GHandOff<Popup>::take(data);
  if (popup->dismissed) popup->dismissed();
  gtk_widget_destroy(popup->menu.get());
  return G_SOURCE_REMOVE;
}

void on_popup_deactivate(GtkMenuShell*, gpointer data) {
  auto* popup = static_cast<Popup*>(data);
  if (popup->done) return;
  popup->done = true;
  g_idle_add(finish_popup, popup);
}

}  // namespace

std::optional<GdkAccelerator> to_gdk_accelerator(const MenuAccelerator& accelerator) {
  const guint key = key_of(accelerator.key);
  if (key == 0) return std::nullopt;
  int modifiers = 0;
  if (accelerator.shift) modifiers |= GDK_SHIFT_MASK;
  if (accelerator.alt) modifiers |= GDK_MOD1_MASK;
  if (accelerator.super) modifiers |= GDK_CONTROL_MASK;
  if (accelerator.control) modifiers |= accelerator.super ? GDK_SUPER_MASK : GDK_CONTROL_MASK;
  return GdkAccelerator{key, GdkModifierType(modifiers)};
}

void install_menu_bar(WindowImpl& window, const std::vector<MenuEntry>& menu,
                      std::shared_ptr<const MenuServices> services) {
  if (window.native_window() == nullptr) return;
  if (menu.empty()) {
    window.set_menu_bar(nullptr, nullptr);
    return;
  }
  const auto accelerators = glib::GObjectRef<GtkAccelGroup>::adopt(gtk_accel_group_new());
  Builder builder{std::move(services), window.weak_from_this(), accelerators.get()};
  GtkWidget* bar = builder.fill(gtk_menu_bar_new(), menu);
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
  if (seat == nullptr || menu.empty()) {
    if (dismissed) dismissed();
    return;
  }
  Builder builder{std::move(services), window.weak_from_this(), nullptr};
  GtkWidget* shell = builder.fill(gtk_menu_new(), menu);
  gtk_menu_attach_to_widget(GTK_MENU(shell), view, nullptr);

  GdkRectangle rect{0, 0, 1, 1};
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  if (position) {
    gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), view_coordinate(position->x),
                                     view_coordinate(position->y), &rect.x, &rect.y);
  } else if (pointer != nullptr) {
    gdk_window_get_device_position(target, pointer, &rect.x, &rect.y, nullptr);
  }
  Popup* popup = glib::GHandOff<Popup>::make(std::move(dismissed), glib::GObjectRef<GtkWidget>::ref(shell));
  g_signal_connect(shell, "deactivate", G_CALLBACK(on_popup_deactivate), popup);
  // Asked for by the page rather than by an input event: the menu still
  // needs one to take the pointer and keyboard from.
  GdkEvent* trigger = gtk_get_current_event();
  if (trigger == nullptr && pointer != nullptr) {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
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
  if (!gtk_widget_get_visible(shell)) on_popup_deactivate(GTK_MENU_SHELL(shell), popup);
}

}  // namespace lomir::platform::gtk3
