/*
 * Runs this test binary again as the drag source process and, on destruction, terminates and reaps
 * it.
 */
#include "harness/drag_source.hpp"

#include <csignal>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace lomir::e2e {

DragSource::DragSource(const std::string& uri) {
  std::string self = "/proc/self/exe";
  std::string argument = kDragSourceArgument;
  std::string address = uri;
  char* argv[] = {self.data(), argument.data(), address.data(), nullptr};
  if (posix_spawn(&pid_, self.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
}

DragSource::~DragSource() {
  // After a failed spawn `pid_` is -1, and kill(-1) would signal every process it may reach.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace lomir::e2e
