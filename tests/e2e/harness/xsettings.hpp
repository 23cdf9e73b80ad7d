#pragma once
// A stand-in XSETTINGS manager on $DISPLAY, as a desktop's settings daemon
// is one: it owns the screen's settings selection and publishes the window
// scaling factor GDK reads (Gdk/WindowScalingFactor). Changing it is how a
// desktop tells GTK programs that the scale changed. Uses its own X connection.
#include <memory>

namespace lomir::e2e {

class XSettingsManager {
 public:
  // Takes the selection with the given scale; check ok().
  explicit XSettingsManager(int window_scale);
  ~XSettingsManager();
  XSettingsManager(const XSettingsManager&) = delete;
  XSettingsManager& operator=(const XSettingsManager&) = delete;

  bool ok() const;
  // Publishes another scale; GTK programs on the display follow it.
  void set_window_scale(int scale);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace lomir::e2e
