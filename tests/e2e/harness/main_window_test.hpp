#pragma once
// A test of the whole application on a loopback studio that acts on the
// main window from outside, through X.
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "harness/full_app.hpp"
#include "harness/main_loop.hpp"
#include "harness/test_server.hpp"
#include "harness/x11_tools.hpp"

namespace lomir::e2e {

class MainWindowTest : public testing::Test {
 protected:
  // Runs `act` with the main X window once it can be found.
  void with_x_window(std::function<void(XWindowId)> act) {
    using namespace std::chrono_literals;
    timers.poll(50ms, [act = std::move(act)] {
      const auto id = find_window(main_window_title());
      if (id) act(*id);
      return id.has_value();
    });
  }

  TestServer server;
  FullApp app{server};
  Timers timers;
};

}  // namespace lomir::e2e
