#pragma once
// The shared pool that runs asynchronous command bodies and asset answers.
// Created on first use; lives until the process ends.
#include <functional>
#include <future>
#include <string>

#include "platform/platform.hpp"
#include "util/result.hpp"

namespace lomir::shell {

void spawn(std::function<void()> task);

inline constexpr std::string_view send_failed_text = "failed to send message";
inline constexpr std::string_view receive_failed_text = "failed to receive message";

// Runs `f` on the main thread and waits for its value. From the main thread it
// runs at once. When the loop is gone the caller gets an error, never a hang.
template <typename F>
auto run_on_main(platform::Platform& platform, F&& f) -> Result<decltype(f())> {
  using T = decltype(f());
  if (platform.is_main_thread()) {
    if constexpr (std::is_void_v<T>) {
      f();
      return {};
    } else {
      return f();
    }
  }
  if (platform.loop_ended()) return fail(std::string(send_failed_text));
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  // The posted task is the promise's only owner, so a dropped task breaks it.
  platform.post([promise = std::move(promise), fn = std::forward<F>(f)]() mutable {
    if constexpr (std::is_void_v<T>) {
      fn();
      promise->set_value();
    } else {
      promise->set_value(fn());
    }
  });
  try {
    if constexpr (std::is_void_v<T>) {
      future.get();
      return {};
    } else {
      return future.get();
    }
  } catch (const std::future_error&) {
    return fail(std::string(receive_failed_text));
  }
}

}  // namespace lomir::shell
