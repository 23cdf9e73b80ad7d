// Menus of the GTK backend: the menu bar above the page, its items and
// shortcuts, context menus and the predefined Quit entry.
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "commands/menu/accelerator.hpp"
#include "commands/menu/menu_model.hpp"
#include "harness/main_loop.hpp"
#include "harness/shown_widgets.hpp"
#include "harness/test_server.hpp"
#include "harness/x11_tools.hpp"
#include "platform/chosen_platform.hpp"
#include "platform/gtk3/gtk_menu.hpp"

namespace lomir::e2e {
namespace {

using namespace std::chrono_literals;
using platform::MenuEntry;
using platform::PredefinedAction;
using testing::ElementsAre;

MenuEntry item(std::string text, std::uint64_t token) {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::item;
  entry.text = std::move(text);
  entry.token = token;
  return entry;
}

// As the shell hands it over: its default text and shortcut from the model.
MenuEntry predefined(PredefinedAction action, std::optional<platform::AboutInfo> about = std::nullopt) {
  return (*commands::menu::MenuEntity::make_predefined(action, std::nullopt, std::move(about), ""))
      ->snapshot();
}

MenuEntry submenu(std::string text, std::vector<MenuEntry> children) {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::submenu;
  entry.text = std::move(text);
  entry.children = std::move(children);
  return entry;
}

// File: Save (Ctrl+Shift+S), Wrap (checked), separator, Quit. Edit: Copy.
std::vector<MenuEntry> sample_menu() {
  MenuEntry save = item("Save", 7);
  save.accelerator = platform::MenuAccelerator{.shift = true, .control = true, .key = "S"};
  MenuEntry wrap = item("Wrap", 8);
  wrap.kind = MenuEntry::Kind::check;
  wrap.checked = true;
  return {submenu("File",
                  {save, wrap, predefined(PredefinedAction::separator), predefined(PredefinedAction::quit)}),
          submenu("Edit", {predefined(PredefinedAction::copy)})};
}

// Accelerator texts reach GTK through the shell's parser, which spells every
// key one way; each spelling it gives has its GDK key.
TEST(MenuAccelerators, ParsedTextsMapToGdk) {
  const int none = 0;
  const struct {
    const char* text;
    guint key;  // 0: the text gives no key here
    int modifiers;
  } cases[] = {
      {"S", GDK_KEY_s, none},
      {"keyA", GDK_KEY_a, none},
      {"Digit5", GDK_KEY_5, none},
      {"5", GDK_KEY_5, none},
      // Keypad names stand for the plain characters and Enter.
      {"Numpad5", GDK_KEY_5, none},
      {"Ctrl+Num0", GDK_KEY_0, GDK_CONTROL_MASK},
      {"NumpadPlus", GDK_KEY_plus, none},
      {"NumSubtract", GDK_KEY_minus, none},
      {"NumMultiply", GDK_KEY_asterisk, none},
      {"NumpadDivide", GDK_KEY_slash, none},
      {"NumDecimal", GDK_KEY_period, none},
      {"NumEqual", GDK_KEY_equal, none},
      {"NumEnter", GDK_KEY_Return, none},
      {"F13", GDK_KEY_F13, none},
      {"f24", GDK_KEY_F24, none},
      {"F25", 0, none},
      {"PageUp", GDK_KEY_Page_Up, none},
      {",", GDK_KEY_comma, none},
      {"Quote", GDK_KEY_apostrophe, none},
      {"`", GDK_KEY_grave, none},
      {"Return", 0, none},
      {"Enter", GDK_KEY_Return, none},
      {"Esc", GDK_KEY_Escape, none},
      {"PrintScreen", GDK_KEY_Print, none},
      {"VolumeMute", GDK_KEY_AudioMute, none},
      {"Nonsense", 0, none},
      {"Shift+Alt+ArrowUp", GDK_KEY_Up, GDK_SHIFT_MASK | GDK_MOD1_MASK},
      {"CmdOrCtrl+Shift+S", GDK_KEY_s, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
      // Command is the primary modifier, Ctrl on Linux; with Control too it is Super.
      {"Cmd+Q", GDK_KEY_q, GDK_CONTROL_MASK},
      {"Ctrl+Super+F", GDK_KEY_f, GDK_CONTROL_MASK | GDK_SUPER_MASK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = commands::menu::parse_accelerator(c.text);
    const auto mapped = parsed ? platform::gtk3::to_gdk_accelerator(*parsed) : std::nullopt;
    if (c.key == 0) {
      EXPECT_FALSE(mapped.has_value());
      continue;
    }
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(mapped->key, c.key);
    EXPECT_EQ(static_cast<int>(mapped->modifiers), c.modifiers);
  }
}

// Every named system icon shows an icon of the default theme, at menu size.
TEST(MenuIcons, EverySystemIconHasAThemeIcon) {
  EXPECT_EQ(platform::gtk3::freedesktop_icon("NoSuchIcon"), nullptr);
  for (const auto name : platform::system_icon_names) {
    SCOPED_TRACE(std::string(name));
    const char* icon = platform::gtk3::freedesktop_icon(name);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(theme_has_icon(icon)) << icon;
  }
}

class Menus : public testing::Test {
 protected:
  int run(std::function<void()> on_ready, platform::LoopCallbacks callbacks = {}) {
    callbacks.on_ready = [this, on_ready = std::move(on_ready)] {
      timers.after(60s, [this] { platform->exit(99); });
      on_ready();
    };
    return platform->run(std::move(callbacks));
  }

  void open(const std::string& title) {
    platform::WindowDescription description;
    description.label = "main";
    description.title = title;
    description.width = 480;
    description.height = 360;
    auto made = platform->create_window(description, {});
    ASSERT_TRUE(made.has_value());
    window = *made;
    platform::WebViewDescription view_description;
    view_description.label = "main";
    view_description.url = server.url("/");
    view = window->create_webview(std::move(view_description));
    ASSERT_NE(view, nullptr);
  }

  // Runs `then` once the page (with `script`) has loaded.
  void when_loaded(std::function<void()> then, const std::string& script = "") {
    server.add_page("/", "<!doctype html><html><head><script>" + report_script() + script +
                             "</script></head><body><script>report('loaded')</script></body></html>");
    server.on_report([this, then = std::move(then)](const std::string&) {
      if (server.reports().size() == 1) timers.after(100ms, then);
    });
  }

  std::unique_ptr<platform::Platform> platform = platform::make_chosen_platform("example.maker.lomir");
  TestServer server;
  Timers timers;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::WebView> view;
};

TEST_F(Menus, BarSitsAboveThePageAndReportsItemsAndShortcuts) {
  const std::string title = "Menu bar";
  std::vector<std::uint64_t> activated;
  std::vector<std::string> top_labels;
  bool wrap_checked = false;
  platform::PhysicalPosition with_bar;
  platform::PhysicalPosition without_bar;
  platform::PhysicalSize view_with_bar;
  platform::PhysicalSize inner_with_bar;
  platform::PhysicalSize view_without_bar;

  when_loaded([&] {
    const auto labels = menu_bar_labels(title);
    ASSERT_TRUE(labels.has_value());
    top_labels = *labels;
    with_bar = view->position();
    view_with_bar = view->size();
    inner_with_bar = window->inner_size();
    const auto wrap = menu_item_checked(title, {"File", "Wrap"});
    ASSERT_TRUE(wrap.has_value());
    wrap_checked = *wrap;
    // Building the tree reports nothing; choosing an item reports its token.
    EXPECT_TRUE(activated.empty());
    EXPECT_TRUE(activate_menu_item(title, {"File", "Save"}));
    const auto id = find_window(title);
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(press_keys(*id, "ctrl+shift+s"));
    timers.poll(50ms, [&] {
      if (activated.size() < 2) return false;
      platform->set_menu_bar({}, nullptr);
      // The window gives the bar's room back; the page keeps its size.
      timers.poll(50ms, [&] {
        if (menu_bar_labels(title) || view->size() != view_with_bar) return false;
        without_bar = view->position();
        view_without_bar = view->size();
        // A bar put back takes its room from the window again.
        platform->set_menu_bar(sample_menu(), [](std::uint64_t) {});
        timers.poll(50ms, [&] {
          if (!menu_bar_labels(title) || view->size() != view_with_bar) return false;
          platform->exit(0);
          return true;
        });
        return true;
      });
      return true;
    });
  });
  ASSERT_EQ(run([&] {
              platform->set_menu_bar(sample_menu(), [&](std::uint64_t token) { activated.push_back(token); });
              open(title);
            }),
            0);

  EXPECT_THAT(top_labels, ElementsAre("File", "Edit"));
  EXPECT_TRUE(wrap_checked);
  EXPECT_THAT(activated, ElementsAre(7u, 7u));
  // The bar is chrome: the page area below it is the window's inner size.
  EXPECT_EQ(with_bar, (platform::PhysicalPosition{0, 0}));
  EXPECT_EQ(view_with_bar, inner_with_bar);
  EXPECT_EQ(without_bar, (platform::PhysicalPosition{0, 0}));
  EXPECT_EQ(view_without_bar, inner_with_bar);
  EXPECT_EQ(window->inner_size(), inner_with_bar);
}

// The page sees a key first; only keys it leaves alone reach the menu.
TEST_F(Menus, ShortcutsTakeOnlyKeysThePageLeavesAlone) {
  const std::string title = "Menu keys";
  std::vector<std::uint64_t> activated;
  when_loaded(
      [&] {
        const auto id = find_window(title);
        ASSERT_TRUE(id.has_value());
        ASSERT_TRUE(press_keys(*id, "ctrl+k ctrl+shift+s"));
        timers.poll(50ms, [&] {
          if (activated.empty()) return false;
          platform->exit(0);
          return true;
        });
      },
      "document.addEventListener('keydown', (e) => {"
      " if (e.ctrlKey && e.key.toLowerCase() === 'k') { e.preventDefault(); report('page k'); } });");
  MenuEntry keep = item("Keep", 9);
  keep.accelerator = platform::MenuAccelerator{.control = true, .key = "K"};
  auto menu = sample_menu();
  menu[0].children.push_back(keep);
  ASSERT_EQ(run([&] {
              platform->set_menu_bar(menu, [&](std::uint64_t token) { activated.push_back(token); });
              open(title);
            }),
            0);
  EXPECT_THAT(activated, ElementsAre(7u));
  EXPECT_EQ(server.reports().size(), 2u);  // loaded, then the page's own Ctrl+K
}

// About opens a non-modal panel over the window; Quit then ends the loop.
TEST_F(Menus, AboutShowsThePanelAndQuitEndsTheLoopThroughTerminate) {
  const std::string title = "Menu quit";
  bool terminated = false;
  std::optional<AboutPanel> about;
  std::optional<std::pair<guint, GdkModifierType>> quit_shortcut;
  auto menu = sample_menu();
  platform::AboutInfo record;
  record.name = "Studio";
  record.version = "0.1.0";
  record.credits = "Everyone";
  menu[0].children.insert(menu[0].children.begin(), predefined(PredefinedAction::about, record));
  when_loaded([&] {
    ASSERT_TRUE(activate_menu_item(title, {"File", "About"}));
    about = shown_about_panel();
    // The model's shortcut, shown only: the platform binds Ctrl+Q itself.
    quit_shortcut = menu_item_shortcut(title, {"File", "Quit"});
    ASSERT_TRUE(activate_menu_item(title, {"File", "Quit"}));
  });
  platform::LoopCallbacks callbacks;
  callbacks.on_terminate = [&] { terminated = true; };
  EXPECT_EQ(run(
                [&] {
                  platform->set_menu_bar(menu, [](std::uint64_t) {});
                  open(title);
                },
                std::move(callbacks)),
            0);
  EXPECT_TRUE(terminated);
  ASSERT_TRUE(about.has_value());
  EXPECT_EQ(about->name, "Studio");
  EXPECT_EQ(about->version, "0.1.0");
  EXPECT_EQ(about->comments, "Everyone");  // credits stand in for absent comments
  EXPECT_EQ(about->over_window, title);
  EXPECT_FALSE(about->modal);
  EXPECT_EQ(quit_shortcut, (std::pair{guint(GDK_KEY_q), GDK_CONTROL_MASK}));
}

struct PopupCase {
  const char* keys;
  std::vector<std::string> expected;
  // Names the case in test lists by the keys pressed.
  friend void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.keys; }
};

class PopupMenus : public Menus, public testing::WithParamInterface<PopupCase> {};

// Dismissal comes once, after the chosen item (if any) was reported.
TEST_P(PopupMenus, DismissedOnceAfterAnyActivation) {
  const std::string title = std::string("Popup ") + GetParam().keys;
  std::vector<std::string> events;
  when_loaded([&] {
    platform->popup_menu(
        "main", {item("First", 5), item("Second", 6)}, platform::LogicalPosition{40, 30},
        [&](std::uint64_t token) { events.push_back("activate " + std::to_string(token)); },
        [&] { events.push_back("dismissed"); });
    timers.after(300ms, [&] {
      const auto id = find_window(title);
      ASSERT_TRUE(id.has_value());
      ASSERT_TRUE(press_keys(*id, GetParam().keys));
      timers.poll(50ms, [&] {
        if (events.empty() || events.back() != "dismissed") return false;
        timers.after(300ms, [&] { platform->exit(0); });  // room for a second dismissal
        return true;
      });
    });
  });
  ASSERT_EQ(run([&] { open(title); }), 0);
  EXPECT_EQ(events, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, PopupMenus,
                         testing::Values(PopupCase{"Escape", {"dismissed"}},
                                         PopupCase{"Down Return", {"activate 5", "dismissed"}}));

TEST_F(Menus, PopupOverAnUnknownWindowIsDismissedAtOnce) {
  int dismissed = 0;
  ASSERT_EQ(run([&] {
              platform->popup_menu(
                  "nowhere", {item("First", 5)}, std::nullopt, [](std::uint64_t) {}, [&] { ++dismissed; });
              platform->exit(0);
            }),
            0);
  EXPECT_EQ(dismissed, 1);
}

}  // namespace
}  // namespace lomir::e2e
