#pragma once
// The main loop's inbox: tasks from any thread, run in order on the main
// thread by one idle source on the default GLib context.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glib.h>

namespace lomir::platform::glib {

class PostQueue : public std::enable_shared_from_this<PostQueue> {
 public:
  using TextRun = std::function<void(std::vector<std::string>)>;

  // Thread-safe. Once closed, the task is destroyed without running.
  void post(std::function<void()> task);
  // Runs the task at once when called on the main loop's thread with
  // nothing queued or running before it; posts it otherwise. Either way the
  // tasks of one thread run in the order given.
  void run_or_post(std::function<void()> task);
  // Like run_or_post for a text handed to `run`. Texts for one `sink` that
  // meet at the tail of the queue are handed over together, so a flood of
  // them costs one run per batch instead of one each.
  void run_or_post_text(const void* sink, std::string text, TextRun run);
  // Refuses new tasks and drops pending ones. Called when the loop is
  // stopping; idempotent.
  void close();
  bool closed() const;

 private:
  struct Entry {
    std::function<void()> task{};  // empty for a text batch
    const void* sink = nullptr;
    TextRun run{};
    std::vector<std::string> texts{};
    std::size_t text_bytes = 0;
  };

  static gboolean drain(gpointer data);
  // Whether the caller may run now: on the loop's thread, nothing ahead of it.
  bool may_run_inline() const;
  void push(Entry entry, std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::deque<Entry> tasks_;
  bool closed_ = false;
  int draining_ = 0;       // drained batches still running (a task may nest the loop)
  guint wake_source_ = 0;  // pending idle source, 0 when none
};

}  // namespace lomir::platform::glib
