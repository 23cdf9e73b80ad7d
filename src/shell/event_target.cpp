/*
 * Converts event targets to and from JSON, decides whether an emitted target reaches a listener,
 * and checks event names. The kind_names table drives both conversions: info finds a row by kind
 * for writing, from_json finds one by name for reading, and the labelled flag tells both whether a
 * label belongs. Name checking walks the text one code point at a time.
 */
#include "shell/event_target.hpp"

#include <array>
#include <cwctype>
#include <fmt/format.h>
#include <locale.h>
#include <wctype.h>

#include "util/json.hpp"

namespace lomir::shell {
namespace {
struct KindName {
  EventTarget::Kind kind;
  std::string_view name;
  bool labelled;
};
constexpr std::array<KindName, 6> kind_names{{
    {EventTarget::Kind::any, "Any", false},
    {EventTarget::Kind::any_label, "AnyLabel", true},
    {EventTarget::Kind::app, "App", false},
    {EventTarget::Kind::window, "Window", true},
    {EventTarget::Kind::webview, "Webview", true},
    {EventTarget::Kind::webview_window, "WebviewWindow", true},
}};

const KindName& info(EventTarget::Kind kind) {
  for (const auto& k : kind_names)
    if (k.kind == kind) return k;
  // Reached only by a kind with no row in the table, which would then be written as `Any`; a new
  // kind needs its own row.
  return kind_names[0];
}

// Decodes one UTF-8 code point; returns false on malformed input.
bool next_code_point(std::string_view s, std::size_t& i, char32_t& out) {
  auto b0 = static_cast<unsigned char>(s[i]);
  // The leading bits give the length, with 0 for a byte that cannot start a sequence. For C3 A9,
  // 0xC3 >> 5 is 6, so two bytes: (0x03 << 6) | 0x29 gives U+00E9. The caller keeps i below
  // s.size(); on failure i and out stay unchanged.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + std::size_t(len) > s.size()) return false;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + std::size_t(k)]);
    if ((b >> 6) != 0x2) return false;
    cp = (cp << 6) | (b & 0x3F);
  }
  i += std::size_t(len);
  out = cp;
  return true;
}
}  // namespace

bool EventTarget::has_label() const { return info(kind).labelled; }

std::string EventTarget::to_json() const {
  if (!has_label()) return fmt::format(R"({{"kind":"{}"}})", info(kind).name);
  return fmt::format(R"({{"kind":"{}","label":{}}})", info(kind).name, json::quote(label));
}

Result<EventTarget> EventTarget::from_json(const boost::json::value& v) {
  if (!v.is_object()) return std::unexpected(json::type_mismatch(v, "internally tagged enum EventTarget"));
  const auto& obj = v.get_object();
  auto kind_it = obj.find("kind");
  if (kind_it == obj.end()) return fail("missing field `kind`");
  auto kind_text = json::as_string(kind_it->value());
  if (!kind_text) return std::unexpected(kind_text.error());
  for (const auto& k : kind_names) {
    if (k.name != *kind_text) continue;
    EventTarget target{k.kind, {}};
    // A label sent along with `Any` or `App` is ignored, and the target's own stays empty.
    if (k.labelled) {
      auto label_it = obj.find("label");
      if (label_it == obj.end()) return fail("missing field `label`");
      auto label = json::as_string(label_it->value());
      if (!label) return std::unexpected(label.error());
      target.label = std::move(*label);
    }
    return target;
  }
  return fail(
      fmt::format("unknown variant `{}`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
                  "`WebviewWindow`",
                  *kind_text));
}

// The two sides are not interchangeable. An emit to AnyLabel `main` reaches a Window listener
// `main`, and so does an emit to Window `main`, but the latter passes over a WebviewWindow
// listener `main`.
bool target_matches(const EventTarget& emitted, const EventTarget& listener) {
  using K = EventTarget::Kind;
  if (listener.kind == K::any) return true;
  switch (emitted.kind) {
    case K::any:
      return true;
    case K::app:
      return listener.kind == K::app;
    case K::any_label:
      // The has_label test keeps out App listeners, whose empty label would otherwise equal an
      // empty emitted one.
      return listener.has_label() && listener.label == emitted.label;
    case K::window:
    case K::webview:
    case K::webview_window:
      return listener.label == emitted.label &&
             (listener.kind == K::any_label || listener.kind == emitted.kind);
  }
  return false;
}

bool is_valid_event_name(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size()) {
    char32_t cp;
    if (!next_code_point(name, i, cp)) return false;
    if (cp == '-' || cp == '/' || cp == ':' || cp == '_') continue;
    if (cp < 0x80) {
      if (!std::isalnum(static_cast<int>(cp))) return false;
      continue;
    }
    // Unicode classes need a UTF-8 locale whatever the process locale is.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    // If the locale could not be created, any name with a non-ASCII character is refused.
    if (utf8 == locale_t(0) || !iswalnum_l(static_cast<wint_t>(cp), utf8)) return false;
  }
  return true;
}

}  // namespace lomir::shell
