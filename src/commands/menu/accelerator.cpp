/*
 * Turns shortcut text into a MenuAccelerator and screens out keys that native menus cannot take.
 * Parsing splits the text at its last "+": the right side is the key, and the left side is
 * consumed piece by piece as modifiers that set flags on the result. Names are upper-cased before
 * matching, and the key is then mapped to one canonical spelling. The native check compares
 * against those canonical spellings, so it belongs after parsing. No state is kept between calls.
 */
#include "commands/menu/accelerator.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

namespace lomir::commands::menu {
namespace {

// Returns a view into the caller's buffer, so the result must not outlive the text it was cut
// from.
std::string_view trim(std::string_view s) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(blanks);
  // All-blank input ends here as an empty view; going on would call substr with npos, which
  // throws.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Changes ASCII letters only, whatever the locale; other bytes pass through and then match no
// name.
std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// Applies one modifier name; false when it is none.
bool apply_modifier(std::string_view name, platform::MenuAccelerator& acc) {
  const auto n = upper(name);
  // Each assignment yields true, so one expression sets the flag and reports a match. Naming a
  // modifier twice just sets the same flag again.
  if (n == "ALT" || n == "OPTION") return acc.alt = true;
  if (n == "CTRL" || n == "CONTROL") return acc.control = true;
  if (n == "CMD" || n == "COMMAND" || n == "SUPER") return acc.super = true;
  if (n == "SHIFT") return acc.shift = true;
  if (n == "CMDORCTRL" || n == "CMDORCONTROL" || n == "COMMANDORCTRL" || n == "COMMANDORCONTROL")
    return acc.control = true;
  return false;
}

struct Alias {
  std::string_view upper_name;
  std::string_view canonical;
};

// Left column in upper case, because the lookup compares it with an already upper-cased key.
// Several spellings may share one canonical name: "ESC" and "ESCAPE" both give "Escape".
constexpr Alias kKeyAliases[] = {
    {"`", "Backquote"},
    {"BACKQUOTE", "Backquote"},
    {"\\", "Backslash"},
    {"BACKSLASH", "Backslash"},
    {"[", "BracketLeft"},
    {"BRACKETLEFT", "BracketLeft"},
    {"]", "BracketRight"},
    {"BRACKETRIGHT", "BracketRight"},
    {",", "Comma"},
    {"COMMA", "Comma"},
    {"=", "Equal"},
    {"EQUAL", "Equal"},
    {"-", "Minus"},
    {"MINUS", "Minus"},
    {".", "Period"},
    {"PERIOD", "Period"},
    {"'", "Quote"},
    {"QUOTE", "Quote"},
    {";", "Semicolon"},
    {"SEMICOLON", "Semicolon"},
    {"/", "Slash"},
    {"SLASH", "Slash"},
    {"BACKSPACE", "Backspace"},
    {"CAPSLOCK", "CapsLock"},
    {"ENTER", "Enter"},
    {"SPACE", "Space"},
    {"TAB", "Tab"},
    {"DELETE", "Delete"},
    {"END", "End"},
    {"HOME", "Home"},
    {"INSERT", "Insert"},
    {"PAGEDOWN", "PageDown"},
    {"PAGEUP", "PageUp"},
    {"PRINTSCREEN", "PrintScreen"},
    {"SCROLLLOCK", "ScrollLock"},
    {"ESCAPE", "Escape"},
    {"ESC", "Escape"},
    {"UP", "Up"},
    {"ARROWUP", "Up"},
    {"DOWN", "Down"},
    {"ARROWDOWN", "Down"},
    {"LEFT", "Left"},
    {"ARROWLEFT", "Left"},
    {"RIGHT", "Right"},
    {"ARROWRIGHT", "Right"},
    {"NUMADD", "NumAdd"},
    {"NUMPLUS", "NumAdd"},
    {"NUMPADADD", "NumAdd"},
    {"NUMPADPLUS", "NumAdd"},
    {"NUMDECIMAL", "NumDecimal"},
    {"NUMPADDECIMAL", "NumDecimal"},
    {"NUMDIVIDE", "NumDivide"},
    {"NUMPADDIVIDE", "NumDivide"},
    {"NUMENTER", "NumEnter"},
    {"NUMPADENTER", "NumEnter"},
    {"NUMEQUAL", "NumEqual"},
    {"NUMPADEQUAL", "NumEqual"},
    {"NUMMULTIPLY", "NumMultiply"},
    {"NUMPADMULTIPLY", "NumMultiply"},
    {"NUMSUBTRACT", "NumSubtract"},
    {"NUMPADSUBTRACT", "NumSubtract"},
    {"NUMLOCK", "NumLock"},
    {"VOLUMEUP", "AudioVolumeUp"},
    {"AUDIOVOLUMEUP", "AudioVolumeUp"},
    {"VOLUMEDOWN", "AudioVolumeDown"},
    {"AUDIOVOLUMEDOWN", "AudioVolumeDown"},
    {"VOLUMEMUTE", "AudioVolumeMute"},
    {"AUDIOVOLUMEMUTE", "AudioVolumeMute"},
};

bool all_digits(std::string_view s) {
  // Without this an empty string would pass, since the loop would find nothing to reject.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The canonical name of a key given in upper case, or nullopt.
std::optional<std::string> canonical_key(const std::string& k) {
  // Fixed shapes are matched by exact length before the alias table: "KEYA" gives "A", "DIGIT5"
  // gives "5", and both "NUM7" and "NUMPAD7" give "Num7".
  if (k.size() == 1 && k[0] >= 'A' && k[0] <= 'Z') return k;
  if (k.size() == 1 && k[0] >= '0' && k[0] <= '9') return k;
  if (k.size() == 4 && k.starts_with("KEY") && k[3] >= 'A' && k[3] <= 'Z') return k.substr(3);
  if (k.size() == 6 && k.starts_with("DIGIT") && k[5] >= '0' && k[5] <= '9') return k.substr(5);
  if (k.size() == 4 && k.starts_with("NUM") && k[3] >= '0' && k[3] <= '9') return "Num" + k.substr(3);
  if (k.size() == 7 && k.starts_with("NUMPAD") && k[6] >= '0' && k[6] <= '9') return "Num" + k.substr(6);
  // At most two digits get through, so stoi cannot overflow or throw. "F12" passes; "F25" fails
  // the range and "F05" the leading-zero test, and both then find no alias and end as nullopt.
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F' && all_digits(std::string_view(k).substr(1))) {
    const int n = std::stoi(k.substr(1));
    if (n >= 1 && n <= 24 && k[1] != '0') return "F" + std::to_string(n);
  }
  for (const auto& a : kKeyAliases)
    if (a.upper_name == k) return std::string(a.canonical);
  return std::nullopt;
}

}  // namespace

std::optional<platform::MenuAccelerator> parse_accelerator(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  platform::MenuAccelerator acc;
  std::string_view key = text, modifiers;
  // Splitting at the last "+" makes the final part the key: "Ctrl+Shift+S" gives the key "S" and
  // the modifiers "Ctrl+Shift". Without a "+" the whole text is the key.
  if (const auto last = text.rfind('+'); last != std::string_view::npos) {
    key = trim(text.substr(last + 1));
    // A closing "+" would be the key "+", which is no key name.
    if (key.empty()) return std::nullopt;
    modifiers = trim(text.substr(0, last));
  }
  if (!modifiers.empty()) {
    while (true) {
      const auto plus = modifiers.find('+');
      const auto piece = trim(modifiers.substr(0, plus));
      // An empty piece is refused, so "Ctrl++S" fails: its modifiers are "Ctrl+", which leaves
      // nothing after the first piece.
      if (piece.empty() || !apply_modifier(piece, acc)) return std::nullopt;
      // The last piece has no "+" after it. Leaving here also keeps npos out of the next line,
      // where npos + 1 wraps to 0 and the loop would never advance.
      if (plus == std::string_view::npos) break;
      modifiers.remove_prefix(plus + 1);
    }
  }
  auto canonical = canonical_key(upper(key));
  if (!canonical) return std::nullopt;
  acc.key = std::move(*canonical);
  return acc;
}

Result<void> check_native_key(const platform::MenuAccelerator& accelerator) {
  constexpr std::array<std::string_view, 5> unsupported{"CapsLock", "NumLock", "AudioVolumeUp",
                                                        "AudioVolumeDown", "AudioVolumeMute"};
  // The comparison is exact, so the key must already be canonical: "volumeup" is caught only
  // because parsing turned it into "AudioVolumeUp".
  for (auto name : unsupported) {
    if (accelerator.key != name) continue;
    return fail(fmt::format(
        "Couldn't recognize \"{}\" as a valid key for accelerator, if you feel like it should be, "
        "please report this to the LOMIR shell maintainers",
        name));
  }
  return {};
}

}  // namespace lomir::commands::menu
