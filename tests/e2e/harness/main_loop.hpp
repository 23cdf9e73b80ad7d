#pragma once
// Timers on the main loop for tests that wait for the page or the window.
// Tests never assert on time; these only pace polling and end hung runs.
#include <chrono>
#include <functional>
#include <vector>

namespace lomir::e2e {

class Timers {
 public:
  Timers() = default;
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;
  // Removes every timer that has not fired, so none outlives the test.
  ~Timers();

  // Runs `task` once, `delay` from now (main thread).
  void after(std::chrono::milliseconds delay, std::function<void()> task);
  // Calls `check` every `interval` until it returns true.
  void poll(std::chrono::milliseconds interval, std::function<bool()> check);

 private:
  struct Timer;
  std::vector<Timer*> timers_;
};

}  // namespace lomir::e2e
