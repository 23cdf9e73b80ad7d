/*
 * Drives the menu commands from outside: JSON bodies go in through a Harness, and the checks read
 * the JSON answers, the menu bar and popups held by the harness's platform, and the scripts its
 * web view was given. The usual path is to make items and containers, append the items to a
 * container by `[rid, kind]` or as inline objects, install the menu, and read the bar back. Tests
 * of clicks clear the captured scripts, choose an entry by its token, pump, and then take the
 * scripts, in that order. The fixture's helpers cover building bodies and checking the answer's
 * status; tests that need a raw answer call the harness directly.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "commands/menu/menu_model.hpp"
#include "harness.hpp"
#include "util/json.hpp"

namespace lomir::testing {
namespace {

using ::testing::HasSubstr;

// gtest builds a new fixture object for each test, so the menus, captured scripts and update
// counts of one test do not reach the next.
class MenuCommands : public ::testing::Test {
 protected:
  // Both checks here record a failure without stopping the test. With no answer the result is JSON
  // null; with a status other than "ok" the payload still comes back. A caller that goes straight
  // on to `as_array()` on such a value throws, which gtest reports as a failure of that test.
  boost::json::value ok(std::string_view command, std::string_view body) {
    auto answer = h.invoke(std::string("plugin:menu|") + std::string(command), body);
    EXPECT_TRUE(answer);
    if (!answer) return {};
    EXPECT_EQ(answer->header("Shell-Response"), "ok") << command << ": " << answer->body;
    return answer->json();
  }
  // The mirror of `ok`: the command has to be refused. An error payload that is a JSON string is
  // returned unquoted, so tests compare plain message text; a payload of another kind comes back
  // as the raw body and shows up in the failed comparison.
  std::string error(std::string_view command, std::string_view body) {
    auto answer = h.invoke(std::string("plugin:menu|") + std::string(command), body);
    EXPECT_TRUE(answer);
    if (!answer) return {};
    EXPECT_EQ(answer->header("Shell-Response"), "error") << command << ": " << answer->body;
    auto v = answer->json();
    return v.is_string() ? std::string(v.get_string()) : answer->body;
  }
  // `new` of `kind` with `options`; gives [rid, id].
  std::pair<std::uint32_t, std::string> make(std::string_view kind, std::string_view options = "{}",
                                             std::string_view handler = "__CHANNEL__:1") {
    // `options` is spliced in as raw JSON, so it must be valid JSON text, while `kind` and
    // `handler` are put between quotes and must need no escaping. The doubled braces are fmt's
    // escape for literal ones. `make("MenuItem", R"({"text":"Open"})")` sends
    // `{"kind":"MenuItem","options":{"text":"Open"},"handler":"__CHANNEL__:1"}`. The number after
    // `__CHANNEL__:` is the one that later appears in `runCallback(...)`.
    auto v = ok("new", fmt::format(R"({{"kind":"{}","options":{},"handler":"{}"}})", kind, options, handler));
    // A refused `new` has already been recorded as a failure by `ok`; the placeholder pair lets
    // the test run on without indexing into something that is no array.
    if (!v.is_array()) return {0, ""};
    return {std::uint32_t(v.as_array()[0].to_number<std::uint32_t>()),
            std::string(v.as_array()[1].as_string())};
  }
  // The [id, kind] pairs of a container's children, as JSON text.
  std::string children(std::uint32_t rid, std::string_view kind = "Menu") {
    auto v = ok("items", fmt::format(R"({{"rid":{},"kind":"{}"}})", rid, kind));
    boost::json::array out;
    // A listed child is `[rid, id, kind]`. The rid is left out because each listing hands out new
    // ones, so text with rids in it could not be compared with a fixed expectation.
    for (auto& t : v.as_array()) out.push_back(boost::json::array{t.as_array()[1], t.as_array()[2]});
    return json::dump(out);
  }
  // `kind` has to match what the rid refers to: asking for a Check as a MenuItem is answered with
  // an error, as the `Errors` test shows.
  std::string text_of(std::uint32_t rid, std::string_view kind) {
    return std::string(ok("text", fmt::format(R"({{"rid":{},"kind":"{}"}})", rid, kind)).as_string());
  }

  // Destroyed with the fixture at the end of the test. A test that must outlive its application
  // makes its own Harness in an inner block instead.
  Harness h;
};

TEST_F(MenuCommands, DefaultMenuIsInstalledAsTheBar) {
  const auto& bar = h.platform().menu_bar();
  // An ASSERT and not an EXPECT, because the lines below index into the bar and would read past
  // its end if it were shorter.
  ASSERT_EQ(bar.size(), 6u);
  const char* titles[] = {"罗米尔工作站", "File", "Edit", "View", "Window", "Help"};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(bar[k].text, titles[k]);
  EXPECT_EQ(bar[0].children[4].text, "Hide 罗米尔工作站");
  EXPECT_EQ(bar[0].children[7].text, "Quit 罗米尔工作站");
  // Stops the test before the optional is dereferenced on the next lines.
  ASSERT_TRUE(bar[0].children[0].about);
  EXPECT_EQ(bar[0].children[0].about->name, "罗米尔工作站");
  EXPECT_EQ(bar[0].children[0].about->version, "0.1.0");
  // An About entry without a record shows the application's own facts.
  const auto& facts = h.platform().application_facts();
  EXPECT_EQ(facts.name, "罗米尔工作站");
  EXPECT_EQ(facts.version, "0.1.0");
  ASSERT_TRUE(facts.icon);
  EXPECT_GT(facts.icon->width(), 0u);
  // About acts natively: no menu event.
  h.webview().take_scripts();
  // The token is what identifies an entry to the platform; the click is made with it and not with
  // the entry's text or position.
  h.platform().choose_menu_entry(bar[0].children[0].token);
  // Pumping before the check gives an event raised by the click the chance to reach the web view;
  // without it the empty result would prove little.
  h.pump();
  EXPECT_TRUE(h.webview().take_scripts().empty());
}

// The application menu belongs to its application: another one built
// alongside starts with its own default menu.
TEST_F(MenuCommands, EachApplicationKeepsItsOwnMenu) {
  // Made without options, this menu has no children. Installing it must leave an empty bar, which
  // is easy to tell from the six entries of the default menu.
  auto [menu, menu_id] = make("Menu");
  ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", menu));
  EXPECT_TRUE(h.platform().menu_bar().empty());
  // Built while `h` is still alive, so the two applications exist side by side. The checks go both
  // ways: `other` gets its default bar, and building it does not put one back into `h`.
  Harness other;
  EXPECT_EQ(other.platform().menu_bar().size(), 6u);
  EXPECT_TRUE(h.platform().menu_bar().empty());
}

TEST_F(MenuCommands, ClickOnItemInTheAppMenuReachesItsChannel) {
  // Each handler in this test has its own number, 41 to 43, so the callback number in a script
  // tells which registration the click reached.
  auto [item, item_id] = make("MenuItem", R"({"text":"Open"})", "__CHANNEL__:41");
  EXPECT_FALSE(item_id.empty());
  // No `id` was given in the options, so the id was generated, and generated ids consist of
  // digits.
  EXPECT_TRUE(std::all_of(item_id.begin(), item_id.end(), ::isdigit));
  auto [menu, menu_id] = make("Menu", "{}", "__CHANNEL__:42");
  // The two forms an entry may take are mixed in one list: a `[rid, kind]` reference to the
  // existing item, and an inline object that is created on the spot. The inline one carries its
  // own id and handler, and its `checked` key makes it a check item.
  ASSERT_EQ(
      ok("append",
         fmt::format(
             R"({{"rid":{},"kind":"Menu","items":[[{},"MenuItem"],{{"text":"B","checked":false,"id":"b","handler":"__CHANNEL__:43"}}]}})",
             menu, item)),
      boost::json::value(nullptr));
  // The default menu was in the bar until now, so the answer is that menu's `[rid, id]` pair and
  // not null.
  auto previous = ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", menu));
  ASSERT_TRUE(previous.is_array());
  EXPECT_EQ(previous.as_array().size(), 2u);

  // Held by value, so this is a snapshot: later changes do not show in it. That is why the state
  // after a click is read from `menu_bar()` again and not from `bar`.
  const auto bar = h.platform().menu_bar();
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0].text, "Open");
  h.webview().take_scripts();
  h.platform().choose_menu_entry(bar[0].token);
  h.pump();
  auto scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  // fmt turns the doubled brace into a single one, so the text looked for is `runCallback(41, {
  // message: "<item_id>"`. The message of a click is the id of the item, not its rid or text.
  EXPECT_THAT(scripts[0], HasSubstr(fmt::format("runCallback(41, {{ message: \"{}\"", item_id)));

  // A check item flips before its event; the bar follows.
  EXPECT_FALSE(bar[1].checked);
  // The token from the snapshot still works, since the click on the first entry did not rebuild
  // the item behind it.
  h.platform().choose_menu_entry(bar[1].token);
  h.pump();
  scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_THAT(scripts[0], HasSubstr("runCallback(43, { message: \"b\""));
  EXPECT_TRUE(h.platform().menu_bar()[1].checked);
  // The inline item's rid was never handed to the test, so it is looked up by id; the first
  // element of the answer is a rid that `is_checked` accepts.
  auto got = ok("get", fmt::format(R"({{"rid":{},"kind":"Menu","id":"b"}})", menu));
  EXPECT_EQ(ok("is_checked", fmt::format(R"({{"rid":{}}})", got.as_array()[0].to_number<std::uint32_t>())),
            boost::json::value(true));

  // Changing an installed item reaches the bar.
  ok("set_text", fmt::format(R"({{"rid":{},"kind":"MenuItem","text":"Open &Recent"}})", item));
  // The `&` marks a mnemonic in the text that was set and is not part of what the bar shows.
  EXPECT_EQ(h.platform().menu_bar()[0].text, "Open Recent");

  // The next install answers the menu installed before.
  auto [other, other_id] = make("Menu");
  auto again = ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", other));
  // Compared by id and not by rid, because the id is what stays the same when an object is handed
  // out under a new rid.
  EXPECT_EQ(again.as_array()[1], boost::json::value(menu_id));
  EXPECT_TRUE(h.platform().menu_bar().empty());
}

// The page's channels end with its document: a click after a new document
// committed reaches nobody, while the menu stays in the bar.
TEST_F(MenuCommands, ClicksEndWithThePageThatRegisteredThem) {
  // The item gets a channel of its own before the document changes, so the silence after the click
  // comes from the new document and not from a missing handler.
  auto [item, item_id] = make("MenuItem", R"({"text":"Open"})", "__CHANNEL__:61");
  auto [menu, menu_id] = make("Menu");
  ok("append", fmt::format(R"({{"rid":{},"kind":"Menu","items":[[{},"MenuItem"]]}})", menu, item));
  ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", menu));
  const auto bar = h.platform().menu_bar();
  ASSERT_EQ(bar.size(), 1u);

  // Reported after the menu is installed, as if the page had moved on to another document while
  // its menu was showing.
  h.webview().report(platform::webview_event::DocumentCommitted{h.local_origin() + "/other.html"});
  // Clears whatever the earlier steps and the new document put there, so that the check below sees
  // just what the click causes.
  h.webview().take_scripts();
  h.platform().choose_menu_entry(bar[0].token);
  h.pump();
  EXPECT_TRUE(h.webview().take_scripts().empty());
  // The entry itself survives: losing the page's channel does not remove the item from the bar.
  EXPECT_EQ(h.platform().menu_bar().size(), 1u);
}

// Ids may repeat: while any entity registered under an id lives, a click on
// it reaches the channel registered last for that id.
TEST_F(MenuCommands, OlderEntityWithARepeatedIdStillReachesTheChannel) {
  // Both items carry the id "same" but different channels, 51 and then 52. Just the older one is
  // placed in the menu, so the click below can come from no other.
  auto [older, older_id] = make("MenuItem", R"({"id":"same","text":"Older"})", "__CHANNEL__:51");
  auto [newer, newer_id] = make("MenuItem", R"({"id":"same","text":"Newer"})", "__CHANNEL__:52");
  auto [menu, menu_id] = make("Menu");
  ok("append", fmt::format(R"({{"rid":{},"kind":"Menu","items":[[{},"MenuItem"]]}})", menu, older));
  ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", menu));
  // The newer item ends; registering another handler prunes the routes.
  h.invoke("plugin:resources|close", fmt::format(R"({{"rid":{}}})", newer));
  // The result is dropped on purpose: this call is made for its side effect on the routes, and its
  // id differs so that it does not take over "same".
  make("MenuItem", R"({"id":"other","text":"Other"})", "__CHANNEL__:53");

  const auto bar = h.platform().menu_bar();
  ASSERT_EQ(bar.size(), 1u);
  h.webview().take_scripts();
  h.platform().choose_menu_entry(bar[0].token);
  h.pump();
  const auto scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  // The clicked item was registered with 51, yet 52 is expected: routes go by id, the last
  // registration for "same" was 52, and the route stays as long as the older item lives.
  EXPECT_THAT(scripts[0], HasSubstr("runCallback(52, { message: \"same\""));
}

// The state commands answer as the page expects, and what they change is
// what the bar shows.
TEST_F(MenuCommands, StateChangesAnswerAndReachTheBar) {
  // The four kinds are appended in this order, so the positions used with `shown` are 0 for the
  // plain item, 1 for the check, 2 for the icon item and 3 for the submenu.
  auto [item, item_id] = make("MenuItem", R"({"text":"Plain"})");
  auto [check, check_id] = make("Check", R"({"text":"Wrap","checked":false})");
  auto [icon, icon_id] = make("Icon", R"({"text":"Pic","icon":"Add"})");
  auto [sub, sub_id] = make("Submenu", R"({"text":"More"})");
  const auto image =
      h.invoke("plugin:image|new", R"({"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1})")->json();
  auto [menu, menu_id] = make("Menu");
  ok("append",
     fmt::format(
         R"({{"rid":{},"kind":"Menu","items":[[{},"MenuItem"],[{},"Check"],[{},"Icon"],[{},"Submenu"]]}})",
         menu, item, check, icon, sub));
  ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", menu));
  // Reads the bar anew on each call, so it shows the state after the latest command. `at` throws
  // on a missing entry where plain indexing would be undefined.
  const auto shown = [&](std::size_t k) { return h.platform().menu_bar().at(k); };

  // The steps run in order and depend on it: `is_enabled` is asked before and after `set_enabled`,
  // so the same question must first answer true and then false.
  const struct {
    std::string command, body, answer;
  } steps[] = {
      {"is_enabled", fmt::format(R"({{"rid":{},"kind":"MenuItem"}})", item), "true"},
      {"set_enabled", fmt::format(R"({{"rid":{},"kind":"MenuItem","enabled":false}})", item), "null"},
      {"is_enabled", fmt::format(R"({{"rid":{},"kind":"MenuItem"}})", item), "false"},
      {"set_enabled", fmt::format(R"({{"rid":{},"kind":"Submenu","enabled":false}})", sub), "null"},
      {"is_enabled", fmt::format(R"({{"rid":{},"kind":"Submenu"}})", sub), "false"},
      {"set_checked", fmt::format(R"({{"rid":{},"checked":true}})", check), "null"},
      {"is_checked", fmt::format(R"({{"rid":{}}})", check), "true"},
      {"set_icon", fmt::format(R"({{"rid":{},"kind":"Icon","icon":"Share"}})", icon), "null"},
      {"set_icon",
       fmt::format(R"({{"rid":{},"kind":"Submenu","icon":{{"rgba":[9,9,9,9],"width":1,"height":1}}}})", sub),
       "null"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command + " " + step.body);
    // The answer is compared as dumped JSON text, so one string column can hold `true`, `false`
    // and `null` alike.
    EXPECT_EQ(json::dump(ok(step.command, step.body)), step.answer);
  }
  EXPECT_FALSE(shown(0).enabled);
  EXPECT_TRUE(shown(1).checked);
  EXPECT_EQ(shown(2).system_icon, "Share");
  // An icon item shows either a named system icon or an image of its own. Setting one clears the
  // other, and this line and the ones after the image resource check it in both directions.
  EXPECT_FALSE(shown(2).icon.has_value());
  EXPECT_FALSE(shown(3).enabled);
  ASSERT_TRUE(shown(3).icon.has_value());
  // Four bytes make one RGBA pixel, which matches the 1x1 size given in the step.
  EXPECT_EQ(shown(3).icon, platform::RgbaImage::owned({9, 9, 9, 9}, 1, 1));

  // An image resource replaces the system icon; null removes both.
  ok("set_icon", fmt::format(R"({{"rid":{},"kind":"Icon","icon":{}}})", icon, json::dump(image)));
  EXPECT_FALSE(shown(2).system_icon.has_value());
  ASSERT_TRUE(shown(2).icon.has_value());
  // The width of 2 identifies the image resource made above, which has 8 bytes for 2x1 pixels.
  EXPECT_EQ(shown(2).icon->width(), 2u);
  ok("set_icon", fmt::format(R"({{"rid":{},"kind":"Icon","icon":null}})", icon));
  EXPECT_FALSE(shown(2).system_icon.has_value());
  EXPECT_FALSE(shown(2).icon.has_value());
}

// An About record reaches the entry the bar shows, its icon included.
TEST_F(MenuCommands, AboutRecordAndIconReachTheEntry) {
  // The adjacent raw strings join into one JSON text. The entry type is the key inside `item` and
  // the record is its value; the camel-case keys such as `shortVersion` and `websiteLabel` arrive
  // as `short_version` and `website_label`.
  auto [about, about_id] = make(
      "Predefined",
      R"({"item":{"About":{"name":"Studio","version":"2.1","shortVersion":"2","authors":["A","B"],)"
      R"("comments":"c","copyright":"(c) M","license":"L","website":"https://m.example","websiteLabel":"M",)"
      R"("credits":"cr","icon":{"rgba":[1,2,3,4],"width":1,"height":1}}}})");
  auto [menu, menu_id] = make("Menu");
  ok("append", fmt::format(R"({{"rid":{},"kind":"Menu","items":[[{},"Predefined"]]}})", menu, about));
  ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", menu));
  const auto bar = h.platform().menu_bar();
  ASSERT_EQ(bar.size(), 1u);
  ASSERT_TRUE(bar[0].about.has_value());
  // Refers into `bar`, which is a local copy and so stays unchanged while the fields are compared.
  const auto& shown = *bar[0].about;
  EXPECT_EQ(shown.name, "Studio");
  EXPECT_EQ(shown.version, "2.1");
  EXPECT_EQ(shown.short_version, "2");
  EXPECT_EQ(shown.authors, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(shown.comments, "c");
  EXPECT_EQ(shown.copyright, "(c) M");
  EXPECT_EQ(shown.license, "L");
  EXPECT_EQ(shown.website, "https://m.example");
  EXPECT_EQ(shown.website_label, "M");
  EXPECT_EQ(shown.credits, "cr");
  ASSERT_TRUE(shown.icon.has_value());
  EXPECT_EQ(shown.icon, platform::RgbaImage::owned({1, 2, 3, 4}, 1, 1));
  EXPECT_EQ(shown.icon->width(), 1u);
  EXPECT_EQ(shown.icon->height(), 1u);
}

// An About icon is checked when the item is made, by `new` or inside a
// container's list: a bad one makes nothing and places nothing.
TEST_F(MenuCommands, AboutIconIsCheckedWhenTheItemIsMade) {
  // One menu serves all the cases, so each case has to leave it empty for the next one; the check
  // at the end of the loop body enforces that.
  auto [menu, menu_id] = make("Menu");
  const auto image = h.invoke("plugin:image|new", R"({"rgba":[1,2,3,4],"width":1,"height":1})")->json();
  // 6 bytes leave a remainder of 2 when divided by 4, so this length is refused before the
  // dimensions come into it.
  const std::string not_rgba =
      "The length of the `rgba` argument (6) isn't divisible by 4, making it impossible to interpret as "
      "32bpp "
      "RGBA pixels.";
  // 12 bytes pass the divisibility check and make 12 / 4 = 3 pixels, but 2x2 needs 4.
  const std::string wrong_size =
      "The specified dimensions (2x2) don't match the number of pixels supplied by the `rgba` argument (3). "
      "For those dimensions, the expected pixel count is 4.";
  const struct {
    std::string icon;
    std::string error;  // empty: made
  } cases[] = {
      {R"({"rgba":[1,2,3,4,5,6],"width":1,"height":1})", not_rgba},
      {R"({"rgba":[1,2,3,4,5,6,7,8,9,10,11,12],"width":2,"height":2})", wrong_size},
      {R"({"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1})", ""},
      {json::dump(image), ""},
  };
  // The accepted cases cover an inline image, 8 bytes for 2x1, and the rid of an image resource;
  // both are allowed where the icon goes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon);
    // The same text is used twice below, as the `options` of `new` and as an inline entry of
    // `append`, so both ways of making the item are given the same icon.
    const std::string about = fmt::format(R"({{"item":{{"About":{{"icon":{}}}}}}})", c.icon);
    const std::string made =
        fmt::format(R"({{"kind":"Predefined","options":{},"handler":"__CHANNEL__:1"}})", about);
    const std::string placed = fmt::format(R"({{"rid":{},"kind":"Menu","items":[{}]}})", menu, about);
    if (c.error.empty()) {
      EXPECT_TRUE(ok("new", made).is_array());
      ok("append", placed);
      // Takes out the entry just appended. The removal also shows that `append` did place
      // something, since `children` would answer `[]` below even if it had not.
      ok("remove_at", fmt::format(R"({{"rid":{},"kind":"Menu","position":0}})", menu));
    } else {
      EXPECT_EQ(error("new", made), c.error);
      EXPECT_EQ(error("append", placed), c.error);
    }
    EXPECT_EQ(children(menu), "[]");
  }
}

// Registering a page's submenu as the Window or Help menu answers null
// whether or not the submenu is in the bar, and changes nothing shown; a
// reference to anything but a submenu is refused.
TEST_F(MenuCommands, WindowAndHelpMenuRegistrationAnswers) {
  // Two submenus differ in one respect: `placed` goes into the installed bar and `loose` stays
  // outside any container. Both have to give the same answer.
  auto [placed, placed_id] = make("Submenu", R"({"text":"Window"})");
  auto [loose, loose_id] = make("Submenu", R"({"text":"Help"})");
  auto [menu, menu_id] = make("Menu");
  ok("append", fmt::format(R"({{"rid":{},"kind":"Menu","items":[[{},"Submenu"]]}})", menu, placed));
  ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", menu));
  // Taken after the menu is installed, since installing updates the bar too; from here on the
  // count must stand still through both commands and their refused calls.
  const int updates = h.platform().menu_bar_updates();
  for (const std::string command : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
    // The rid of a Menu exists but is refused with the same message as a rid that was never handed
    // out: the lookup goes by type as well as by number. A missing `rid` fails earlier, while the
    // arguments are read, and that message names the command.
    const struct {
      std::string body;
      std::string error;  // empty: answers null
    } cases[] = {
        {fmt::format(R"({{"rid":{}}})", placed), ""},
        {fmt::format(R"({{"rid":{}}})", loose), ""},
        {fmt::format(R"({{"rid":{}}})", menu), fmt::format("The resource id {} is invalid.", menu)},
        {R"({"rid":4294967295})", "The resource id 4294967295 is invalid."},
        {"{}", fmt::format("invalid args `rid` for command `{}`: command {} missing required key rid",
                           command, command)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(command + " " + c.body);
      if (c.error.empty())
        EXPECT_EQ(ok(command, c.body), boost::json::value(nullptr));
      else
        EXPECT_EQ(error(command, c.body), c.error);
    }
  }
  EXPECT_EQ(h.platform().menu_bar_updates(), updates);
}

// One item placed in two containers is one item: a change made through
// either reaches both places in the bar, and a click from either place
// reaches its one channel.
TEST_F(MenuCommands, OneItemInTwoContainersChangesInBoth) {
  // The check item exists once and both submenus are given its rid, so the two places in the bar
  // share one object and not two copies.
  auto [item, item_id] = make("Check", R"({"text":"Wrap"})", "__CHANNEL__:7");
  auto [first, first_id] = make("Submenu", R"({"text":"First"})");
  auto [second, second_id] = make("Submenu", R"({"text":"Second"})");
  for (auto sub : {first, second})
    ok("append", fmt::format(R"({{"rid":{},"kind":"Submenu","items":[[{},"Check"]]}})", sub, item));
  auto [menu, menu_id] = make("Menu");
  ok("append", fmt::format(R"({{"rid":{},"kind":"Menu","items":[[{},"Submenu"],[{},"Submenu"]]}})", menu,
                           first, second));
  ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", menu));
  // The first child of the k-th submenu, read from the bar anew on each call. For k = 0 and k = 1
  // this is the shared item seen through `first` and through `second`.
  const auto shown = [&](std::size_t k) { return h.platform().menu_bar().at(k).children.at(0); };

  ok("set_text", fmt::format(R"({{"rid":{},"kind":"Check","text":"Wrap lines"}})", item));
  ok("set_checked", fmt::format(R"({{"rid":{},"checked":true}})", item));
  ok("set_enabled", fmt::format(R"({{"rid":{},"kind":"Check","enabled":false}})", item));
  for (std::size_t k : {0u, 1u}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(shown(k).text, "Wrap lines");
    EXPECT_TRUE(shown(k).checked);
    EXPECT_FALSE(shown(k).enabled);
  }
  // The token belongs to the item and not to its place, which is why a click from either place
  // ends in the same handler.
  EXPECT_EQ(shown(0).token, shown(1).token);
  // Read back through the other container, it is the same item.
  const auto via_second =
      ok("get", fmt::format(R"({{"rid":{},"kind":"Submenu","id":"{}"}})", second, item_id)).as_array();
  EXPECT_EQ(text_of(via_second[0].to_number<std::uint32_t>(), "Check"), "Wrap lines");

  // A click in the second place flips the one state both places show.
  ok("set_enabled", fmt::format(R"({{"rid":{},"kind":"Check","enabled":true}})", item));
  h.webview().take_scripts();
  // The item was enabled again just before, because the loop above had left it disabled.
  h.platform().choose_menu_entry(shown(1).token);
  h.pump();
  const auto scripts = h.webview().take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_THAT(scripts[0], HasSubstr(fmt::format("runCallback(7, {{ message: \"{}\"", item_id)));
  // `set_checked` had made it true, so one click turns it to false. Had the click been applied
  // once for each place, it would be true again.
  EXPECT_FALSE(shown(0).checked);
  EXPECT_FALSE(shown(1).checked);
  EXPECT_EQ(ok("is_checked", fmt::format(R"({{"rid":{}}})", item)), boost::json::value(false));
}

TEST_F(MenuCommands, BuildsAndOrdersChildren) {
  // The kind of an inline child follows from its keys: `checked` gives a Check, `items` a Submenu,
  // `icon` an Icon, `item` a Predefined, and `text` alone a MenuItem.
  auto [menu, id] = make(
      "Menu",
      R"({"items":[{"text":"A"},{"text":"B","checked":true},{"text":"S","items":[{"item":"Copy"}]},{"text":"I","icon":"Add"},{"item":{"About":null},"text":"Info"}]})");
  auto v = ok("items", fmt::format(R"({{"rid":{},"kind":"Menu"}})", menu));
  ASSERT_EQ(v.as_array().size(), 5u);
  const char* kinds[] = {"MenuItem", "Check", "Submenu", "Icon", "Predefined"};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(v.as_array()[k].as_array()[2], boost::json::value(kinds[k]));
  // Element 1 is "B", made with `checked` true; the rid from the listing works like one given by
  // `new`.
  auto b = v.as_array()[1].as_array()[0].to_number<std::uint32_t>();
  EXPECT_EQ(ok("is_checked", fmt::format(R"({{"rid":{}}})", b)), boost::json::value(true));
  // A text given next to `item` replaces the predefined entry's own label.
  EXPECT_EQ(text_of(v.as_array()[4].as_array()[0].to_number<std::uint32_t>(), "Predefined"), "Info");
  // Each listing hands out new rids.
  auto w = ok("items", fmt::format(R"({{"rid":{},"kind":"Menu"}})", menu));
  // The rids of the same child differ between the two listings while its id is equal, so a rid
  // cannot be used to tell whether two results are the same item.
  EXPECT_NE(v.as_array()[0].as_array()[0], w.as_array()[0].as_array()[0]);
  EXPECT_EQ(v.as_array()[0].as_array()[1], w.as_array()[0].as_array()[1]);

  auto [x, xid] = make("Menu", R"({"items":[{"text":"X","id":"x"}]})");
  // Items are put in front one after another: "a" goes before "x", then "b" before "a", so the
  // given order comes out reversed as b, a, x.
  ok("prepend",
     fmt::format(R"({{"rid":{},"kind":"Menu","items":[{{"text":"A","id":"a"}},{{"text":"B","id":"b"}}]}})",
                 x));
  EXPECT_EQ(children(x), R"([["b","MenuItem"],["a","MenuItem"],["x","MenuItem"]])");
  auto [y, yid] = make("Menu", R"({"items":[{"text":"X","id":"x"}]})");
  // Here the position moves along with the items: "a" lands at 1 and "b" at 2, so the given order
  // is kept after "x".
  ok("insert",
     fmt::format(
         R"({{"rid":{},"kind":"Menu","position":1,"items":[{{"text":"A","id":"a"}},{{"text":"B","id":"b"}}]}})",
         y));
  EXPECT_EQ(children(y), R"([["x","MenuItem"],["a","MenuItem"],["b","MenuItem"]])");

  EXPECT_EQ(ok("get", fmt::format(R"({{"rid":{},"kind":"Menu","id":"nope"}})", y)),
            boost::json::value(nullptr));
  // After the insert the menu has three children, at positions 0 to 2. Position 3 is just past the
  // end and answers null, not an error.
  EXPECT_EQ(ok("remove_at", fmt::format(R"({{"rid":{},"kind":"Menu","position":3}})", y)),
            boost::json::value(nullptr));
  // Removing a child does not end it: the answer holds a working rid for "x", which the next call
  // needs in order to name an item that exists but is no longer a child.
  auto removed = ok("remove_at", fmt::format(R"({{"rid":{},"kind":"Menu","position":0}})", y));
  EXPECT_EQ(removed.as_array()[1], boost::json::value("x"));
  auto xrid = removed.as_array()[0].to_number<std::uint32_t>();
  EXPECT_EQ(error("remove", fmt::format(R"({{"rid":{},"kind":"Menu","item":[{},"MenuItem"]}})", y, xrid)),
            "menu error: This menu item is not a child of this `Menu` or `Submenu`");
}

TEST_F(MenuCommands, Errors) {
  auto [menu, id] = make("Menu");
  auto [check, cid] = make("Check", R"({"text":"c"})");
  // Making the item succeeds even though its accelerator cannot be understood. The error comes
  // when the item is appended, as one of the cases below expects.
  auto [caps, capsid] = make("MenuItem", R"({"text":"caps","accelerator":"CapsLock"})");
  auto [item, iid] = make("MenuItem", R"({"text":"i","accelerator":"Ctrl+K"})");
  // A rid of a resource that is no menu item, for the case that passes it to `text`.
  auto image = h.invoke("plugin:image|new", R"({"rgba":[1,2,3,4],"width":1,"height":1})")->json();
  const auto img = image.to_number<std::uint32_t>();
  struct Case {
    std::string command, body, message;
  };
  // In the `set_accelerator` case the rid is a good MenuItem, yet the answer is about the kind, so
  // the Submenu kind is refused first. In the `set_icon` case Icon is a kind that may have an
  // icon, but the rid refers to a MenuItem, so the rid is reported as invalid.
  const std::vector<Case> cases = {
      {"append", fmt::format(R"({{"rid":{},"kind":"Check","items":[]}})", check),
       "unexpected menu item kind"},
      {"text", fmt::format(R"({{"rid":{},"kind":"MenuItem"}})", img),
       fmt::format("The resource id {} is invalid.", img)},
      {"text", fmt::format(R"({{"rid":{},"kind":"MenuItem"}})", check),
       fmt::format("The resource id {} is invalid.", check)},
      {"append", fmt::format(R"({{"rid":{},"kind":"Menu","items":[[{},"MenuItem"]]}})", menu, caps),
       "menu error: Couldn't recognize \"CapsLock\" as a valid key for accelerator, if you feel like it "
       "should be, please report this to the LOMIR shell maintainers"},
      {"append",
       fmt::format(
           R"({{"rid":{},"kind":"Menu","items":[{{"text":"i","icon":{{"rgba":[1,2,3,4,5,6,7,8,9,10,11,12],"width":2,"height":2}}}}]}})",
           menu),
       "The specified dimensions (2x2) don't match the number of pixels supplied by the `rgba` argument (3). "
       "For those dimensions, the expected pixel count is 4."},
      {"append", fmt::format(R"({{"rid":{},"kind":"Menu","items":[[{},"Menu"]]}})", menu, menu),
       "unexpected menu item kind"},
      {"append", fmt::format(R"({{"rid":{},"kind":"Menu","items":[5]}})", menu),
       "invalid args `items` for command `append`: data did not match any variant of untagged enum "
       "MenuItemPayloadKind"},
      {"new", R"({"kind":"Thing","handler":"__CHANNEL__:1"})",
       "invalid args `kind` for command `new`: unknown variant `Thing`, expected one of `Menu`, `MenuItem`, "
       "`Predefined`, `Submenu`, `Check`, `Icon`"},
      {"new", R"({"kind":"Predefined","options":{"item":"About"},"handler":"__CHANNEL__:1"})",
       "invalid args `options` for command `new`: invalid type: unit variant, expected newtype variant"},
      {"new", R"({"kind":"Predefined","handler":"__CHANNEL__:1"})", "a predefined menu item needs `item`"},
      {"set_accelerator", fmt::format(R"({{"rid":{},"kind":"Submenu","accelerator":null}})", item),
       "unexpected menu item kind"},
      {"set_icon", fmt::format(R"({{"rid":{},"kind":"Icon","icon":"nope.png"}})", item),
       fmt::format("The resource id {} is invalid.", item)},
  };
  // An EXPECT, so one wrong message does not hide the results of the cases after it; the command
  // and body are printed to tell them apart.
  for (const auto& c : cases) EXPECT_EQ(error(c.command, c.body), c.message) << c.command << " " << c.body;
  EXPECT_EQ(children(menu), "[]");  // nothing placed by the failures

  // A modifier that is no modifier name removes the accelerator without an error.
  ok("append", fmt::format(R"({{"rid":{},"kind":"Menu","items":[[{},"MenuItem"]]}})", menu, item));
  ok("set_as_app_menu", fmt::format(R"({{"rid":{}}})", menu));
  // Shows that "Ctrl+K" was understood and is in the bar; without this, finding no accelerator
  // after the next call would prove nothing.
  ASSERT_TRUE(h.platform().menu_bar()[0].accelerator);
  EXPECT_EQ(
      ok("set_accelerator", fmt::format(R"({{"rid":{},"kind":"MenuItem","accelerator":"Hyper+K"}})", item)),
      boost::json::value(nullptr));
  EXPECT_FALSE(h.platform().menu_bar()[0].accelerator);
  // An unknown key is treated differently from an unknown modifier: "Hyper+K" clears the
  // accelerator quietly, while "NumLock" standing as the key is an error.
  EXPECT_THAT(error("set_accelerator",
                    fmt::format(R"({{"rid":{},"kind":"MenuItem","accelerator":"NumLock"}})", item)),
              HasSubstr("menu error: Couldn't recognize \"NumLock\""));
}

// Page-built trees stay bounded in depth and in entries (a shared submenu
// counted wherever it appears): growth past a bound is refused with an
// error after a few steps, and the process goes on answering.
TEST_F(MenuCommands, TreesAreBoundedInDepthAndSize) {
  // Calls the harness directly and not through `ok`, since a refusal is the expected end of each
  // case and must not be recorded as a failure.
  const auto place = [&](std::uint32_t container, const boost::json::array& items) {
    return h.invoke("plugin:menu|append",
                    fmt::format(R"({{"rid":{},"kind":"Submenu","items":{}}})", container, json::dump(items)));
  };
  const auto ref = [](std::uint32_t rid) { return boost::json::array{rid, "Submenu"}; };
  const std::string too_deep = "menu error: menus may nest at most 32 levels";
  const std::string too_big = "menu error: a menu may hold at most 4096 entries";

  // A fresh submenu below (or above) the current end of a chain.
  const auto chain = [&](bool downward) {
    // `downward` is copied because it is a parameter of `chain` and is gone by the time the
    // returned function runs. The other names refer to locals of the test, which outlive the
    // cases.
    return [&, downward](std::uint32_t& top) {
      auto next = make("Submenu", R"({"text":"link"})").first;
      // One element pushed, not braced: `array{array}` is a copy for some compilers.
      boost::json::array items;
      items.push_back(ref(downward ? next : top));
      // Downward, the new submenu goes into the current one, so the deepest level grows and the
      // check has to take in the levels above. Upward, the whole chain goes into the new submenu,
      // so the check has to take in what lies below.
      auto answer = downward ? place(top, items) : place(next, items);
      top = next;
      return answer;
    };
  };
  struct Case {
    std::string name;
    std::string refusal;
    // One growth step from the tree's current top; gives the step's answer.
    std::function<std::optional<HttpAnswer>(std::uint32_t& top)> grow;
    // The largest number of growth steps tried; the loop below leaves earlier, at the first
    // refusal.
    std::size_t steps;
  };
  const std::vector<Case> cases = {
      {"each level holds the one below 64 times, 4 levels", too_big,
       [&](std::uint32_t& top) {
         // The start submenu and its leaf are 2 entries, so the first step holds 64 x 2 = 128. The
         // second would hold 64 x (1 + 128) = 8256, past the limit of 4096, though just a handful
         // of submenus really exist.
         auto next = make("Submenu", R"({"text":"fan"})").first;
         boost::json::array items;
         for (int k = 0; k < 64; ++k) items.push_back(ref(top));
         auto answer = place(next, items);
         top = next;
         return answer;
       },
       4},
      {"a chain grown downward, 100k deep", too_deep, chain(true), 100000},
      {"a chain grown upward, 100k deep", too_deep, chain(false), 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto top = make("Submenu", R"({"text":"start","items":[{"text":"leaf"}]})").first;
    std::optional<HttpAnswer> answer;
    std::size_t step = 0;
    // `step` counts the accepted steps, because the loop breaks before the increment when an
    // answer is not "ok"; that last answer is kept for the check after the loop.
    for (; step < c.steps; ++step) {
      answer = c.grow(top);
      ASSERT_TRUE(answer);
      if (answer->header("Shell-Response") != "ok") break;
    }
    // The depth limit of 32 leaves a chain some slack below 40. The fan case ends after at most 4
    // steps, so there it is the comparison with the refusal on the next line that shows whether
    // the bound held.
    ASSERT_LT(step, 40u) << "refused late or never";
    EXPECT_EQ(answer->json(), boost::json::value(c.refusal));
    // An ordinary command from another plugin, to show that requests are still answered after the
    // refusal.
    auto still = h.invoke("plugin:app|version");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->json(), boost::json::value("0.1.0"));
  }
}

TEST_F(MenuCommands, WindowMenusPopupsAndDefaults) {
  auto [menu, id] = make("Menu");
  // The answer is a pair and not null, so the window already had a menu before this call.
  auto previous = ok("set_as_window_menu", fmt::format(R"({{"rid":{}}})", menu));
  ASSERT_TRUE(previous.is_array());
  EXPECT_EQ(h.platform().menu_bar().size(), 6u);  // the bar stays
  // Setting the same menu a second time answers with that menu itself, as it is now the one set
  // before.
  EXPECT_EQ(ok("set_as_window_menu", fmt::format(R"({{"rid":{}}})", menu)).as_array()[1],
            boost::json::value(id));
  // A label that names no window is not an error: the answer is null, and the same holds for
  // `popup` below, which also opens nothing.
  EXPECT_EQ(ok("set_as_window_menu", fmt::format(R"({{"rid":{},"window":"nowhere"}})", menu)),
            boost::json::value(nullptr));

  EXPECT_EQ(ok("popup", fmt::format(R"({{"rid":{},"kind":"Menu","window":"nowhere"}})", menu)),
            boost::json::value(nullptr));
  EXPECT_TRUE(h.platform().popups().empty());
  EXPECT_EQ(
      ok("popup", fmt::format(R"({{"rid":{},"kind":"Menu","at":{{"Physical":{{"x":20,"y":40}}}}}})", menu)),
      boost::json::value(nullptr));
  ASSERT_EQ(h.platform().popups().size(), 1u);
  // No window is named in the body, so the menu opens in the one labelled "main".
  EXPECT_EQ(h.platform().popups()[0].window_label, "main");
  ASSERT_TRUE(h.platform().popups()[0].position);
  // The position was given in physical pixels and is kept in logical ones, so it is divided by the
  // window's scale factor.
  EXPECT_EQ(h.platform().popups()[0].position->x, 20 / h.window().scale_factor());

  const int updates = h.platform().menu_bar_updates();
  auto first = ok("create_default", "{}");
  auto second = ok("create_default", "{}");
  // Each call builds a new menu with an id of its own and leaves the bar alone, which the
  // unchanged update count confirms.
  EXPECT_NE(first.as_array()[1], second.as_array()[1]);
  EXPECT_EQ(h.platform().menu_bar_updates(), updates);
  auto rid = first.as_array()[0].to_number<std::uint32_t>();
  // `children` gives `[]` for an empty menu, so text that starts with `[[` means there is at least
  // one child.
  EXPECT_EQ(children(rid).substr(0, 2), "[[");
}

// `at` is a physical position, plain or tagged, or a logical one; anything
// else is refused before a menu shows. The window's scale is 2.
TEST_F(MenuCommands, PopupPositionShapes) {
  auto [menu, id] = make("Menu");
  const std::string not_a_position =
      "invalid args `at` for command `popup`: data did not match any variant of untagged enum Position";
  // Physical values are halved by the scale: 20.5 becomes 10.25 and -4 becomes -2, so fractions
  // and negative values are kept. Logical values pass through as they are. The unknown key `other`
  // is ignored, but numbers given as strings, a missing coordinate, an unknown tag and two tags at
  // once are refused.
  const struct {
    const char* at;
    std::optional<platform::LogicalPosition> shown;  // nothing: refused
  } cases[] = {
      {R"({"x":20,"y":40})", platform::LogicalPosition{10, 20}},
      {R"({"x":20.5,"y":-4,"other":1})", platform::LogicalPosition{10.25, -2}},
      {R"({"Physical":{"x":20,"y":40}})", platform::LogicalPosition{10, 20}},
      {R"({"Logical":{"x":20,"y":40}})", platform::LogicalPosition{20, 40}},
      {R"("nonsense")", std::nullopt},
      {R"({"x":20})", std::nullopt},
      {R"({"x":"20","y":40})", std::nullopt},
      {R"({"Physical":{"x":20}})", std::nullopt},
      {R"({"Sideways":{"x":20,"y":40}})", std::nullopt},
      {R"({"Physical":{"x":1,"y":2},"Logical":{"x":1,"y":2}})", std::nullopt},
      {R"([20,40])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    // Popups pile up over the cases, so each case compares with the count before it and not with a
    // fixed number.
    const auto before = h.platform().popups().size();
    const std::string body = fmt::format(R"({{"rid":{},"kind":"Menu","at":{}}})", menu, c.at);
    if (!c.shown) {
      EXPECT_EQ(error("popup", body), not_a_position);
      EXPECT_EQ(h.platform().popups().size(), before);
      continue;
    }
    EXPECT_EQ(ok("popup", body), boost::json::value(nullptr));
    ASSERT_EQ(h.platform().popups().size(), before + 1);
    // Exact comparison of fractions works here because halving these values loses nothing in
    // binary floating point.
    EXPECT_EQ(h.platform().popups().back().position, c.shown);
  }
  // Without `at` (or with null) the menu opens at the pointer.
  for (const char* body : {R"({{"rid":{},"kind":"Menu"}})", R"({{"rid":{},"kind":"Menu","at":null}})"}) {
    // `fmt::runtime` is needed because the format string comes from a loop variable and cannot be
    // checked at compile time. The doubled braces in it are still unescaped by fmt.
    EXPECT_EQ(ok("popup", fmt::format(fmt::runtime(body), menu)), boost::json::value(nullptr));
    EXPECT_FALSE(h.platform().popups().back().position.has_value());
  }
}

// The worker that waits for a context menu to close may outlive the app:
// the loop can end with the menu still open (Quit from the keyboard), or
// the platform can go with it unclosed. Either way the wait ends without
// touching what went.
TEST(OpenContextMenu, TheWaitEndsWhenTheAppGoesFirst) {
  // Two rounds: in the first the application is told to terminate and is then destroyed, in the
  // second it is destroyed with nothing said beforehand.
  for (const bool quit_first : {true, false}) {
    SCOPED_TRACE(quit_first ? "quit, then the app goes" : "the app goes with the menu open");
    {
      // Local to the inner block, so the application is gone when the block ends and the sleep
      // after it runs without one. A Harness held by the fixture would still be alive at that
      // point.
      Harness h;
      // Has to come before the popup, which would otherwise be free to close and be answered at
      // once.
      h.platform().keep_menus_open();
      const auto made =
          h.invoke("plugin:menu|new", R"({"kind":"Menu","options":{},"handler":"__CHANNEL__:1"})");
      ASSERT_TRUE(made);
      const auto rid = made->json().as_array()[0].to_number<std::uint32_t>();
      // No answer while the menu is open.
      EXPECT_FALSE(h.invoke("plugin:menu|popup", fmt::format(R"({{"rid":{},"kind":"Menu"}})", rid), {},
                            "application/json", 300));
      // Shows that the missing answer is due to a menu that did open, and not to a popup that
      // never got that far.
      EXPECT_EQ(h.platform().popups().size(), 1u);
      if (quit_first) h.platform().terminate();
    }
    // Longer than the worker's poll: it wakes after the app went.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

}  // namespace
}  // namespace lomir::testing
