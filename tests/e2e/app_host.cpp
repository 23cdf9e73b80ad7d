// The program as shipped, except that its frontend URL comes from argv[1]
// and that it writes the lifecycle run events to standard output, one line
// each ("reopen true", "opened <url> ...", "exit"): the e2e tests start it as
// a child process to see how the process ends and what a later launch does.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "config/context.hpp"
#include "harness/environment.hpp"
#include "lib.hpp"
#include "startup/startup.hpp"

namespace {

boost::urls::url frontend;

lomir::config::Context make_test_context() {
  auto context = lomir::config::make_context();
  context.settings.frontend_url = frontend;
  return context;
}

void print_lifecycle(lomir::shell::App&, const lomir::shell::RunEvent& event) {
  namespace run_event = lomir::shell::run_event;
  std::string line;
  if (const auto* reopen = std::get_if<run_event::Reopen>(&event)) {
    line = reopen->has_visible_windows ? "reopen true" : "reopen false";
  } else if (const auto* opened = std::get_if<run_event::Opened>(&event)) {
    line = "opened";
    for (const auto& url : opened->urls) line += " " + url;
  } else if (std::holds_alternative<run_event::Exit>(event)) {
    line = "exit";
  } else {
    return;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Reuses the scratch folders of the test that started it.
  lomir::e2e::prepare_environment();
  const auto parsed = argc >= 2 ? boost::urls::parse_absolute_uri(argv[1])
                                : boost::system::result<boost::urls::url_view>(boost::urls::url_view());
  if (argc < 2 || !parsed) {
    std::fputs("usage: e2e_app_host <frontend URL> [launch argument ...]\n", stderr);
    return 2;
  }
  frontend = boost::urls::url(*parsed);

  auto builder = lomir::startup::make_builder();
  lomir::run(std::move(builder), lomir::startup::build_context(make_test_context), print_lifecycle);
}
