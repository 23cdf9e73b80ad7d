/*
 * Checks how a window record is read from JSON. A table of keys with non-default values is turned
 * into a camel-case object, a kebab-case object and a plain array, and all three must produce the
 * record that is filled in by hand. A second table holds single inputs, each with either the
 * changes it makes to a default record or the exact error text. The remaining tests cover empty
 * input, an array that is too long, and how the main window differs from the defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "config/window_record.hpp"

namespace lomir::config {
namespace {

// Every key in declaration order with a value that differs from its default.
const std::vector<std::pair<std::string, std::string>> every_key = {
    {"label", R"("aux")"},
    {"create", "false"},
    {"url", R"("https://example.org/page")"},
    {"userAgent", R"("UA/1")"},
    {"dragDropEnabled", "false"},
    {"center", "true"},
    {"x", "1"},
    {"y", "2.5"},
    {"width", "3"},
    {"height", "4"},
    {"minWidth", "5"},
    {"minHeight", "6"},
    {"maxWidth", "7"},
    {"maxHeight", "8"},
    {"preventOverflow", R"({"width": 9, "height": 10})"},
    {"resizable", "false"},
    {"maximizable", "false"},
    {"minimizable", "false"},
    {"closable", "false"},
    {"title", R"("T")"},
    {"fullscreen", "true"},
    {"focus", "false"},
    {"focusable", "false"},
    {"transparent", "true"},
    {"maximized", "true"},
    {"visible", "false"},
    {"decorations", "false"},
    {"alwaysOnBottom", "true"},
    {"alwaysOnTop", "true"},
    {"visibleOnAllWorkspaces", "true"},
    {"contentProtected", "true"},
    {"skipTaskbar", "true"},
    {"windowClassname", R"("cls")"},
    {"theme", R"("dark")"},
    {"titleBarStyle", R"("overlay")"},
    {"trafficLightPosition", R"({"x": 11, "y": 12})"},
    {"hiddenTitle", "true"},
    {"acceptFirstMouse", "true"},
    {"tabbingIdentifier", R"("tab")"},
    {"additionalBrowserArgs", R"("--a")"},
    {"shadow", "false"},
    {"windowEffects", R"({"effects": ["blur"], "state": "active", "radius": 13, "color": "#010203"})"},
    {"incognito", "true"},
    {"parent", R"("main")"},
    {"proxyUrl", R"("http://proxy.example:8080")"},
    {"zoomHotkeysEnabled", "true"},
    {"browserExtensionsEnabled", "true"},
    {"useHttpsScheme", "true"},
    {"devtools", "false"},
    {"backgroundColor", "[1, 2, 3, 4]"},
    {"backgroundThrottling", R"("throttle")"},
    {"javascriptDisabled", "true"},
    {"allowLinkPreview", "false"},
    {"disableInputAccessoryView", "true"},
    {"dataDirectory", R"("/tmp/d")"},
    {"dataStoreIdentifier", "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]"},
    {"scrollBarStyle", R"("fluentOverlay")"},
    {"activityName", R"("a")"},
    {"createdByActivityName", R"("b")"},
    {"requestedBySceneIdentifier", R"("c")"},
    {"generalAutofillEnabled", "false"},
};

// Sets by hand what the key table says in JSON, without going through the parser. The two have to
// change together: a value altered in only one of them fails the comparison.
WindowRecord every_key_record() {
  WindowRecord r;
  r.label = "aux";
  r.create = false;
  // An address with a scheme is expected as an external URL, while a bare path such as
  // `pages/a.html` is expected as an app path.
  r.url = {WindowUrl::Kind::external, "https://example.org/page"};
  r.user_agent = "UA/1";
  r.drag_drop_enabled = false;
  r.center = true;
  r.x = 1;
  r.y = 2.5;
  r.width = 3;
  r.height = 4;
  r.min_width = 5;
  r.min_height = 6;
  r.max_width = 7;
  r.max_height = 8;
  // The JSON key takes either a margin object, as here, or a plain boolean, which has a case of
  // its own further down.
  r.prevent_overflow = OverflowMargin{9, 10};
  r.resizable = r.maximizable = r.minimizable = r.closable = false;
  r.title = "T";
  r.fullscreen = true;
  r.focus = r.focusable = false;
  r.transparent = r.maximized = true;
  r.visible = r.decorations = false;
  r.always_on_bottom = r.always_on_top = r.visible_on_all_workspaces = true;
  r.content_protected = r.skip_taskbar = true;
  r.window_classname = "cls";
  r.theme = platform::Theme::dark;
  r.title_bar_style = TitleBarStyle::overlay;
  r.traffic_light_position = platform::LogicalPosition{11, 12};
  r.hidden_title = r.accept_first_mouse = true;
  r.tabbing_identifier = "tab";
  r.additional_browser_args = "--a";
  r.shadow = false;
  // The colour `#010203` has no alpha digits, so full opacity, 255, is expected.
  r.window_effects = WindowEffects{{"blur"}, EffectState::active, 13.0, platform::Rgba{1, 2, 3, 255}};
  r.incognito = true;
  r.parent = "main";
  r.proxy_url = boost::urls::url("http://proxy.example:8080");
  r.zoom_hotkeys_enabled = r.browser_extensions_enabled = r.use_https_scheme = true;
  r.devtools = false;
  // The fourth array element is the alpha value, set to 4 so that it cannot be mistaken for the
  // default of 255.
  r.background_color = platform::Rgba{1, 2, 3, 4};
  r.background_throttling = BackgroundThrottling::throttle;
  r.javascript_disabled = true;
  r.allow_link_preview = false;
  r.disable_input_accessory_view = true;
  r.data_directory = "/tmp/d";
  r.data_store_identifier =
      std::array<std::uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  r.scroll_bar_style = ScrollBarStyle::fluent_overlay;
  r.activity_name = "a";
  r.created_by_activity_name = "b";
  r.requested_by_scene_identifier = "c";
  r.general_autofill_enabled = false;
  return r;
}

// The kebab-case spelling of a key (`windowClassname` has none).
std::string kebab(const std::string& camel) {
  // The parser refuses `window-classname` as an unknown field, so this key keeps its camel-case
  // form even in the kebab-case object.
  if (camel == "windowClassname") return camel;
  // `$&` puts the matched capital back after the hyphen, and the next step lowers it:
  // `dragDropEnabled` becomes `drag-Drop-Enabled` and then `drag-drop-enabled`.
  std::string out = std::regex_replace(camel, std::regex("[A-Z]"), "-$&");
  // The parameter is unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// Builds one JSON object from the key table, passing each key through `spell`. Values are pasted
// in as they stand, so a string in the table must already carry its JSON quotes.
std::string object_text(const std::function<std::string(const std::string&)>& spell) {
  std::string s = "{";
  for (const auto& [key, value] : every_key) {
    // A size above 1 means that something already follows the opening brace, so no comma comes
    // before the first key.
    if (s.size() > 1) s += ",";
    s += "\"" + spell(key) + "\":" + value;
  }
  return s + "}";
}

TEST(WindowRecordJson, EveryKeyInEverySpellingAndTheArrayForm) {
  // A key added to the record but not to the table stops the test here, instead of going untested.
  ASSERT_EQ(every_key.size(), window_record_key_count);
  const WindowRecord expected = every_key_record();
  // If the expected record equalled the default one, a parser that ignored its input would pass
  // the checks below.
  ASSERT_NE(expected, WindowRecord{});

  std::string array = "[";
  // The array form has no names, so a value's position alone picks its key. The table must
  // therefore keep the declaration order of the record.
  for (const auto& [key, value] : every_key) array += (array.size() > 1 ? "," : "") + value;
  array += "]";

  for (const std::string& text :
       {object_text([](auto& k) { return k; }), object_text([](auto& k) { return kebab(k); }), array}) {
    SCOPED_TRACE(text);
    auto r = window_record_from_json(text);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, expected);
  }
}

TEST(WindowRecordJson, EmptyRecordIsAPlainVisibleWindow) {
  auto r = window_record_from_json("{}");
  ASSERT_TRUE(r) << r.error().message;
  // Ties the defaults used for JSON to those of the C++ type. The lines after it pin some actual
  // values, which this comparison would not notice changing on both sides.
  EXPECT_EQ(*r, WindowRecord{});
  EXPECT_EQ(r->label, "main");
  EXPECT_EQ(r->url, (WindowUrl{WindowUrl::Kind::app, "index.html"}));
  EXPECT_EQ(r->width, 800.0);
  EXPECT_EQ(r->height, 600.0);
  EXPECT_TRUE(r->visible && r->resizable && r->create && r->decorations);
  EXPECT_EQ(r->title, "LOMIR Window");
  EXPECT_FALSE(r->theme.has_value());
  EXPECT_EQ(r->title_bar_style, TitleBarStyle::visible);
  // An empty array behaves like an empty object: each position it lacks keeps its default.
  EXPECT_EQ(*window_record_from_json("[]"), WindowRecord{});
}

// One input with its outcome. When `error` is set, `expect` is not called and may stay empty.
// Otherwise it must hold a function, even one that changes nothing, because calling an empty
// std::function throws.
struct Case {
  const char* text;
  std::function<void(WindowRecord&)> expect;  // changes from the default record
  const char* error = nullptr;                // or the exact error text
};

// Spellings are mapped to one key before repeats are looked for, so `min-width` next to `minWidth`
// is a duplicate, and the error uses the camel-case name. Snake case is not accepted in general:
// `min_width` is unknown, while `disable_input_accessory_view` is taken.
TEST(WindowRecordJson, Cases) {
  // Unknown words are not treated alike. `theme` falls back to light and `titleBarStyle` keeps its
  // default, but `backgroundThrottling` and `scrollBarStyle` report an error. Null is accepted for
  // optional keys such as `x` and refused for `width`. A wrong value is reported with its key in
  // front, whereas duplicate and unknown fields are reported without one.
  const Case cases[] = {
      // Spellings and repeats.
      {R"({"min-width": 300})", [](auto& r) { r.min_width = 300; }},
      {R"({"minWidth": 1, "min-width": 2})", {}, "duplicate field `minWidth`"},
      {R"({"min-width": 1, "minWidth": 2})", {}, "duplicate field `minWidth`"},
      {R"({"minWidth": 1, "minWidth": 2})", {}, "duplicate field `minWidth`"},
      {R"({"min-width": 1, "min-width": 2})", {}, "duplicate field `minWidth`"},
      {R"({"window-classname": "c"})", {}, "unknown field `window-classname`"},
      {R"({"disable_input_accessory_view": true})", [](auto& r) { r.disable_input_accessory_view = true; }},
      {R"({"disable-input-accessory-view": true})", [](auto& r) { r.disable_input_accessory_view = true; }},
      {R"({"disable_input_accessory_view": true, "disableInputAccessoryView": false})",
       {},
       "duplicate field `disableInputAccessoryView`"},
      {R"({"disable-input-accessory-view": true, "disable_input_accessory_view": true})",
       {},
       "duplicate field `disableInputAccessoryView`"},
      {R"({"windowClassname": "c"})", [](auto& r) { r.window_classname = "c"; }},
      {R"({"window_classname": "c"})", {}, "unknown field `window_classname`"},
      {R"({"foo": 1})", {}, "unknown field `foo`"},
      {R"({"MinWidth": 1})", {}, "unknown field `MinWidth`"},
      {R"({"min_width": 1})", {}, "unknown field `min_width`"},
      {R"({"preventOverflow": {"width": 1, "width": 2, "height": 3}})", {}, "duplicate field `width`"},
      // Lenient texts.
      {R"({"theme": "DARK"})", [](auto& r) { r.theme = platform::Theme::dark; }},
      {R"({"theme": "Dark"})", [](auto& r) { r.theme = platform::Theme::dark; }},
      {R"({"theme": "dark mode"})", [](auto& r) { r.theme = platform::Theme::light; }},
      {R"({"theme": "light"})", [](auto& r) { r.theme = platform::Theme::light; }},
      {R"({"theme": null})", [](auto&) {}},
      {R"({"theme": 5})", {}, "`theme`: invalid type: integer `5`, expected a string"},
      {R"({"titleBarStyle": "Overlay"})", [](auto& r) { r.title_bar_style = TitleBarStyle::overlay; }},
      {R"({"title-bar-style": "TRANSPARENT"})",
       [](auto& r) { r.title_bar_style = TitleBarStyle::transparent; }},
      {R"({"titleBarStyle": "overlay!"})", [](auto&) {}},
      {R"({"titleBarStyle": ""})", [](auto&) {}},
      // Types.
      {R"({"width": "wide"})", {}, R"(`width`: invalid type: string "wide", expected f64)"},
      {R"({"width": null})", {}, "`width`: invalid type: null, expected f64"},
      {R"({"width": 1e999})", {}, "`width`: invalid value: a number out of range, expected a finite f64"},
      {R"({"trafficLightPosition": {"x": -1e400, "y": 0}})",
       {},
       "`trafficLightPosition`: invalid value: a number out of range, expected a finite f64"},
      {R"({"visible": 1})", {}, "`visible`: invalid type: integer `1`, expected a boolean"},
      {R"({"x": null, "y": 7})", [](auto& r) { r.y = 7.0; }},
      {R"({"url": "pages/a.html"})",
       [](auto& r) {
         // There is no scheme in the text, so it is kept as a path within the app.
         r.url = {WindowUrl::Kind::app, "pages/a.html"};
       }},
      {R"({"preventOverflow": true})", [](auto& r) { r.prevent_overflow = true; }},
      {R"({"preventOverflow": {"width": 1}})", {}, "`preventOverflow`: missing field `height`"},
      {R"({"preventOverflow": "x"})",
       {},
       R"(`preventOverflow`: invalid type: string "x", expected a boolean or a margin with `width` and `height`)"},
      {R"({"backgroundColor": "#ff000080"})",
       [](auto& r) {
         // Of eight digits the last two are the alpha value: hexadecimal 80 is 128.
         r.background_color = platform::Rgba{255, 0, 0, 128};
       }},
      {R"({"backgroundColor": "#abc"})",
       [](auto& r) {
         // Each of three digits is doubled: `a` becomes hexadecimal aa, which is 170, `b` gives
         // 187 and `c` gives 204. Alpha is filled in as 255.
         r.background_color = platform::Rgba{170, 187, 204, 255};
       }},
      {R"({"backgroundColor": {"red": 1, "green": 2, "blue": 3}})",
       [](auto& r) {
         // The object form may leave out alpha, which then becomes 255.
         r.background_color = platform::Rgba{1, 2, 3, 255};
       }},
      {R"({"backgroundColor": [1, 2]})",
       {},
       "`backgroundColor`: invalid length 2, expected an array of 3 or 4 bytes"},
      {R"({"backgroundColor": [1, 2, 256]})",
       {},
       "`backgroundColor`: invalid value: integer `256`, expected u8"},
      {R"({"backgroundThrottling": "sometimes"})",
       {},
       "`backgroundThrottling`: unknown variant `sometimes`, expected one of `disabled`, `suspend`, "
       "`throttle`"},
      {R"({"scrollBarStyle": "thin"})",
       {},
       "`scrollBarStyle`: unknown variant `thin`, expected `default` or `fluentOverlay`"},
      {R"({"dataStoreIdentifier": [1, 2, 3]})",
       {},
       "`dataStoreIdentifier`: invalid length 3, expected an array of 16 bytes"},
      {R"({"proxyUrl": "not a url"})",
       {},
       R"(`proxyUrl`: invalid value: string "not a url", expected an absolute URL)"},
      // Shapes.
      {R"(["win2", false])",
       [](auto& r) {
         // An array may end early. Only the first two positions, label and create, are given, and
         // the rest of the record stays at its defaults.
         r.label = "win2";
         r.create = false;
       }},
      {R"(["main", true, "index.html", null, true, false, null, null, 1024, 768])",
       [](auto& r) {
         // Width and height are the ninth and tenth positions. The eight values before them repeat
         // the defaults, with null for the optional user agent, x and y, so only these two fields
         // change.
         r.width = 1024;
         r.height = 768;
       }},
      {R"(["main", true, "index.html", null, true, false, null, null, 1, 2, null, null, null, null,
           {"width": 1, "width": 2, "height": 3}])",
       {},
       "duplicate field `width`"},
      {R"([5])", {}, "`label`: invalid type: integer `5`, expected a string"},
      {R"("main")", {}, R"(invalid type: string "main", expected a window record)"},
      {"{", {}, "EOF while parsing a value at line 1 column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = window_record_from_json(c.text);
    // The error text is compared in full, so a reworded message in the parser needs the same
    // change in the table.
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.error);
    } else {
      ASSERT_TRUE(r) << r.error().message;
      // Starting from a default record and comparing the whole also catches an input that disturbs
      // a field it does not name.
      WindowRecord expected;
      c.expect(expected);
      EXPECT_EQ(*r, expected);
    }
  }
}

TEST(WindowRecordJson, ArrayLongerThanTheRecordIsRejected) {
  std::string text = "[";
  // The loop runs up to and including the key count, which makes one element too many: 62 for 61
  // keys. `width` refuses null, so the expected message also shows that the length error wins over
  // errors in single elements.
  for (std::size_t i = 0; i <= window_record_key_count; ++i) text += i == 0 ? "null" : ",null";
  auto r = window_record_from_json(text + "]");
  ASSERT_FALSE(r);
  // The numbers are written out, so a new key in the record means raising both of them.
  EXPECT_EQ(r.error().message, "invalid length 62, expected at most 61 elements");
}

TEST(MainWindowRecord, DiffersFromTheEmptyRecordInFiveKeysOnly) {
  const WindowRecord main = main_window_record();
  EXPECT_EQ(main.title, "罗米尔工作站 · LOMIR");
  // UTF-8 bytes again: six characters of three bytes are 18, the middle dot takes 2, its two
  // spaces 2 and `LOMIR` 5, which makes 27.
  EXPECT_EQ(main.title.size(), 27u);
  EXPECT_EQ(main.width, 1440.0);
  EXPECT_EQ(main.height, 920.0);
  EXPECT_EQ(main.min_width, 980.0);
  EXPECT_EQ(main.min_height, 640.0);

  const WindowRecord empty;
  // Each of the five has to differ by itself. The reset below would hide a field that had fallen
  // back to its default.
  EXPECT_NE(main.title, empty.title);
  EXPECT_NE(main.width, empty.width);
  EXPECT_NE(main.height, empty.height);
  EXPECT_NE(main.min_width, empty.min_width);
  EXPECT_NE(main.min_height, empty.min_height);
  // With the five fields put back in a copy, the rest must equal an empty record, so a sixth
  // changed key fails here whichever one it is.
  WindowRecord rest = main;
  rest.title = empty.title;
  rest.width = empty.width;
  rest.height = empty.height;
  rest.min_width = empty.min_width;
  rest.min_height = empty.min_height;
  EXPECT_EQ(rest, empty);
}

}  // namespace
}  // namespace lomir::config
