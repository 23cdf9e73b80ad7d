#include "util/thread_name.hpp"

#include <pthread.h>
#include <unistd.h>

namespace lomir {
namespace {
thread_local std::string thread_name_slot;
}

void set_thread_name(std::string_view name) {
  thread_name_slot = std::string(name);
  // The main thread's kernel name is the process's own name (ps, pgrep,
  // killall): it keeps the executable's.
  if (gettid() == getpid()) return;
  // The kernel keeps 15 bytes plus the terminator.
  std::string kernel_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), kernel_name.c_str());
}

std::string current_thread_name() {
  return thread_name_slot.empty() ? std::string("<unnamed>") : thread_name_slot;
}
}  // namespace lomir
