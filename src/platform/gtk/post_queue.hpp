#pragma once
// The main loop's inbox: tasks from any thread, run in order on the main
// thread by one idle source on the default GLib context.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <glib.h>

namespace lomir::platform::gtk {

class PostQueue : public std::enable_shared_from_this<PostQueue> {
 public:
  // Thread-safe. Once closed, the task is destroyed without running.
  void post(std::function<void()> task);
  // Refuses new tasks and drops pending ones. Called when the loop is
  // stopping; idempotent.
  void close();
  bool closed() const;

 private:
  static gboolean drain(gpointer data);

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;
  guint wake_source_ = 0;  // pending idle source, 0 when none
};

}  // namespace lomir::platform::gtk
