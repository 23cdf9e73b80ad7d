/*
 * Compares each report of GIO's network monitor with the last one kept and runs the callback only
 * on a step from unavailable to available.
 */
#include "platform/glib/network_watch.hpp"

namespace lomir::platform::glib {

NetworkWatch::NetworkWatch(std::function<void()> on_back)
    : on_back_(std::move(on_back)),
      monitor_(g_network_monitor_get_default()),
      available_(g_network_monitor_get_network_available(monitor_) != FALSE) {
  handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_changed), this);
}

// The signal carries a bare pointer to this object, and the monitor outlives it.
NetworkWatch::~NetworkWatch() { g_signal_handler_disconnect(monitor_, handler_); }

void NetworkWatch::on_changed(GNetworkMonitor*, gboolean available, gpointer self) {
  auto& watch = *static_cast<NetworkWatch*>(self);
  // The monitor also reports changes that keep it available (a new route).
  const bool back = available != FALSE && !watch.available_;
  // Stored before the callback runs, so a report arriving during it compares with the new state.
  watch.available_ = available != FALSE;
  if (back && watch.on_back_) watch.on_back_();
}

}  // namespace lomir::platform::glib
