#pragma once
// One application on the headless backend for a whole fuzz run, and the
// checks every answer of the bridge must pass: an invocation with the right
// key is answered once, in the form its transport needs, and a page on
// another origin never gets a command run.
#include <string>
#include <string_view>

#include "integration/harness.hpp"

namespace lomir::fuzz {

testing::Harness& session();

// `text` with every "$KEY" replaced by the run's invoke key.
std::string with_key(std::string_view text);

// Sends a request on the `ipc` scheme and checks its answer; gives the
// answer (none for another scheme, or a wrong key, which must stay
// unanswered).
std::optional<testing::HttpAnswer> checked_scheme_call(const platform::SchemeRequest& request);

// Posts a message as the studio page, or a page on another origin, would
// and checks the script that answers it (or the console error of a message
// that does not decode).
void checked_message_call(std::string_view message, bool from_elsewhere);

// Ends one input: the page's resources and what the headless backend
// recorded go, so a long run neither fills the page's table (after which
// every call would only be refused) nor slows down.
void end_input();

}  // namespace lomir::fuzz
