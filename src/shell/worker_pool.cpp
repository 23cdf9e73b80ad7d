#include "shell/worker_pool.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>

#include "util/thread_name.hpp"

namespace lomir::shell {

void spawn(std::function<void()> task) {
  // Never destroyed: workers may still be answering while the process ends.
  static auto* pool = new boost::asio::thread_pool(std::max(2u, std::thread::hardware_concurrency()));
  boost::asio::post(*pool, [task = std::move(task)] {
    thread_local bool named = false;
    if (!named) {
      set_thread_name("async-worker");
      named = true;
    }
    task();
  });
}

}  // namespace lomir::shell
