/*
 * Turns GLib timeouts into callbacks owned by a Timers object. poll() lists a heap-allocated Timer
 * and passes it to GLib as callback data; a tick that returns true and removal by the destructor
 * both lead to release(), which unlists and deletes it.
 */
#include "harness/main_loop.hpp"

#include <algorithm>

#include <glib.h>

namespace lomir::e2e {

struct Timers::Timer {
  Timers* owner = nullptr;
  guint source = 0;
  std::function<bool()> tick;  // true: done

  static gboolean fire(gpointer data) {
    auto* timer = static_cast<Timer*>(data);
    if (!timer->tick()) return G_SOURCE_CONTINUE;
    timer->source = 0;
    return G_SOURCE_REMOVE;
  }
  static void release(gpointer data) {
    auto* timer = static_cast<Timer*>(data);
    std::erase(timer->owner->timers_, timer);
    delete timer;
  }
};

Timers::~Timers() {
  while (!timers_.empty()) g_source_remove(timers_.back()->source);  // release() erases it
}

void Timers::after(std::chrono::milliseconds delay, std::function<void()> task) {
  // Returning true ends the poll at its first tick, so `task` runs once.
  poll(delay, [task = std::move(task)] {
    task();
    return true;
  });
}

void Timers::poll(std::chrono::milliseconds interval, std::function<bool()> check) {
  auto* timer = new Timer{this, 0, std::move(check)};
  timers_.push_back(timer);
  timer->source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(interval.count()), &Timer::fire,
                                     timer, &Timer::release);
}

}  // namespace lomir::e2e
