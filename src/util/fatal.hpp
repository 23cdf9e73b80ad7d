#pragma once
// Unrecoverable failures: report on standard error (thread, location, message)
// and end the process with status 101, or abort while a launch-style
// notification is handled and the failure cannot propagate.
#include <source_location>
#include <string_view>

namespace lomir {

inline constexpr int fatal_exit_status = 101;

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// Marks the current thread as handling a notification that cannot carry a
// failure back (launch, reopen, open URLs, terminate). Nests.
class NotificationScope {
 public:
  NotificationScope();
  ~NotificationScope();
  NotificationScope(const NotificationScope&) = delete;
  NotificationScope& operator=(const NotificationScope&) = delete;
};

// A fatal error on a thread marked with FatalUnwindScope throws FatalUnwind
// after its report instead of ending the process, so the thread's owner can
// decide (the context thread uses it).
struct FatalUnwind {};
class FatalUnwindScope {
 public:
  FatalUnwindScope();
  ~FatalUnwindScope();
  FatalUnwindScope(const FatalUnwindScope&) = delete;
  FatalUnwindScope& operator=(const FatalUnwindScope&) = delete;
};

}  // namespace lomir
