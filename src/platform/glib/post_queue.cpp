#include "platform/glib/post_queue.hpp"

#include <utility>

#include "platform/glib/glib_holders.hpp"

namespace lomir::platform::glib {

namespace {
// The idle source keeps the queue alive while it is pending.
using Anchor = std::shared_ptr<PostQueue>;

// A batch stops growing here so one evaluation stays a moderate size.
constexpr std::size_t max_batch_bytes = std::size_t(4) << 20;
}  // namespace

void PostQueue::push(Entry entry, std::unique_lock<std::mutex>& lock) {
  if (closed_) {
    lock.unlock();
    return;  // `entry` is destroyed here, outside the lock
  }
  tasks_.push_back(std::move(entry));
  if (wake_source_ == 0) {
    // g_idle_add_full is thread-safe and wakes the default context.
    wake_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &PostQueue::drain,
                                   GHandOff<Anchor>::make(shared_from_this()), GHandOff<Anchor>::destroy);
  }
}

void PostQueue::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  push(Entry{.task = std::move(task)}, lock);
}

bool PostQueue::may_run_inline() const {
  // Called with the lock held.
  return !closed_ && draining_ == 0 && tasks_.empty() && g_main_context_is_owner(g_main_context_default());
}

void PostQueue::run_or_post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (may_run_inline()) {
    lock.unlock();
    task();
    return;
  }
  push(Entry{.task = std::move(task)}, lock);
}

void PostQueue::run_or_post_text(const void* sink, std::string text, TextRun run) {
  std::unique_lock lock(mutex_);
  if (may_run_inline()) {
    lock.unlock();
    std::vector<std::string> texts;
    texts.push_back(std::move(text));
    run(std::move(texts));
    return;
  }
  if (!closed_ && !tasks_.empty()) {
    Entry& last = tasks_.back();
    if (!last.task && last.sink == sink && last.text_bytes + text.size() <= max_batch_bytes) {
      last.text_bytes += text.size();
      last.texts.push_back(std::move(text));
      return;
    }
  }
  const std::size_t bytes = text.size();
  Entry entry{.sink = sink, .run = std::move(run), .text_bytes = bytes};
  entry.texts.push_back(std::move(text));
  push(std::move(entry), lock);
}

void PostQueue::close() {
  std::deque<Entry> dropped;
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
  std::deque<Entry> batch;
  {
    std::lock_guard lock(self.mutex_);
    batch.swap(self.tasks_);
    self.wake_source_ = 0;
    ++self.draining_;
  }
  // Tasks posted while this batch runs schedule a fresh source, so order
  // is kept and other event sources get their turn in between.
  for (auto& entry : batch) {
    if (self.closed()) break;  // a task stopped the loop: drop the rest
    if (entry.task) {
      entry.task();
    } else {
      entry.run(std::move(entry.texts));
    }
  }
  {
    std::lock_guard lock(self.mutex_);
    --self.draining_;
  }
  return G_SOURCE_REMOVE;
}

}  // namespace lomir::platform::glib
