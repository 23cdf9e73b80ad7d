// The reader of the window record's written form. It is also built into the
// program that reads config/main_window.json while the program is built.
#include "config/window_record.hpp"

#include <boost/url/parse.hpp>
#include <cmath>
#include <fmt/format.h>
#include <span>
#include <unordered_map>
#include <utility>

#include "util/json.hpp"
#include "util/json_repeated_key.hpp"

namespace lomir::config {
namespace {

using boost::json::object;
using boost::json::value;

// ---- small readers -------------------------------------------------------

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // The loop indexes b by a's length, so unequal lengths have to leave first.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z is folded; bytes of multi-byte characters compare as they are.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Two names join as "`a` or `b`", three as "`a`, `b`, `c`"; an empty list gives an empty text.
std::string quoted_names(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += names.size() == 2 ? " or " : ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

// "one of" appears from three names on. For two names the message reads: unknown variant `x`,
// expected `default` or `fluentOverlay`.
Error unknown_variant(std::string_view got, std::span<const std::string_view> names) {
  return Error{fmt::format("unknown variant `{}`, expected {}{}", got, names.size() > 2 ? "one of " : "",
                           quoted_names(names))};
}

// The type inside the Result a reader returns, found without calling it. It lets the templates
// below take the reader as their only template argument.
template <auto Parse>
using parsed_t = typename decltype(Parse(std::declval<const value&>()))::value_type;

// null is an absent value; anything else goes to Parse.
template <auto Parse>
Result<std::optional<parsed_t<Parse>>> optional_of(const value& v) {
  // This is a successful result holding an empty optional, not an error.
  if (v.is_null()) return std::nullopt;
  auto parsed = Parse(v);
  if (!parsed) return std::unexpected(parsed.error());
  return std::optional<parsed_t<Parse>>(std::move(*parsed));
}

// A named variant out of a fixed list; the names and values arrays line up.
template <typename E, std::size_t N>
Result<E> by_name(const value& v, const std::array<std::string_view, N>& names,
                  const std::array<E, N>& values) {
  if (!v.is_string()) return std::unexpected(json::type_mismatch(v, "a string"));
  std::string_view s = v.get_string();
  // Names match exactly, letter case included, and the position found in names picks the entry of
  // values.
  for (std::size_t i = 0; i < N; ++i)
    if (s == names[i]) return values[i];
  return std::unexpected(unknown_variant(s, names));
}

// A null pointer means the key is missing; a key written with a JSON null still gives a pointer.
// The pointer refers into o, so it must not outlive it.
const value* member(const object& o, std::string_view key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &it->value();
}

// Only a missing key is reported here. A key present as null goes to Parse, which decides whether
// to take it.
template <auto Parse>
Result<parsed_t<Parse>> required(const object& o, std::string_view key) {
  const value* m = member(o, key);
  if (!m) return fail(fmt::format("missing field `{}`", key));
  return Parse(*m);
}

// A missing key and a null both give an empty optional, while a present value that Parse refuses
// is still an error.
template <auto Parse>
Result<std::optional<parsed_t<Parse>>> optional_member(const object& o, std::string_view key) {
  const value* m = member(o, key);
  if (!m) return std::nullopt;
  return optional_of<Parse>(*m);
}

// ---- value readers of the record's types ---------------------------------

Result<WindowUrl> read_window_url(const value& v) {
  if (!v.is_string()) return std::unexpected(json::type_mismatch(v, "a string"));
  std::string_view s = v.get_string();
  // Anything with a scheme is an external address; the rest is a frontend path.
  if (boost::urls::parse_absolute_uri(s)) return WindowUrl{WindowUrl::Kind::external, std::string(s)};
  // Text that does not parse as an absolute URI is no error: "index.html" lands here, and so does
  // an empty string.
  return WindowUrl{WindowUrl::Kind::app, std::string(s)};
}

// Takes true, false or an object such as {"width": 10, "height": 20}. Both margin keys are
// required, and other keys in the object are ignored.
Result<PreventOverflow> read_prevent_overflow(const value& v) {
  if (v.is_bool()) return PreventOverflow(v.get_bool());
  if (v.is_object()) {
    const auto& o = v.get_object();
    auto w = required<&json::as_u32>(o, "width");
    if (!w) return std::unexpected(w.error());
    auto h = required<&json::as_u32>(o, "height");
    if (!h) return std::unexpected(h.error());
    return PreventOverflow(OverflowMargin{*w, *h});
  }
  return std::unexpected(json::type_mismatch(v, "a boolean or a margin with `width` and `height`"));
}

// The parser reads a number past the range of f64 (1e999) as infinite; no
// size or position is.
Result<double> read_number(const value& v) {
  // An error from as_f64 skips the range check and is passed on by the last return.
  auto number = json::as_f64(v);
  if (number && !std::isfinite(*number))
    return fail("invalid value: a number out of range, expected a finite f64");
  return number;
}

// Both coordinates are required and go through read_number, so an infinite one is refused here as
// well.
Result<platform::LogicalPosition> read_position(const value& v) {
  if (!v.is_object()) return std::unexpected(json::type_mismatch(v, "a position with `x` and `y`"));
  const auto& o = v.get_object();
  auto x = required<&read_number>(o, "x");
  if (!x) return std::unexpected(x.error());
  auto y = required<&read_number>(o, "y");
  if (!y) return std::unexpected(y.error());
  return platform::LogicalPosition{*x, *y};
}

// Gives 0 to 15, or -1 for a character that is no hex digit. read_color_text refuses the -1 before
// it does any arithmetic with digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shared by the text reader and the general colour reader, so both errors list the same accepted
// forms.
constexpr std::string_view color_expectation =
    "a colour as `#rgb`, `#rgba`, `#rrggbb` or `#rrggbbaa`, an array of 3 or 4 bytes, or an "
    "object with `red`, `green`, `blue` and optional `alpha`";

// Checks the leading #, then every digit, then the length. A lone "#" passes the digit loop
// because there is nothing to check, and is refused by the length branches.
Result<platform::Rgba> read_color_text(std::string_view s) {
  auto bad = [&] {
    return fail(fmt::format("invalid value: string {}, expected {}", json::quote(s), color_expectation));
  };
  if (s.empty() || s[0] != '#') return bad();
  std::string_view hex = s.substr(1);
  for (char c : hex)
    if (hex_digit(c) < 0) return bad();
  // Alpha starts at 255, so the forms without an alpha part come out opaque.
  std::array<std::uint8_t, 4> ch{0, 0, 0, 255};
  if (hex.size() == 3 || hex.size() == 4) {
    // One digit stands for the same digit twice, and d * 16 + d is d * 17: f gives 255 and 8 gives
    // 136, the same as 88.
    for (std::size_t i = 0; i < hex.size(); ++i) ch[i] = std::uint8_t(hex_digit(hex[i]) * 17);
  } else if (hex.size() == 6 || hex.size() == 8) {
    // Two digits make one channel, high digit first: "#ff8000" gives 15 * 16 + 15 = 255, then 8 *
    // 16 + 0 = 128, then 0, and alpha keeps its 255.
    for (std::size_t i = 0; i < hex.size() / 2; ++i)
      ch[i] = std::uint8_t(hex_digit(hex[2 * i]) * 16 + hex_digit(hex[2 * i + 1]));
  } else {
    return bad();
  }
  return platform::Rgba{ch[0], ch[1], ch[2], ch[3]};
}

// The JSON type picks the form: text, array or object. All three end in the same four channels,
// with alpha 255 when it is left out.
Result<platform::Rgba> read_color(const value& v) {
  if (v.is_string()) return read_color_text(v.get_string());
  if (v.is_array()) {
    const auto& a = v.get_array();
    // The length has to be settled before the loop, since ch has room for four channels only.
    if (a.size() != 3 && a.size() != 4)
      return fail(fmt::format("invalid length {}, expected an array of 3 or 4 bytes", a.size()));
    std::array<std::uint8_t, 4> ch{0, 0, 0, 255};
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto b = json::as_u8(a[i]);
      if (!b) return std::unexpected(b.error());
      ch[i] = *b;
    }
    return platform::Rgba{ch[0], ch[1], ch[2], ch[3]};
  }
  if (v.is_object()) {
    const auto& o = v.get_object();
    auto r = required<&json::as_u8>(o, "red");
    if (!r) return std::unexpected(r.error());
    auto g = required<&json::as_u8>(o, "green");
    if (!g) return std::unexpected(g.error());
    auto b = required<&json::as_u8>(o, "blue");
    if (!b) return std::unexpected(b.error());
    auto a = optional_member<&json::as_u8>(o, "alpha");
    if (!a) return std::unexpected(a.error());
    // An alpha that is missing or null becomes 255, which is opaque.
    return platform::Rgba{*r, *g, *b, a->value_or(255)};
  }
  return std::unexpected(json::type_mismatch(v, color_expectation));
}

Result<EffectState> read_effect_state(const value& v) {
  static constexpr std::array<std::string_view, 3> names{"followsWindowActiveState", "active", "inactive"};
  static constexpr std::array<EffectState, 3> values{EffectState::follows_window_active_state,
                                                     EffectState::active, EffectState::inactive};
  return by_name(v, names, values);
}

// Wraps as_list with its element reader, so that the pair has one address that can be passed to
// required as a template argument.
Result<std::vector<std::string>> read_string_list(const value& v) {
  return json::as_list(v, json::as_string);
}

// Only `effects` is required: an empty object fails with "missing field `effects`", while the
// other three may be missing or null. The first member that fails ends the reading, and its error
// is passed on.
Result<WindowEffects> read_window_effects(const value& v) {
  if (!v.is_object()) return std::unexpected(json::type_mismatch(v, "struct WindowEffects"));
  const auto& o = v.get_object();
  WindowEffects fx;
  auto effects = required<&read_string_list>(o, "effects");
  if (!effects) return std::unexpected(effects.error());
  fx.effects = std::move(*effects);
  auto state = optional_member<&read_effect_state>(o, "state");
  if (!state) return std::unexpected(state.error());
  fx.state = *state;
  auto radius = optional_member<&read_number>(o, "radius");
  if (!radius) return std::unexpected(radius.error());
  fx.radius = *radius;
  auto color = optional_member<&read_color>(o, "color");
  if (!color) return std::unexpected(color.error());
  fx.color = *color;
  return fx;
}

// Unlike read_window_url, this treats a text that does not parse as an error. The result is a url
// owning its characters, since the parse result only views the JSON string.
Result<boost::urls::url> read_url(const value& v) {
  if (!v.is_string()) return std::unexpected(json::type_mismatch(v, "a string"));
  std::string_view s = v.get_string();
  auto parsed = boost::urls::parse_absolute_uri(s);
  if (!parsed) return fail(fmt::format("invalid value: string {}, expected an absolute URL", json::quote(s)));
  return boost::urls::url(*parsed);
}

// Lenient: "dark" in any letter case is dark, every other text is light.
Result<std::optional<platform::Theme>> read_theme(const value& v) {
  // Null is handled here because this reader returns the optional itself; its row in the table
  // uses it without optional_of.
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) return std::unexpected(json::type_mismatch(v, "a string"));
  return equals_ignoring_ascii_case(v.get_string(), "dark") ? platform::Theme::dark : platform::Theme::light;
}

// Lenient: "overlay" / "transparent" in any letter case, anything else visible.
Result<TitleBarStyle> read_title_bar_style(const value& v) {
  // The member is not optional, so a null is refused here like any other non-string. Leaving the
  // key out is the way to get the default.
  if (!v.is_string()) return std::unexpected(json::type_mismatch(v, "a string"));
  std::string_view s = v.get_string();
  if (equals_ignoring_ascii_case(s, "overlay")) return TitleBarStyle::overlay;
  if (equals_ignoring_ascii_case(s, "transparent")) return TitleBarStyle::transparent;
  return TitleBarStyle::visible;
}

Result<BackgroundThrottling> read_background_throttling(const value& v) {
  static constexpr std::array<std::string_view, 3> names{"disabled", "suspend", "throttle"};
  static constexpr std::array<BackgroundThrottling, 3> values{
      BackgroundThrottling::disabled, BackgroundThrottling::suspend, BackgroundThrottling::throttle};
  return by_name(v, names, values);
}

// The JSON name "default" stands for the enumerator standard, as default is a keyword in C++.
Result<ScrollBarStyle> read_scroll_bar_style(const value& v) {
  static constexpr std::array<std::string_view, 2> names{"default", "fluentOverlay"};
  static constexpr std::array<ScrollBarStyle, 2> values{ScrollBarStyle::standard,
                                                        ScrollBarStyle::fluent_overlay};
  return by_name(v, names, values);
}

// The array needs exactly 16 elements, each accepted by as_u8. One bad element refuses the whole
// value, so a partly filled identifier is never returned.
Result<std::array<std::uint8_t, 16>> read_identifier16(const value& v) {
  if (!v.is_array()) return std::unexpected(json::type_mismatch(v, "an array of 16 bytes"));
  const auto& a = v.get_array();
  if (a.size() != 16) return fail(fmt::format("invalid length {}, expected an array of 16 bytes", a.size()));
  std::array<std::uint8_t, 16> out{};
  for (std::size_t i = 0; i < 16; ++i) {
    auto b = json::as_u8(a[i]);
    if (!b) return std::unexpected(b.error());
    out[i] = *b;
  }
  return out;
}

// ---- setters --------------------------------------------------------------

using Setter = Result<void> (*)(const value&, WindowRecord&);

// One function is made for each member and reader pair, so all of them fit the plain Setter
// pointer. The member is assigned only after Parse succeeds; a refused value leaves it as it was.
template <auto Member, auto Parse>
Result<void> set(const value& v, WindowRecord& r) {
  auto parsed = Parse(v);
  if (!parsed) return std::unexpected(parsed.error());
  r.*Member = std::move(*parsed);
  return {};
}

// Short names for the readers used most in the table. The opt_ ones turn null into an absent value
// and belong to optional members.
constexpr auto boolean = &json::as_bool;
constexpr auto number = &read_number;
constexpr auto text = &json::as_string;
constexpr auto opt_number = &optional_of<&read_number>;
constexpr auto opt_text = &optional_of<&json::as_string>;

// ---- the key table -------------------------------------------------------

struct Field {
  // A view, so it has to point at text that lives as long as the table, as the string literals
  // below do.
  std::string_view name;  // camelCase
  Setter set;
  bool kebab = true;  // also accepted in kebab-case
};

// Binds a member and its reader at compile time. A reader whose result cannot be assigned to the
// member does not compile.
template <auto Member, auto Parse>
constexpr Field field(std::string_view name, bool kebab = true) {
  return Field{name, &set<Member, Parse>, kebab};
}

using W = WindowRecord;

// Declaration order: the order of the array form.
constexpr Field fields[] = {
    field<&W::label, text>("label"),
    field<&W::create, boolean>("create"),
    field<&W::url, &read_window_url>("url"),
    field<&W::user_agent, opt_text>("userAgent"),
    field<&W::drag_drop_enabled, boolean>("dragDropEnabled"),
    field<&W::center, boolean>("center"),
    field<&W::x, opt_number>("x"),
    field<&W::y, opt_number>("y"),
    field<&W::width, number>("width"),
    field<&W::height, number>("height"),
    field<&W::min_width, opt_number>("minWidth"),
    field<&W::min_height, opt_number>("minHeight"),
    field<&W::max_width, opt_number>("maxWidth"),
    field<&W::max_height, opt_number>("maxHeight"),
    field<&W::prevent_overflow, &optional_of<&read_prevent_overflow>>("preventOverflow"),
    field<&W::resizable, boolean>("resizable"),
    field<&W::maximizable, boolean>("maximizable"),
    field<&W::minimizable, boolean>("minimizable"),
    field<&W::closable, boolean>("closable"),
    field<&W::title, text>("title"),
    field<&W::fullscreen, boolean>("fullscreen"),
    field<&W::focus, boolean>("focus"),
    field<&W::focusable, boolean>("focusable"),
    field<&W::transparent, boolean>("transparent"),
    field<&W::maximized, boolean>("maximized"),
    field<&W::visible, boolean>("visible"),
    field<&W::decorations, boolean>("decorations"),
    field<&W::always_on_bottom, boolean>("alwaysOnBottom"),
    field<&W::always_on_top, boolean>("alwaysOnTop"),
    field<&W::visible_on_all_workspaces, boolean>("visibleOnAllWorkspaces"),
    field<&W::content_protected, boolean>("contentProtected"),
    field<&W::skip_taskbar, boolean>("skipTaskbar"),
    field<&W::window_classname, opt_text>("windowClassname", false),
    field<&W::theme, &read_theme>("theme"),
    field<&W::title_bar_style, &read_title_bar_style>("titleBarStyle"),
    field<&W::traffic_light_position, &optional_of<&read_position>>("trafficLightPosition"),
    field<&W::hidden_title, boolean>("hiddenTitle"),
    field<&W::accept_first_mouse, boolean>("acceptFirstMouse"),
    field<&W::tabbing_identifier, opt_text>("tabbingIdentifier"),
    field<&W::additional_browser_args, opt_text>("additionalBrowserArgs"),
    field<&W::shadow, boolean>("shadow"),
    field<&W::window_effects, &optional_of<&read_window_effects>>("windowEffects"),
    field<&W::incognito, boolean>("incognito"),
    field<&W::parent, opt_text>("parent"),
    field<&W::proxy_url, &optional_of<&read_url>>("proxyUrl"),
    field<&W::zoom_hotkeys_enabled, boolean>("zoomHotkeysEnabled"),
    field<&W::browser_extensions_enabled, boolean>("browserExtensionsEnabled"),
    field<&W::use_https_scheme, boolean>("useHttpsScheme"),
    field<&W::devtools, &optional_of<&json::as_bool>>("devtools"),
    field<&W::background_color, &optional_of<&read_color>>("backgroundColor"),
    field<&W::background_throttling, &optional_of<&read_background_throttling>>("backgroundThrottling"),
    field<&W::javascript_disabled, boolean>("javascriptDisabled"),
    field<&W::allow_link_preview, boolean>("allowLinkPreview"),
    field<&W::disable_input_accessory_view, boolean>("disableInputAccessoryView"),
    field<&W::data_directory, opt_text>("dataDirectory"),
    field<&W::data_store_identifier, &optional_of<&read_identifier16>>("dataStoreIdentifier"),
    field<&W::scroll_bar_style, &read_scroll_bar_style>("scrollBarStyle"),
    field<&W::activity_name, opt_text>("activityName"),
    field<&W::created_by_activity_name, opt_text>("createdByActivityName"),
    field<&W::requested_by_scene_identifier, opt_text>("requestedBySceneIdentifier"),
    field<&W::general_autofill_enabled, boolean>("generalAutofillEnabled"),
};
// Checks the count, not the order. A new member needs a row at its place in the table and a higher
// count, because from_object sizes its seen array and from_array limits its length by that
// constant. A row put in the wrong place compiles but shifts the meaning of the array form.
static_assert(std::size(fields) == window_record_key_count);

// Each capital becomes a dash and its small letter: "minWidth" gives "min-width", and
// "useHttpsScheme" gives "use-https-scheme". A name without capitals comes back unchanged.
std::string kebab_case(std::string_view camel) {
  std::string out;
  for (char c : camel) {
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += char(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// Every accepted spelling, mapped to its index in `fields`.
const std::unordered_map<std::string, std::size_t>& spellings() {
  // Built once, on the first call, and only read afterwards, so the reference handed out stays
  // valid.
  static const auto table = [] {
    std::unordered_map<std::string, std::size_t> t;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      t.emplace(std::string(fields[i].name), i);
      // For a name without capitals, such as "label", both spellings are equal and emplace leaves
      // the first entry in place.
      if (fields[i].kebab) t.emplace(kebab_case(fields[i].name), i);
      // This key alone is also accepted in snake_case. The literal must match the name in the
      // table, or the extra spelling silently disappears.
      if (fields[i].name == "disableInputAccessoryView") t.emplace("disable_input_accessory_view", i);
    }
    return t;
  }();
  return table;
}

// The lookup is exact: "userAgent" and "user-agent" find the same row, while "useragent" finds
// none.
std::optional<std::size_t> field_index(std::string_view key) {
  const auto& t = spellings();
  auto it = t.find(std::string(key));
  if (it == t.end()) return std::nullopt;
  return it->second;
}

// A value the key's type refuses, named by the key so a maker editing the
// record finds it.
Result<void> set_field(const Field& f, const value& v, WindowRecord& r) {
  // The message carries the camelCase name from the table, even when the key was written in
  // kebab-case.
  if (auto ok = f.set(v, r); !ok) return fail(fmt::format("`{}`: {}", f.name, ok.error().message));
  return {};
}

// Starts from a record of defaults and overwrites what the object names, so missing keys keep
// their initialisers. The first unknown, repeated or refused key ends the reading, and the partly
// filled record is dropped.
Result<WindowRecord> from_object(const object& o) {
  WindowRecord r;
  // Indexed by table row, not by spelling, so "userAgent" and "user-agent" in one object count as
  // the same key.
  std::array<bool, window_record_key_count> seen{};
  for (const auto& kv : o) {
    std::string_view key = kv.key();
    auto idx = field_index(key);
    if (!idx) return fail(fmt::format("unknown field `{}`", key));
    if (seen[*idx]) return fail(fmt::format("duplicate field `{}`", fields[*idx].name));
    seen[*idx] = true;
    if (auto ok = set_field(fields[*idx], kv.value(), r); !ok) return std::unexpected(ok.error());
  }
  return r;
}

// Element i goes to row i of the table: ["main", false] sets label and create, and the other 59
// members keep their defaults. A null is not skipped; it goes to that row's reader like any other
// value.
Result<WindowRecord> from_array(const boost::json::array& a) {
  // Has to come before the loop, which indexes the table by element position. An empty array
  // passes and gives the default record.
  if (a.size() > window_record_key_count)
    return fail(
        fmt::format("invalid length {}, expected at most {} elements", a.size(), window_record_key_count));
  WindowRecord r;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (auto ok = set_field(fields[i], a[i], r); !ok) return std::unexpected(ok.error());
  return r;
}

}  // namespace

// Parses first, then looks for repeated keys, then picks the object or the array form. Text that
// is not JSON therefore reports the parse error, and a repeated key is reported before an unknown
// key or a refused value.
Result<WindowRecord> window_record_from_json(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return std::unexpected(v.error());
  // Searches the text, because a parsed JSON object holds each key once and no longer shows the
  // repetition. Two spellings of one key differ as text; from_object catches those.
  if (auto repeated = json::first_repeated_key(text)) {
    // Written twice, "user-agent" is reported as `userAgent`; a nested or unknown key is reported
    // without this renaming.
    std::string key = std::move(repeated->key);
    // At the record's own level, name the key as the record knows it.
    if (repeated->depth == 1 && v->is_object())
      if (auto idx = field_index(key)) key = std::string(fields[*idx].name);
    return fail(fmt::format("duplicate field `{}`", key));
  }
  if (v->is_object()) return from_object(v->get_object());
  if (v->is_array()) return from_array(v->get_array());
  // Valid JSON of another type, such as a number, a string or null, ends here.
  return std::unexpected(json::type_mismatch(*v, "a window record"));
}

}  // namespace lomir::config
