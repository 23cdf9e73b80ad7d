/*
 * Keeps the menu tree that pages build, checks changes to it, and turns it into plain values for
 * the platform. A container owns its children through shared pointers while a child holds raw
 * pointers back, one per placement, so the two lists must change together. Children come in
 * through `insert`, which refuses cycles, keys without a native form and trees over the bounds;
 * `build_default_menu` goes the same way. `AppMenuState` records under one mutex which menus are
 * installed and where, and ties the registered window and help menus to the current main menu.
 */
#include "commands/menu/menu_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "commands/menu/accelerator.hpp"

namespace lomir::commands::menu {
namespace {

// Ids count from 1 as text, and a page may pick an equal one itself, so an id need not be unique.
std::atomic<std::uint32_t> id_counter{1};
// Tokens are not taken from a page: each entity gets its own number, which tells entities with
// equal ids apart.
std::atomic<std::uint64_t> token_counter{1};

using platform::PredefinedAction;

struct PredefinedFacts {
  PredefinedAction action;
  std::string_view name;
  std::string_view text;  // "Hide", "Quit" and "About" get the application name
  std::optional<platform::MenuAccelerator> shortcut;
};

// The primary modifier here is Control (where the other desktop uses Command).
platform::MenuAccelerator ctrl(std::string key, bool shift = false, bool alt = false) {
  // Fields are given by position: shift, control, alt, a fourth flag left off, key. `ctrl("Z",
  // true)` is Ctrl+Shift+Z and `ctrl("H", false, true)` is Ctrl+Alt+H.
  return platform::MenuAccelerator{shift, true, alt, false, std::move(key)};
}

const std::array<PredefinedFacts, 18>& predefined_table() {
  // Built once, at the first call. The separator has to stay in row 0, because `facts_of` falls
  // back to that row.
  static const std::array<PredefinedFacts, 18> table{{
      {PredefinedAction::separator, "Separator", "", std::nullopt},
      {PredefinedAction::copy, "Copy", "&Copy", ctrl("C")},
      {PredefinedAction::cut, "Cut", "Cu&t", ctrl("X")},
      {PredefinedAction::paste, "Paste", "&Paste", ctrl("V")},
      {PredefinedAction::select_all, "SelectAll", "Select &All", ctrl("A")},
      {PredefinedAction::undo, "Undo", "Undo", ctrl("Z")},
      {PredefinedAction::redo, "Redo", "Redo", ctrl("Z", true)},
      {PredefinedAction::minimize, "Minimize", "&Minimize", ctrl("M")},
      {PredefinedAction::maximize, "Maximize", "Zoom", std::nullopt},
      {PredefinedAction::fullscreen, "Fullscreen", "Toggle Full Screen",
       platform::MenuAccelerator{false, false, false, false, "F11"}},
      {PredefinedAction::hide, "Hide", "Hide", ctrl("H")},
      {PredefinedAction::hide_others, "HideOthers", "Hide Others", ctrl("H", false, true)},
      {PredefinedAction::show_all, "ShowAll", "Show All", std::nullopt},
      {PredefinedAction::close_window, "CloseWindow", "C&lose Window", ctrl("W")},
      {PredefinedAction::quit, "Quit", "Quit", ctrl("Q")},
      {PredefinedAction::about, "About", "About", std::nullopt},
      {PredefinedAction::services, "Services", "Services", std::nullopt},
      {PredefinedAction::bring_all_to_front, "BringAllToFront", "Bring All to Front", std::nullopt},
  }};
  return table;
}

const PredefinedFacts& facts_of(PredefinedAction action) {
  for (const auto& f : predefined_table())
    if (f.action == action) return f;
  // An action without a row is treated as a separator: empty text, no shortcut.
  return predefined_table()[0];
}

Error menu_error(std::string_view message) { return Error{fmt::format("menu error: {}", message)}; }

Result<void> check_placeable(const MenuEntity& container, const MenuEntity& item) {
  if (item.kind() == MenuKind::menu) return fail("unexpected menu item kind");
  // A submenu inside itself would make an endless tree.
  if (item.contains(container)) return std::unexpected(menu_error("a submenu can't contain itself"));
  // Keys without a native form are accepted on a loose item and refused here, at placement;
  // `set_accelerator` makes the same check for items already placed.
  if (item.accelerator()) {
    if (auto ok = check_native_key(*item.accelerator()); !ok)
      return std::unexpected(menu_error(ok.error().message));
  }
  return {};
}

}  // namespace

std::string_view menu_kind_name(MenuKind kind) {
  switch (kind) {
    case MenuKind::menu:
      return "Menu";
    case MenuKind::submenu:
      return "Submenu";
    case MenuKind::item:
      return "MenuItem";
    case MenuKind::check:
      return "Check";
    case MenuKind::icon:
      return "Icon";
    case MenuKind::predefined:
      return "Predefined";
  }
  return "MenuItem";
}

std::string next_menu_id() { return std::to_string(id_counter.fetch_add(1)); }

// Drops the mnemonic mark and keeps escaped ampersands: "&File" gives "File", "Cu&t" gives "Cut",
// "A && B" gives "A & B", and a single "&" at the end vanishes.
std::string normalise_menu_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

std::optional<PredefinedAction> predefined_from_name(std::string_view name) {
  for (const auto& f : predefined_table())
    if (f.name == name) return f.action;
  return std::nullopt;
}

std::string_view predefined_name(PredefinedAction action) { return facts_of(action).name; }

bool is_system_icon(std::string_view name) {
  return std::ranges::find(platform::system_icon_names, name) != std::end(platform::system_icon_names);
}

Result<void> check_icon_image(const platform::RgbaImage& image) {
  const auto bytes = image.rgba().size();
  // Checked first so that the division below loses nothing: 23 bytes fail here, while 20 bytes
  // pass as 5 pixels and then fail for a 2x3 image, which needs 6.
  if (bytes % 4 != 0)
    return fail(
        fmt::format("The length of the `rgba` argument ({}) isn't divisible by 4, making it impossible to "
                    "interpret as 32bpp RGBA pixels.",
                    bytes));
  const std::uint64_t pixels = bytes / 4;
  // Widened before multiplying; in 32 bits 65536 x 65536 would wrap to 0 and match an empty image.
  const std::uint64_t expected = std::uint64_t(image.width()) * image.height();
  if (pixels != expected)
    return fail(fmt::format(
        "The specified dimensions ({}x{}) don't match the number of pixels supplied by the `rgba` "
        "argument ({}). For those dimensions, the expected pixel count is {}.",
        image.width(), image.height(), pixels, expected));
  return {};
}

// ---- entities ---------------------------------------------------------------

MenuEntity::MenuEntity(MenuKind kind) : kind_(kind), token_(token_counter.fetch_add(1)) {}

MenuEntity::~MenuEntity() {
  // Children may outlive their container, held by a page or another menu, so the raw pointers back
  // to it are taken out here.
  for (const auto& child : children_) child->forget_parent(this);
}

void MenuEntity::forget_parent(const MenuEntity* parent) {
  // Removes one entry only: an item placed twice in the same container lists it twice, and one
  // placement must remain known when the other goes.
  auto it = std::find(parents_.begin(), parents_.end(), parent);
  if (it != parents_.end()) parents_.erase(it);
}

namespace {
// Walks `root`'s tree without recursion, each placement of a shared entity
// counted again, and stops as soon as a bound is passed.
Result<void> check_bounds(const MenuEntity& root) {
  // The root is level 1 and counts as an entry. A submenu of 3 items placed twice in a menu makes
  // 1 + 2 * 4 = 9 entries over 3 levels.
  std::vector<std::pair<const MenuEntity*, std::size_t>> pending{{&root, 1}};
  std::size_t entries = 0;
  while (!pending.empty()) {
    const auto [entity, level] = pending.back();
    pending.pop_back();
    if (level > max_menu_levels)
      return std::unexpected(menu_error(fmt::format("menus may nest at most {} levels", max_menu_levels)));
    if (++entries > max_menu_entries)
      return std::unexpected(menu_error(fmt::format("a menu may hold at most {} entries", max_menu_entries)));
    for (const auto& child : entity->items()) pending.emplace_back(child.get(), level + 1);
  }
  return {};
}
}  // namespace

Result<void> MenuEntity::check_bounds_upward() const {
  // This entity and every container it sits in, however deep.
  std::vector<const MenuEntity*> pending{this};
  // A container reached by several paths is checked once; without this set, shared submenus would
  // have their parents walked again for each path.
  std::unordered_set<const MenuEntity*> seen{this};
  while (!pending.empty()) {
    const MenuEntity* entity = pending.back();
    pending.pop_back();
    // A placement also adds depth and entries to the trees above, so checking this entity alone
    // would let an outer menu pass the limits.
    if (auto ok = check_bounds(*entity); !ok) return ok;
    for (const MenuEntity* parent : entity->parents_)
      if (seen.insert(parent).second) pending.push_back(parent);
  }
  return {};
}

MenuPtr MenuEntity::make_menu(std::optional<std::string> id) {
  MenuPtr m(new MenuEntity(MenuKind::menu));
  m->id_ = id ? std::move(*id) : next_menu_id();
  // Drawn from the same counter as ids: with the counter at 1 and no id given, the menu gets id
  // "1" and native number "2".
  m->native_number_ = next_menu_id();
  return m;
}

Result<MenuPtr> MenuEntity::make_submenu(std::optional<std::string> id, std::string_view text, bool enabled,
                                         MenuIcon icon) {
  MenuPtr m(new MenuEntity(MenuKind::submenu));
  m->id_ = id ? std::move(*id) : next_menu_id();
  m->native_number_ = next_menu_id();
  m->text_ = normalise_menu_text(text);
  m->enabled_ = enabled;
  if (auto ok = m->set_icon(std::move(icon)); !ok) return std::unexpected(ok.error());
  return m;
}

MenuPtr MenuEntity::make_item(std::optional<std::string> id, std::string_view text, bool enabled,
                              std::optional<std::string> accelerator) {
  MenuPtr m(new MenuEntity(MenuKind::item));
  m->id_ = id ? std::move(*id) : next_menu_id();
  m->text_ = normalise_menu_text(text);
  m->enabled_ = enabled;
  if (accelerator) m->accelerator_ = parse_accelerator(*accelerator);
  return m;
}

MenuPtr MenuEntity::make_check(std::optional<std::string> id, std::string_view text, bool enabled,
                               bool checked, std::optional<std::string> accelerator) {
  auto m = make_item(std::move(id), text, enabled, std::move(accelerator));
  m->kind_ = MenuKind::check;
  m->checked_ = checked;
  return m;
}

Result<MenuPtr> MenuEntity::make_icon(std::optional<std::string> id, std::string_view text, bool enabled,
                                      MenuIcon icon, std::optional<std::string> accelerator) {
  auto m = make_item(std::move(id), text, enabled, std::move(accelerator));
  m->kind_ = MenuKind::icon;
  if (auto ok = m->set_icon(std::move(icon)); !ok) return std::unexpected(ok.error());
  return m;
}

Result<MenuPtr> MenuEntity::make_predefined(PredefinedAction action, std::optional<std::string> text,
                                            std::optional<platform::AboutInfo> about,
                                            std::string_view app_name) {
  // The image is checked whatever the action, though only `about` keeps the information.
  if (about && about->icon) {
    if (auto ok = check_icon_image(*about->icon); !ok) return std::unexpected(ok.error());
  }
  MenuPtr m(new MenuEntity(MenuKind::predefined));
  m->id_ = next_menu_id();
  m->action_ = action;
  const auto& facts = facts_of(action);
  if (text) {
    m->text_ = normalise_menu_text(*text);
  } else if (action == PredefinedAction::hide || action == PredefinedAction::quit ||
             action == PredefinedAction::about) {
    // With the application name "Demo" this gives "Quit Demo"; with an empty name the trailing
    // space is cut and "Quit" remains.
    std::string composed = fmt::format("{} {}", facts.text, app_name);
    const auto last = composed.find_last_not_of(" \t\n\r");
    composed.erase(last == std::string::npos ? 0 : last + 1);
    m->text_ = normalise_menu_text(composed);
  } else {
    m->text_ = normalise_menu_text(facts.text);
  }
  m->accelerator_ = facts.shortcut;
  if (action == PredefinedAction::about) m->about_ = std::move(about);
  return m;
}

Result<void> MenuEntity::set_accelerator(std::optional<std::string_view> text) {
  std::optional<platform::MenuAccelerator> parsed;
  if (text) parsed = parse_accelerator(*text);
  if (parsed && !parents_.empty()) {
    if (auto ok = check_native_key(*parsed); !ok) return std::unexpected(menu_error(ok.error().message));
  }
  // Assigned last, so a refused key keeps the old accelerator. No text clears it.
  accelerator_ = std::move(parsed);
  return {};
}

Result<void> MenuEntity::set_icon(MenuIcon icon) {
  if (auto* image = std::get_if<std::shared_ptr<const platform::RgbaImage>>(&icon.value)) {
    // A null image means no icon. `snapshot` dereferences the stored pointer, so null must not get
    // in.
    if (!*image) {
      icon.value = std::monostate{};
    } else if (auto ok = check_icon_image(**image); !ok) {
      return std::unexpected(ok.error());
    }
  }
  icon_ = std::move(icon);
  return {};
}

Result<void> MenuEntity::append(const MenuPtr& item) { return insert(item, children_.size()); }

Result<void> MenuEntity::prepend(const MenuPtr& item) { return insert(item, 0); }

Result<void> MenuEntity::insert(const MenuPtr& item, std::size_t position) {
  if (!item) return fail("unexpected menu item kind");
  if (auto ok = check_placeable(*this, *item); !ok) return ok;
  // Past the end goes to the end.
  position = std::min(position, children_.size());
  // The bounds are measured on the real tree, so the item is linked first and taken out again on
  // failure.
  children_.insert(children_.begin() + std::ptrdiff_t(position), item);
  item->parents_.push_back(this);
  // Every tree this lands in stays bounded, or the placement is undone.
  if (auto ok = check_bounds_upward(); !ok) {
    // `position` was clamped above and nothing has moved since, so it still points at the new
    // child, even when the same item also sits elsewhere in the list.
    children_.erase(children_.begin() + std::ptrdiff_t(position));
    item->forget_parent(this);
    return ok;
  }
  return {};
}

Result<void> MenuEntity::remove(const MenuEntity& item) {
  auto it =
      std::find_if(children_.begin(), children_.end(), [&](const MenuPtr& c) { return c.get() == &item; });
  if (it == children_.end()) return std::unexpected(menu_error(not_a_child_text));
  (*it)->forget_parent(this);
  // Unlinked before erasing, since the list may hold the last reference to the item.
  children_.erase(it);
  return {};
}

MenuPtr MenuEntity::remove_at(std::size_t position) {
  if (position >= children_.size()) return nullptr;
  // A copy of the pointer keeps the item alive past the erase and lets it be returned.
  auto item = children_[position];
  children_.erase(children_.begin() + std::ptrdiff_t(position));
  item->forget_parent(this);
  return item;
}

MenuPtr MenuEntity::find(std::string_view id) const {
  // Direct children only; the first in order wins when ids repeat.
  for (const auto& c : children_)
    if (c->id_ == id) return c;
  return nullptr;
}

bool MenuEntity::contains(const MenuEntity& item) const {
  // An entity contains itself, which is what makes `check_placeable` refuse a submenu placed
  // straight into itself.
  if (this == &item) return true;
  return std::any_of(children_.begin(), children_.end(), [&](const MenuPtr& c) { return c->contains(item); });
}

MenuPtr MenuEntity::find_token(std::uint64_t token) const {
  // Searches depth first through the whole tree below, but does not test this entity itself. A
  // shared item is found at its first placement, which is the same object anyway.
  for (const auto& c : children_) {
    if (c->token_ == token) return c;
    if (auto below = c->find_token(token)) return below;
  }
  return nullptr;
}

platform::MenuEntry MenuEntity::snapshot() const {
  using K = platform::MenuEntry::Kind;
  // A copy by value of this entity and everything below it; later changes to the tree show only in
  // a new snapshot.
  platform::MenuEntry e;
  switch (kind_) {
    case MenuKind::menu:
    case MenuKind::submenu:
      e.kind = K::submenu;
      break;
    case MenuKind::item:
      e.kind = K::item;
      break;
    case MenuKind::check:
      e.kind = K::check;
      break;
    case MenuKind::icon:
      e.kind = K::icon;
      break;
    case MenuKind::predefined:
      e.kind = K::predefined;
      break;
  }
  // The token, unlike the id, leads back to exactly this entity through `find_token`.
  e.token = token_;
  e.text = text_;
  e.enabled = enabled_;
  e.checked = checked_;
  e.accelerator = accelerator_;
  if (auto* image = std::get_if<std::shared_ptr<const platform::RgbaImage>>(&icon_.value)) {
    e.icon = **image;
  } else if (auto* system = std::get_if<MenuIcon::SystemIcon>(&icon_.value)) {
    e.system_icon = system->name;
  }
  e.action = action_;
  e.about = about_;
  e.children = snapshot_children();
  return e;
}

std::vector<platform::MenuEntry> MenuEntity::snapshot_children() const {
  std::vector<platform::MenuEntry> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c->snapshot());
  return out;
}

// ---- the default menu -------------------------------------------------------

Result<MenuPtr> build_default_menu(const DefaultMenuFacts& facts) {
  using A = PredefinedAction;
  platform::AboutInfo about;
  about.name = facts.package_name;
  about.version = facts.version;
  about.copyright = facts.copyright;
  if (facts.publisher) about.authors.push_back(*facts.publisher);

  const auto& name = facts.package_name;
  // Makes one submenu and fills it in the order given; the first failure ends the whole build.
  auto submenu = [&](std::optional<std::string> id, std::string_view text,
                     std::vector<std::pair<A, bool>> entries) -> Result<MenuPtr> {
    auto menu = MenuEntity::make_submenu(std::move(id), text, true, {});
    if (!menu) return menu;
    for (auto [action, with_about] : entries) {
      auto item = MenuEntity::make_predefined(action, std::nullopt,
                                              with_about ? std::optional(about) : std::nullopt, name);
      if (!item) return std::unexpected(item.error());
      if (auto ok = (*menu)->append(*item); !ok) return std::unexpected(ok.error());
    }
    return menu;
  };
  // This id and the one of "Help" are fixed because `AppMenuState::install` looks them up among
  // the root's children.
  auto window =
      submenu(std::string(window_menu_id), "Window",
              {{A::minimize, false}, {A::maximize, false}, {A::separator, false}, {A::close_window, false}});
  if (!window) return window;
  auto help = submenu(std::string(help_menu_id), "Help", {});
  if (!help) return help;
  auto application = submenu(std::nullopt, name,
                             {{A::about, true},
                              {A::separator, false},
                              {A::services, false},
                              {A::separator, false},
                              {A::hide, false},
                              {A::hide_others, false},
                              {A::separator, false},
                              {A::quit, false}});
  if (!application) return application;
  auto file = submenu(std::nullopt, "File", {{A::close_window, false}});
  if (!file) return file;
  auto edit = submenu(std::nullopt, "Edit",
                      {{A::undo, false},
                       {A::redo, false},
                       {A::separator, false},
                       {A::cut, false},
                       {A::copy, false},
                       {A::paste, false},
                       {A::select_all, false}});
  if (!edit) return edit;
  auto view = submenu(std::nullopt, "View", {{A::fullscreen, false}});
  if (!view) return view;

  auto root = MenuEntity::make_menu(std::nullopt);
  for (const auto& m : {*application, *file, *edit, *view, *window, *help}) {
    if (auto ok = root->append(m); !ok) return std::unexpected(ok.error());
  }
  return root;
}

// ---- the application menu ---------------------------------------------------

MenuPtr AppMenuState::registered_child(const MenuPtr& current, std::string_view id) const {
  // Looks at direct children only, so a submenu with the id deeper down is not registered.
  if (!current) return nullptr;
  auto child = current->find(id);
  return child && child->kind() == MenuKind::submenu ? child : nullptr;
}

bool AppMenuState::in_current(const MenuPtr& submenu) const {
  // Reads `current_` without locking, so the caller must hold `mutex_`. A submenu at any depth of
  // the tree counts.
  return current_ && submenu && current_->contains(*submenu);
}

MenuPtr AppMenuState::install(const MenuPtr& menu) {
  std::lock_guard lock(mutex_);
  // Keyed by id: a menu with an id already present takes over that entry.
  installed_.insert_or_assign(menu->id(), menu);
  // The registrations follow the new main menu (none when it lacks the ids).
  window_menu_ = registered_child(menu, window_menu_id);
  help_menu_ = registered_child(menu, help_menu_id);
  // The old menu goes back to the caller, so this method does not release it under the lock.
  return std::exchange(current_, menu);
}

MenuPtr AppMenuState::uninstall_current() {
  std::lock_guard lock(mutex_);
  auto previous = std::exchange(current_, nullptr);
  if (previous) {
    auto it = installed_.find(previous->id());
    // Another menu with the same id may have taken the entry since; that one stays.
    if (it != installed_.end() && it->second == previous) installed_.erase(it);
    window_menu_ = help_menu_ = nullptr;
  }
  return previous;
}

MenuPtr AppMenuState::current() const {
  std::lock_guard lock(mutex_);
  // Copies the pointer under the lock, so the caller's menu stays alive when another is installed
  // meanwhile.
  return current_;
}

void AppMenuState::register_window_menu(const MenuPtr& submenu) {
  std::lock_guard lock(mutex_);
  // A submenu outside the current main menu is ignored and the earlier registration stays.
  if (in_current(submenu)) window_menu_ = submenu;
}

void AppMenuState::register_help_menu(const MenuPtr& submenu) {
  std::lock_guard lock(mutex_);
  if (in_current(submenu)) help_menu_ = submenu;
}

MenuPtr AppMenuState::window_menu() const {
  std::lock_guard lock(mutex_);
  return window_menu_;
}

MenuPtr AppMenuState::help_menu() const {
  std::lock_guard lock(mutex_);
  return help_menu_;
}

MenuPtr AppMenuState::replace_window_menu(const std::string& window_label, const MenuPtr& menu) {
  std::lock_guard lock(mutex_);
  auto& slot = window_menus_[window_label];
  auto previous = std::exchange(slot, menu);
  if (previous) {
    auto it = installed_.find(previous->id());
    // Erased before the new entry goes in: when a window gets the same menu again, the other order
    // would remove it from `installed_`.
    if (it != installed_.end() && it->second == previous) installed_.erase(it);
  }
  installed_.insert_or_assign(menu->id(), menu);
  return previous;
}

void AppMenuState::record_window_menu(const std::string& window_label, const MenuPtr& menu) {
  std::lock_guard lock(mutex_);
  // Sets the window's slot alone; `installed_` keeps its entries, unlike in `replace_window_menu`.
  window_menus_[window_label] = menu;
}

}  // namespace lomir::commands::menu
