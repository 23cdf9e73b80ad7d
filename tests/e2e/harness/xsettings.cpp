/*
 * Holds the screen's XSETTINGS selection through a 1x1 window that is never mapped, and keeps one
 * integer setting in a property of that window. The constructor opens the connection, writes the
 * property, claims the selection and then broadcasts the new owner; a later scale change rewrites
 * the same property. All steps share one State, whose owner stays 0 when setup stops early, and
 * ok() asks the server who holds the selection now.
 */
#include "harness/xsettings.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lomir::e2e {

struct XSettingsManager::State {
  Display* display = nullptr;
  Window owner = 0;
  Atom selection = 0;
  Atom settings = 0;
  std::uint32_t serial = 0;
};

namespace {

constexpr std::string_view scale_setting = "Gdk/WindowScalingFactor";

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

// The _XSETTINGS_SETTINGS property with one integer setting, little-endian.
std::string settings_bytes(std::uint32_t serial, int scale) {
  std::string out;
  out.push_back(0);  // LSBFirst
  out.append(3, '\0');
  put32(out, serial);
  put32(out, 1);     // one setting
  out.push_back(0);  // integer
  out.push_back(0);
  out.push_back(char(scale_setting.size() & 0xff));
  out.push_back(char(scale_setting.size() >> 8));
  out.append(scale_setting);
  // Pads the name to a multiple of four: its 23 characters need (4 - 3) % 4 = 1 zero byte. The
  // outer % 4 adds none when the length already fits.
  out.append((4 - scale_setting.size() % 4) % 4, '\0');
  put32(out, serial);  // last changed
  put32(out, std::uint32_t(scale));
  return out;
}

// The serial goes up before the bytes are built, so the first publication carries 1 and the next
// one 2.
void publish(XSettingsManager::State& s, int scale) {
  const std::string bytes = settings_bytes(++s.serial, scale);
  XChangeProperty(s.display, s.owner, s.settings, s.settings, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
  XFlush(s.display);
}

}  // namespace

XSettingsManager::XSettingsManager(int window_scale) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.display = XOpenDisplay(nullptr);
  if (s.display == nullptr) return;
  const int screen = DefaultScreen(s.display);
  const Window root = RootWindow(s.display, screen);
  s.selection = XInternAtom(s.display, ("_XSETTINGS_S" + std::to_string(screen)).c_str(), False);
  s.settings = XInternAtom(s.display, "_XSETTINGS_SETTINGS", False);
  if (XGetSelectionOwner(s.display, s.selection) != 0) return;  // a real one runs: leave it alone
  s.owner = XCreateSimpleWindow(s.display, root, 0, 0, 1, 1, 0, 0, 0);
  // Written before the selection is claimed, so a client that finds the owner can already read the
  // property.
  publish(s, window_scale);
  XSetSelectionOwner(s.display, s.selection, s.owner, CurrentTime);
  if (XGetSelectionOwner(s.display, s.selection) != s.owner) return;
  // Clients learn of a new manager from this message on the root window.
  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(s.display, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = long(s.selection);
  manager.xclient.data.l[2] = long(s.owner);
  XSendEvent(s.display, root, False, StructureNotifyMask, &manager);
  XFlush(s.display);
}

XSettingsManager::~XSettingsManager() {
  if (state_->display == nullptr) return;
  if (state_->owner != 0) XDestroyWindow(state_->display, state_->owner);
  XCloseDisplay(state_->display);
}

// The owner test comes first: without a display it is still 0, so the null connection is not
// queried.
bool XSettingsManager::ok() const {
  return state_->owner != 0 && XGetSelectionOwner(state_->display, state_->selection) == state_->owner;
}

void XSettingsManager::set_window_scale(int scale) { publish(*state_, scale); }

}  // namespace lomir::e2e
