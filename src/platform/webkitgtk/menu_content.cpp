/*
 * Translates the portable description of a menu into what GTK and the engine take. menu_sections
 * filters one level of entries and groups them into runs, and the other functions each translate
 * one detail: an accelerator, an icon name, an editing command or a coordinate. They keep no state
 * between calls, and what has no counterpart comes back as null or an empty optional, which a
 * caller has to check.
 */
#include "platform/webkitgtk/menu_content.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/webkitgtk/webkit_api.hpp"

namespace lomir::platform::webkitgtk {

namespace {

// A key in the canonical spelling of accelerator texts ("A", "5", "Num5",
// "F13", "Comma", "PageUp" ...); 0 for a key without a GDK counterpart.
guint key_of(std::string_view name) {
  // Letters give the lowercase key, with Shift carried only in the modifiers: "C" becomes
  // GDK_KEY_a + 2, which is GDK_KEY_c.
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
    return GDK_KEY_a + static_cast<guint>(name[0] - 'A');
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return GDK_KEY_0 + static_cast<guint>(name[0] - '0');
  // Keypad keys stand for the characters they type, so Ctrl+Num5 fires on
  // either 5 key.
  if (name.size() == 4 && name.starts_with("Num") && name[3] >= '0' && name[3] <= '9')
    return GDK_KEY_0 + static_cast<guint>(name[3] - '0');
  // The length limit keeps the number small for atoi, which stops quietly at the first character
  // that is no digit. Turning the number back into text catches that: "F1x" parses as 1, but "1"
  // is not "1x", so it falls through. "F13" gives GDK_KEY_F1 + 12, and "F25" is out of range.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] != '0') {
    const std::string digits(name.substr(1));
    const int n = std::atoi(digits.c_str());
    if (n >= 1 && n <= 24 && std::to_string(n) == digits) return GDK_KEY_F1 + static_cast<guint>(n - 1);
  }
  // Names match exactly, case included. The size is fixed, so adding an entry means raising it
  // too. Keypad operators map to the character's ordinary key, as the keypad digits do: NumAdd is
  // GDK_KEY_plus and NumEnter is the main Return.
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
  // An action not listed is shown, separators included, because menu_sections has to see them to
  // split the runs.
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
  // The result points to a string literal, so it stays valid and is not to be freed.
  return it == std::end(freedesktop_icons) ? nullptr : it->second;
}

std::optional<GdkAccelerator> to_gdk_accelerator(const MenuAccelerator& accelerator) {
  const guint key = key_of(accelerator.key);
  if (key == 0) return std::nullopt;
  // The flags are gathered in an int, since combining two values of a C++ enum with | may yield an
  // int, and are cast back once at the end.
  int modifiers = 0;
  if (accelerator.shift) modifiers |= GDK_SHIFT_MASK;
  if (accelerator.alt) modifiers |= kAltMask;
  // Super takes the Ctrl mask, so Control has to move to the Super mask when both are set;
  // otherwise the two would merge into one modifier. Super+K and Control+K both become Ctrl+K,
  // while Control+Super+K becomes Ctrl+Super+K.
  if (accelerator.super) modifiers |= GDK_CONTROL_MASK;
  if (accelerator.control) modifiers |= accelerator.super ? GDK_SUPER_MASK : GDK_CONTROL_MASK;
  return GdkAccelerator{key, GdkModifierType(modifiers)};
}

// The runs hold pointers into `entries`, so that vector must outlive the result and must not be
// changed meanwhile. A separator, Copy, two separators, Paste and a last separator give two runs,
// one with Copy and one with Paste.
std::vector<MenuSection> menu_sections(const std::vector<MenuEntry>& entries) {
  std::vector<MenuSection> sections(1);
  for (const MenuEntry& entry : entries) {
    // Hidden entries go before separators are looked at, so the separators on both sides of one
    // collapse into a single break.
    if (!shown_here(entry)) continue;
    if (entry.kind == MenuEntry::Kind::predefined && entry.action == PredefinedAction::separator) {
      // A new run opens only after a filled one, so just the last run can ever be empty.
      if (!sections.back().empty()) sections.emplace_back();
      continue;
    }
    sections.back().push_back(&entry);
  }
  // Drops the run left open by a trailing separator; a menu with nothing to show gives no runs at
  // all.
  if (sections.back().empty()) sections.pop_back();
  return sections;
}

const char* editing_command(PredefinedAction action) {
  switch (action) {
    case PredefinedAction::copy:
      return WEBKIT_EDITING_COMMAND_COPY;
    case PredefinedAction::cut:
      return WEBKIT_EDITING_COMMAND_CUT;
    case PredefinedAction::paste:
      return WEBKIT_EDITING_COMMAND_PASTE;
    case PredefinedAction::select_all:
      return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    case PredefinedAction::undo:
      return WEBKIT_EDITING_COMMAND_UNDO;
    case PredefinedAction::redo:
      return WEBKIT_EDITING_COMMAND_REDO;
    default:
      return nullptr;
  }
}

int view_coordinate(double value) {
  constexpr double limit = 32767;
  // Clamping comes before the cast because converting a double outside the range of int is
  // undefined. NaN would pass through clamp unchanged, so it becomes 0, and so do the infinities
  // rather than the limit. 40000.7 gives 32767, and -12.9 gives -12, as the cast cuts off the
  // fraction.
  return std::isfinite(value) ? static_cast<int>(std::clamp(value, -limit, limit)) : 0;
}

}  // namespace lomir::platform::webkitgtk
