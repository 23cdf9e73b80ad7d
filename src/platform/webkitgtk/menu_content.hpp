#pragma once
// What a menu shows on GTK, whichever version draws it: the entries kept
// and where separators fall, the GDK key of an accelerator, the theme icon
// of a named system icon, the engine's command of an editing entry; and
// what its entries reach beyond their window.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace lomir::platform::webkitgtk {

// What menu entries reach beyond their window.
struct MenuServices {
  MenuActivation on_activate;  // item, check and icon entries
  std::function<void()> quit;  // the predefined Quit entry
  AboutInfo about_defaults;    // what an About entry shows without a record
};

// The Alt modifier, which GDK names differently on GTK 3 and 4.
#if GTK_CHECK_VERSION(4, 0, 0)
inline constexpr GdkModifierType kAltMask = GDK_ALT_MASK;
#else
inline constexpr GdkModifierType kAltMask = GDK_MOD1_MASK;
#endif

// The GDK key and modifiers of an accelerator; nothing for a key without one.
// Command is the primary modifier, which is Ctrl on Linux.
struct GdkAccelerator {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
};
std::optional<GdkAccelerator> to_gdk_accelerator(const MenuAccelerator& accelerator);

// The themed icon shown for a named system icon ("Add", "Share" ...); null
// for a name that is not one.
const char* freedesktop_icon(std::string_view name);

// The entries of one menu level that are shown here, in runs with a
// separator between each two: entries without a counterpart here are left
// out, and so are separators that would stand first, last or next to
// another. Separator entries themselves are in no run.
using MenuSection = std::vector<const MenuEntry*>;
std::vector<MenuSection> menu_sections(const std::vector<MenuEntry>& entries);

// The engine's editing command a predefined entry runs (Copy, Paste ...);
// null for the others.
const char* editing_command(PredefinedAction action);

// A context menu's end is told once the loop settles, so it follows the
// chosen entry's activation whichever order GTK runs the two in: the first
// time the menu says it closed, `finish(popup)` is set to run when the loop
// is idle. `Popup` has a `bool done`.
template <class Popup>
void finish_when_settled(Popup* popup, GSourceFunc finish) {
  if (popup->done) return;
  popup->done = true;
  g_idle_add(finish, popup);
}

// A page-given coordinate as a widget one: whatever the page sent, within
// what a window system can address (X11 coordinates are 16-bit).
int view_coordinate(double value);

}  // namespace lomir::platform::webkitgtk
