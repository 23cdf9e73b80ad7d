/*
 * Reports an unrecoverable error on standard error, then ends in one of three ways: a throw, an
 * abort or an exit. Two per-thread counters, raised and lowered by the scope objects, make the
 * choice, so a scope affects only its own thread.
 */
#include "util/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

#include "util/thread_name.hpp"

namespace lomir {
namespace {
// Depths rather than flags, so leaving an inner scope does not cancel an outer one.
thread_local int notification_depth = 0;
thread_local int unwind_depth = 0;
}  // namespace

NotificationScope::NotificationScope() { ++notification_depth; }
NotificationScope::~NotificationScope() { --notification_depth; }
FatalUnwindScope::FatalUnwindScope() { ++unwind_depth; }
FatalUnwindScope::~FatalUnwindScope() { --unwind_depth; }

void fatal(std::string_view message, std::source_location where) {
  std::string report = fmt::format("thread '{}' failed at {}:{}:{}:\n{}\n", current_thread_name(),
                                   where.file_name(), where.line(), where.column(), message);
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  // Tested first: a thread inside both kinds of scope throws.
  if (unwind_depth > 0) throw FatalUnwind{};
  if (notification_depth > 0) {
    std::fputs("fatal error raised in a notification handler that cannot propagate it; aborting\n", stderr);
    std::fflush(stderr);
    std::abort();
  }
  std::fflush(stdout);
  // _Exit runs no destructors or exit handlers, hence the explicit flushes.
  std::_Exit(fatal_exit_status);
}
}  // namespace lomir
