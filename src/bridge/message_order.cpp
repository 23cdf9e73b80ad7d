/*
 * Keeps messages in order with a queue of slots. `push` queues a slot on arrival, the slot is
 * filled once its work is done, and `run_ready` runs steps from the front until it meets one that
 * is not ready.
 */
#include "bridge/message_order.hpp"

#include "shell/worker_pool.hpp"

namespace lomir::bridge {

void MessageOrder::push(std::size_t message_size, Work work) {
  auto slot = std::make_shared<Slot>();
  // Small work is done right here even while a larger message is pending; only its step waits its
  // turn.
  if (message_size <= inline_size) {
    slot->step = work();
    slot->ready = true;
    queue_->slots.push_back(std::move(slot));
    queue_->run_ready();
    return;
  }
  queue_->slots.push_back(slot);
  shell::spawn([&platform = platform_, queue = queue_, slot, work = std::move(work)] {
    Step step = work();
    // The worker leaves the slot alone and posts the result back, so slots and queue need no lock.
    // The shared pointers keep both alive until then.
    platform.post([queue, slot, step = std::move(step)]() mutable {
      slot->step = std::move(step);
      slot->ready = true;
      queue->run_ready();
    });
  });
}

void MessageOrder::Queue::run_ready() {
  while (!slots.empty() && slots.front()->ready) {
    // Taken off the queue before it runs, so a step that pushes another message does not meet its
    // own slot again.
    const auto slot = std::move(slots.front());
    slots.pop_front();
    if (slot->step) slot->step();
  }
}

}  // namespace lomir::bridge
