#pragma once
// Page messages in arrival order, with their costly part off the main thread:
// a large message is judged and decoded on the worker pool, and every message
// goes on (on the main thread) only after all that came before it.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include "platform/platform.hpp"

namespace lomir::bridge {

class MessageOrder {
 public:
  // What was worked out for one message: the step that hands it on.
  using Step = std::function<void()>;
  using Work = std::function<Step()>;

  // Messages up to this size are worked out on the main thread when nothing
  // waits before them: that costs less than a trip to a worker.
  static constexpr std::size_t inline_size = 64u << 10;

  explicit MessageOrder(platform::Platform& platform) : platform_(platform) {}

  // Main thread. `work` runs at once or on a worker; its step runs on the
  // main thread after the steps of every message pushed before.
  void push(std::size_t message_size, Work work);

 private:
  struct Slot {
    Step step;
    bool ready = false;
  };
  struct Queue {
    std::deque<std::shared_ptr<Slot>> slots;  // main thread only
    void run_ready();
  };

  platform::Platform& platform_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace lomir::bridge
