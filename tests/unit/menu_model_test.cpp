/*
 * Exercises the menu tree that commands build and the platform displays. Entities come from the
 * MenuEntity factories, are placed into menus by append, prepend or insert, and are read back
 * through items, find and snapshots. Ids left out are drawn from one shared counter, so the id
 * test counts draws in creation order. The last test builds the default application menu and
 * installs it in AppMenuState, which keeps track of the window and help submenus of the installed
 * menu.
 */
#include "commands/menu/menu_model.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lomir::commands::menu {
namespace {

using platform::PredefinedAction;

// Ids in display order; duplicates stay in the list, since a menu may hold two items with one id.
std::vector<std::string> ids(const MenuEntity& m) {
  std::vector<std::string> out;
  for (const auto& c : m.items()) out.push_back(c->id());
  return out;
}

TEST(MenuModel, AutomaticIdsDrawFromOneCounter) {
  auto item = MenuEntity::make_item(std::nullopt, "a", true, std::nullopt);
  // Later ids are checked relative to this one, because other tests in the same process may
  // already have drawn from the counter.
  const auto first = std::stoul(item->id());
  EXPECT_GE(first, 1u);
  // A root menu draws for its id and once more for its native menu.
  auto menu = MenuEntity::make_menu(std::nullopt);
  // With first = 1, the menu gets id 2 and its native menu takes 3. The check item brings its own
  // id and draws nothing, so the predefined item gets 4.
  EXPECT_EQ(std::stoul(menu->id()), first + 1);
  auto given = MenuEntity::make_check(std::string("mine"), "b", true, false, std::nullopt);
  EXPECT_EQ(given->id(), "mine");
  auto predefined = MenuEntity::make_predefined(PredefinedAction::copy, std::nullopt, std::nullopt, "X");
  ASSERT_TRUE(predefined);
  EXPECT_EQ(std::stoul((*predefined)->id()), first + 3);
  auto submenu = MenuEntity::make_submenu(std::string("s"), "S", true, {});
  ASSERT_TRUE(submenu);
  // The submenu has a given id but still draws once, which is why this item lands on first + 5 and
  // not first + 4.
  EXPECT_EQ(std::stoul(MenuEntity::make_item(std::nullopt, "", true, std::nullopt)->id()), first + 5);
}

// A doubled ampersand becomes one literal ampersand and a single one is dropped. Reading from the
// left, "a&&&b" is a pair, which gives "&", and then a lone "&" before the b, which vanishes:
// "a&b".
TEST(MenuModel, TextsAreNormalised) {
  const std::pair<std::string, std::string> cases[] = {{"Save && Quit", "Save & Quit"},
                                                       {"&Open", "Open"},
                                                       {"a&&&b", "a&b"},
                                                       {"&&&&", "&&"},
                                                       {"&", ""},
                                                       {"plain", "plain"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(normalise_menu_text(in), out) << in;
  auto item = MenuEntity::make_item(std::nullopt, "Fish && &Chips", true, std::nullopt);
  EXPECT_EQ(item->text(), "Fish & Chips");
  // Setting a text later goes through the same normalisation as creating the item.
  item->set_text("&Edit");
  EXPECT_EQ(item->text(), "Edit");
}

// Hide, Quit and About take the application name, and an empty name must leave no trailing space,
// as in "About". The other labels ignore the name.
TEST(MenuModel, PredefinedTextsUseTheApplicationName) {
  const std::tuple<PredefinedAction, std::string, std::string> cases[] = {
      {PredefinedAction::hide, "罗米尔工作站", "Hide 罗米尔工作站"},
      {PredefinedAction::quit, "罗米尔工作站", "Quit 罗米尔工作站"},
      {PredefinedAction::about, "", "About"},
      {PredefinedAction::copy, "x", "Copy"},
      {PredefinedAction::close_window, "x", "Close Window"},
      {PredefinedAction::maximize, "x", "Zoom"},
      {PredefinedAction::separator, "x", ""}};
  for (const auto& [action, name, text] : cases) {
    auto item = MenuEntity::make_predefined(action, std::nullopt, std::nullopt, name);
    ASSERT_TRUE(item);
    EXPECT_EQ((*item)->text(), text);
  }
  // A caller's text replaces the default label and is normalised as well, so the ampersand
  // disappears.
  auto replaced = MenuEntity::make_predefined(PredefinedAction::copy, "&Duplicate", std::nullopt, "");
  EXPECT_EQ((*replaced)->text(), "Duplicate");
  // An empty text replaces the default label like any other text; the
  // shortcut stays the fixed one.
  auto blank = MenuEntity::make_predefined(PredefinedAction::copy, "", std::nullopt, "");
  EXPECT_EQ((*blank)->text(), "");
  const auto shown = (*blank)->snapshot();
  EXPECT_EQ(shown.text, "");
  EXPECT_EQ(shown.accelerator, (platform::MenuAccelerator{.control = true, .key = "C"}));
}

// Appending x, prepending a and inserting b at 1 gives a, b, x. Two items share the id "same" on
// purpose, to show that lookup takes the first in display order.
TEST(MenuModel, PositionsRemovalAndLookup) {
  auto menu = MenuEntity::make_menu(std::nullopt);
  auto x = MenuEntity::make_item(std::string("x"), "X", true, std::nullopt);
  auto a = MenuEntity::make_item(std::string("same"), "A", true, std::nullopt);
  auto b = MenuEntity::make_item(std::string("same"), "B", true, std::nullopt);
  ASSERT_TRUE(menu->append(x));
  ASSERT_TRUE(menu->prepend(a));
  ASSERT_TRUE(menu->insert(b, 1));
  EXPECT_EQ(menu->items(), (std::vector<MenuPtr>{a, b, x}));
  EXPECT_EQ(menu->find("same"), a);  // the first match
  EXPECT_EQ(menu->find("none"), nullptr);

  // An index equal to the size is already out of range: the result is null and the list stays as
  // it was.
  EXPECT_EQ(menu->remove_at(3), nullptr);
  EXPECT_EQ(menu->items().size(), 3u);
  EXPECT_EQ(menu->remove_at(0), a);
  ASSERT_TRUE(menu->remove(*x));
  // Removing an item that is no longer a child is an error, not a silent success.
  auto again = menu->remove(*x);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "menu error: This menu item is not a child of this `Menu` or `Submenu`");
  EXPECT_EQ(ids(*menu), (std::vector<std::string>{"same"}));
}

// A key can parse and still be unsupported by the menu. The failure shows up only once the item
// sits in a menu, so creating the item succeeds and placing it does not.
TEST(MenuModel, UnsupportedKeysFailWhenPlacedOrSetOnPlacedItems) {
  auto menu = MenuEntity::make_menu(std::nullopt);
  auto caps = MenuEntity::make_item(std::nullopt, "Caps", true, std::string("CapsLock"));
  ASSERT_TRUE(caps->accelerator());
  auto placed = menu->append(caps);
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error().message,
            "menu error: Couldn't recognize \"CapsLock\" as a valid key for accelerator, if you "
            "feel like it should be, please report this to the LOMIR shell maintainers");
  // A refused item must not stay behind in the list.
  EXPECT_TRUE(menu->items().empty());

  auto item = MenuEntity::make_item(std::nullopt, "Item", true, std::string("Ctrl+K"));
  ASSERT_TRUE(menu->append(item));
  // On a placed item the unsupported key is refused and the old accelerator stays in force.
  EXPECT_FALSE(item->set_accelerator("NumLock"));
  EXPECT_EQ(item->accelerator()->key, "K");  // unchanged
  // This text is accepted but yields no accelerator, so the former Ctrl+K is cleared, unlike in
  // the refused case above.
  ASSERT_TRUE(item->set_accelerator("Hyper+K"));
  EXPECT_FALSE(item->accelerator());
  ASSERT_TRUE(menu->remove(*item));
  EXPECT_TRUE(item->set_accelerator("NumLock"));  // not placed any more
}

TEST(MenuModel, IconsAndCycles) {
  // 12 bytes are 3 pixels of 4 bytes each, while 2x2 needs 4.
  auto bad = std::make_shared<const platform::RgbaImage>(
      platform::RgbaImage::owned(std::vector<std::uint8_t>(12), 2, 2));
  auto icon = MenuEntity::make_icon(std::nullopt, "i", true, MenuIcon{bad}, std::nullopt);
  ASSERT_FALSE(icon);
  EXPECT_EQ(icon.error().message,
            "The specified dimensions (2x2) don't match the number of pixels supplied by the "
            "`rgba` argument (3). For those dimensions, the expected pixel count is 4.");
  // 7 / 4 rounds down to 1, which would match 1x1, so the divisibility of the length has to be
  // checked on its own.
  auto odd = check_icon_image(platform::RgbaImage::owned(std::vector<std::uint8_t>(7), 1, 1));
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().message,
            "The length of the `rgba` argument (7) isn't divisible by 4, making it impossible to "
            "interpret as 32bpp RGBA pixels.");

  auto outer = *MenuEntity::make_submenu(std::nullopt, "outer", true, {});
  auto inner = *MenuEntity::make_submenu(std::nullopt, "inner", true, {});
  ASSERT_TRUE(outer->append(inner));
  // The outer menu already holds the inner one, so this would close a loop. A menu inside itself,
  // directly or through a child, has no finite tree to take a snapshot of.
  EXPECT_FALSE(inner->append(outer));
  EXPECT_FALSE(outer->append(outer));
}

TEST(MenuModel, DefaultMenuTree) {
  auto menu = build_default_menu({"罗米尔工作站", "0.1.0", std::nullopt, std::nullopt});
  ASSERT_TRUE(menu);
  auto tree = (*menu)->snapshot_children();
  ASSERT_EQ(tree.size(), 6u);
  const char* titles[] = {"罗米尔工作站", "File", "Edit", "View", "Window", "Help"};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(tree[k].text, titles[k]);
  // The ids of these two submenus are fixed constants, and installing the menu below picks out the
  // same two entities.
  EXPECT_EQ((*menu)->items()[4]->id(), window_menu_id);
  EXPECT_EQ((*menu)->items()[5]->id(), help_menu_id);
  EXPECT_TRUE(tree[5].children.empty());
  const auto& app = tree[0].children;
  ASSERT_EQ(app.size(), 8u);
  EXPECT_EQ(app[0].text, "About 罗米尔工作站");
  ASSERT_TRUE(app[0].about);
  EXPECT_EQ(app[0].about->version, "0.1.0");
  // No authors were given, which gives an empty list.
  EXPECT_TRUE(app[0].about->authors.empty());
  EXPECT_EQ(app[4].text, "Hide 罗米尔工作站");
  EXPECT_EQ(app[7].text, "Quit 罗米尔工作站");
  const auto& window = tree[4].children;
  ASSERT_EQ(window.size(), 4u);
  EXPECT_EQ(window[0].accelerator->key, "M");
  EXPECT_FALSE(window[1].accelerator);
  EXPECT_EQ(window[3].text, "Close Window");
  // Closing the window is offered under both File and Window, with one shared shortcut.
  EXPECT_EQ(tree[1].children[0].accelerator, window[3].accelerator);

  AppMenuState state;
  // Installing returns the menu that was replaced: null the first time, the default menu the
  // second time.
  EXPECT_EQ(state.install(*menu), nullptr);
  EXPECT_EQ(state.window_menu(), (*menu)->items()[4]);
  EXPECT_EQ(state.help_menu(), (*menu)->items()[5]);
  auto bare = MenuEntity::make_menu(std::nullopt);
  EXPECT_EQ(state.install(bare), *menu);
  // The new menu has no window submenu, so the one remembered from the old menu must go.
  EXPECT_EQ(state.window_menu(), nullptr);
  state.register_window_menu((*menu)->items()[4]);  // not in the current menu
  EXPECT_EQ(state.window_menu(), nullptr);
}

}  // namespace
}  // namespace lomir::commands::menu
