#include "platform/gtk/post_queue.hpp"

#include <utility>

namespace lomir::platform::gtk {

namespace {
// The idle source keeps the queue alive while it is pending.
using Anchor = std::shared_ptr<PostQueue>;
void release_anchor(gpointer data) { delete static_cast<Anchor*>(data); }
}  // namespace

void PostQueue::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    return;  // `task` is destroyed here, outside the lock
  }
  tasks_.push_back(std::move(task));
  if (wake_source_ == 0) {
    // g_idle_add_full is thread-safe and wakes the default context.
    wake_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &PostQueue::drain,
                                   new Anchor(shared_from_this()), release_anchor);
  }
}

void PostQueue::close() {
  std::deque<std::function<void()>> dropped;
  guint source = 0;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
    source = std::exchange(wake_source_, 0);
  }
  if (source != 0) g_source_remove(source);
}

bool PostQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

gboolean PostQueue::drain(gpointer data) {
  PostQueue& self = **static_cast<Anchor*>(data);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self.mutex_);
    batch.swap(self.tasks_);
    self.wake_source_ = 0;
  }
  // Tasks posted while this batch runs schedule a fresh source, so order
  // is kept and other event sources get their turn in between.
  for (auto& task : batch) {
    if (self.closed()) break;  // a task stopped the loop: drop the rest
    task();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace lomir::platform::gtk
