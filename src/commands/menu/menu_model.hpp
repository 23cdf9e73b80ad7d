#pragma once
// Menus kept by the shell: root menus, submenus and items with text ids,
// their state, and the value trees handed to the backend. Main thread only,
// except the application menu state, which has its own lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/platform.hpp"
#include "platform/values.hpp"
#include "util/result.hpp"

namespace lomir::commands::menu {

enum class MenuKind { menu, submenu, item, check, icon, predefined };

// "Menu", "Submenu", "MenuItem", "Check", "Icon", "Predefined".
std::string_view menu_kind_name(MenuKind kind);

// The decimal text of the next draw of the process-wide id counter (from 1).
std::string next_menu_id();

// "&&" becomes "&"; every other "&" is dropped.
std::string normalise_menu_text(std::string_view text);

// Predefined items by their page-facing names ("Copy", "SelectAll", "About" ...).
std::optional<platform::PredefinedAction> predefined_from_name(std::string_view name);
std::string_view predefined_name(platform::PredefinedAction action);

// The named system icons ("Add", "Caution" ...).
bool is_system_icon(std::string_view name);

// An image icon must hold width x height RGBA pixels exactly.
Result<void> check_icon_image(const platform::RgbaImage& image);

inline constexpr std::string_view not_a_child_text =
    "This menu item is not a child of this `Menu` or `Submenu`";

struct MenuIcon {
  struct SystemIcon {
    std::string name;
  };
  std::variant<std::monostate, std::shared_ptr<const platform::RgbaImage>, SystemIcon> value;
};

// Bounds of every menu tree (a shared entity counts at each place it
// appears), so neither showing a menu nor walking it can run away.
inline constexpr std::size_t max_menu_levels = 32;
inline constexpr std::size_t max_menu_entries = 4096;

class MenuEntity {
 public:
  ~MenuEntity();
  MenuEntity(const MenuEntity&) = delete;
  MenuEntity& operator=(const MenuEntity&) = delete;

  static std::shared_ptr<MenuEntity> make_menu(std::optional<std::string> id);
  static Result<std::shared_ptr<MenuEntity>> make_submenu(std::optional<std::string> id,
                                                          std::string_view text, bool enabled, MenuIcon icon);
  // An accelerator text that does not parse gives no accelerator.
  static std::shared_ptr<MenuEntity> make_item(std::optional<std::string> id, std::string_view text,
                                               bool enabled, std::optional<std::string> accelerator);
  static std::shared_ptr<MenuEntity> make_check(std::optional<std::string> id, std::string_view text,
                                                bool enabled, bool checked,
                                                std::optional<std::string> accelerator);
  static Result<std::shared_ptr<MenuEntity>> make_icon(std::optional<std::string> id, std::string_view text,
                                                       bool enabled, MenuIcon icon,
                                                       std::optional<std::string> accelerator);
  // `app_name` completes the default texts of Hide, Quit and About.
  static Result<std::shared_ptr<MenuEntity>> make_predefined(platform::PredefinedAction action,
                                                             std::optional<std::string> text,
                                                             std::optional<platform::AboutInfo> about,
                                                             std::string_view app_name);

  MenuKind kind() const { return kind_; }
  const std::string& id() const { return id_; }
  std::uint64_t token() const { return token_; }
  bool is_container() const { return kind_ == MenuKind::menu || kind_ == MenuKind::submenu; }

  const std::string& text() const { return text_; }
  void set_text(std::string_view text) { text_ = normalise_menu_text(text); }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool checked() const { return checked_; }
  void set_checked(bool checked) { checked_ = checked; }
  const std::optional<platform::MenuAccelerator>& accelerator() const { return accelerator_; }
  // Parses `text` (none, or a text that does not parse, removes it); a key
  // without native form fails while the item is placed in a menu.
  Result<void> set_accelerator(std::optional<std::string_view> text);
  const MenuIcon& icon() const { return icon_; }
  Result<void> set_icon(MenuIcon icon);
  platform::PredefinedAction action() const { return action_; }
  const std::optional<platform::AboutInfo>& about() const { return about_; }

  // Containers. Positions count from 0 and may be at most the child count.
  Result<void> append(const std::shared_ptr<MenuEntity>& item);
  Result<void> prepend(const std::shared_ptr<MenuEntity>& item);
  Result<void> insert(const std::shared_ptr<MenuEntity>& item, std::size_t position);
  Result<void> remove(const MenuEntity& item);
  std::shared_ptr<MenuEntity> remove_at(std::size_t position);
  const std::vector<std::shared_ptr<MenuEntity>>& items() const { return children_; }
  std::shared_ptr<MenuEntity> find(std::string_view id) const;
  // True when `item` is this entity or lies anywhere below it.
  bool contains(const MenuEntity& item) const;
  // The entity below this one (or this one) carrying `token`.
  std::shared_ptr<MenuEntity> find_token(std::uint64_t token) const;

  // The value tree of this entity, and of a container's children: what the
  // backend shows, predefined entries with their fixed shortcut.
  platform::MenuEntry snapshot() const;
  std::vector<platform::MenuEntry> snapshot_children() const;

 private:
  explicit MenuEntity(MenuKind kind);
  void forget_parent(const MenuEntity* parent);
  // The bounds below hold for this entity's tree and every tree above it.
  Result<void> check_bounds_upward() const;

  MenuKind kind_;
  std::string id_;
  std::uint64_t token_;
  std::string native_number_;  // containers: the number of their native menu
  std::string text_;
  bool enabled_ = true;
  bool checked_ = false;
  std::optional<platform::MenuAccelerator> accelerator_;
  MenuIcon icon_;
  platform::PredefinedAction action_ = platform::PredefinedAction::separator;
  std::optional<platform::AboutInfo> about_;
  std::vector<std::shared_ptr<MenuEntity>> children_;
  // The containers this entity is placed in, once per placement; they drop
  // themselves from here when they go.
  std::vector<const MenuEntity*> parents_;
};

using MenuPtr = std::shared_ptr<MenuEntity>;

inline constexpr std::string_view window_menu_id = "__shell_window_menu__";
inline constexpr std::string_view help_menu_id = "__shell_help_menu__";

// The default application menu: application, File, Edit, View, Window, Help.
struct DefaultMenuFacts {
  std::string package_name;
  std::string version;
  std::optional<std::string> copyright;
  std::optional<std::string> publisher;
};
Result<MenuPtr> build_default_menu(const DefaultMenuFacts& facts);

// The application menu: the current one, the installed table by id, the
// Window and Help registrations and each window's recorded menu.
class AppMenuState {
 public:
  // Records `menu`, registers its Window and Help children and makes it
  // current; gives back the menu that was current.
  MenuPtr install(const MenuPtr& menu);
  // Takes the current menu out of the slot and the installed table.
  MenuPtr uninstall_current();
  MenuPtr current() const;
  // Registrations of a submenu found in the current menu; others are ignored.
  void register_window_menu(const MenuPtr& submenu);
  void register_help_menu(const MenuPtr& submenu);
  MenuPtr window_menu() const;
  MenuPtr help_menu() const;
  // A window's recorded menu: replaced by `menu`, the previous one given back.
  MenuPtr replace_window_menu(const std::string& window_label, const MenuPtr& menu);
  void record_window_menu(const std::string& window_label, const MenuPtr& menu);

 private:
  MenuPtr registered_child(const MenuPtr& current, std::string_view id) const;
  bool in_current(const MenuPtr& submenu) const;

  mutable std::mutex mutex_;
  MenuPtr current_;
  std::map<std::string, MenuPtr> installed_;
  MenuPtr window_menu_, help_menu_;
  std::map<std::string, MenuPtr> window_menus_;
};

}  // namespace lomir::commands::menu
