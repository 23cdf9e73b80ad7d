// What the shell writes to standard error: one line each, led by the
// program's name and the level, and never the invoke key.
#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness.hpp"

namespace lomir::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The cases share one harness and run in order, and the order matters: the studio failure needs a
// view that has shown nothing yet, while the case after it commits a document.
TEST(Log, TheDocumentedLinesReachStandardErrorWithTheProgramsName) {
  Harness h;
  // A GNU extension from <cerrno>: the running binary's name without its directory, so renaming
  // the test program does not break the expected lines.
  const std::string program = program_invocation_short_name;
  auto& view = h.webview();
  using platform::LoadFailure;
  using platform::webview_event::ContentProcessTerminated;
  const std::string studio = h.local_origin() + "/studio/";
  struct Case {
    const char* what;
    std::function<void()> cause;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a wrong key",
       [&] {
         h.post_message(R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":{},)"
                        R"("__SHELL_INVOKE_KEY__":"00000000000000000000"})",
                        1, {}, 200);
       },
       program + ": warning: the invoke key of a message call did not match this run's key; call dropped\n"},
      {"the studio failing with nothing shown",
       [&] {
         // With no document committed yet, a failed load is only informational and is tried again.
         view.report(LoadFailure{LoadFailure::Reason::no_connection, studio, "Could not connect"});
       },
       program + ": info: loading " + studio + " failed (Could not connect); trying again in 1 s\n"},
      {"a link failing while the studio is shown",
       [&] {
         // Once a document is committed, the same kind of failure becomes a warning and the page
         // is left alone.
         view.report(platform::webview_event::DocumentCommitted{studio});
         view.report(
             LoadFailure{LoadFailure::Reason::no_connection, "https://partner.test/", "Could not connect"});
       },
       program + ": warning: loading https://partner.test/ failed (Could not connect); the page shown stays "
                 "as it was\n"},
      {"a content process that keeps ending",
       [&] {
         // The first three endings only build up the count. Their output is thrown away by closing
         // the capture and opening a new one, which the loop below closes, so only the fourth
         // ending's line is compared.
         for (int i = 0; i < 3; ++i) view.report(ContentProcessTerminated{});
         ::testing::internal::GetCapturedStderr();
         ::testing::internal::CaptureStderr();
         view.report(ContentProcessTerminated{});
       },
       program + ": warning: the content process ended 4 times in 60 s; not starting the page again\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    c.cause();
    const std::string written = ::testing::internal::GetCapturedStderr();
    // Compares the whole output, so an additional line or a missing line break fails too.
    EXPECT_EQ(written, c.line) << c.what;
    EXPECT_THAT(written, Not(HasSubstr(h.key()))) << c.what;
    EXPECT_THAT(written, Not(HasSubstr(h.bridge().remote_key()))) << c.what;
  }
}

}  // namespace
}  // namespace lomir::testing
