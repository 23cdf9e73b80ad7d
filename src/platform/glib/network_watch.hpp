#pragma once
// Tells when the system has a network again (GIO's network monitor), so
// pages that failed to load are tried at once instead of at their next turn.
#include <functional>

#include <gio/gio.h>

namespace lomir::platform::glib {

class NetworkWatch {
 public:
  // `on_back` runs on the main loop each time the network goes from
  // unavailable to available.
  explicit NetworkWatch(std::function<void()> on_back);
  ~NetworkWatch();
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;

 private:
  static void on_changed(GNetworkMonitor*, gboolean available, gpointer self);

  std::function<void()> on_back_;
  GNetworkMonitor* monitor_;  // the process's own, not ours to free
  gulong handler_ = 0;
  bool available_;
};

}  // namespace lomir::platform::glib
