// The program as shipped, except that its frontend URL comes from argv[1]:
// the e2e tests start it as a child process to see how the process ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "config/context.hpp"
#include "harness/environment.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "startup/startup.hpp"
#include "util/thread_name.hpp"

namespace {

boost::urls::url frontend;

lomir::config::Context make_test_context() {
  auto context = lomir::config::make_context();
  context.settings.frontend_url = frontend;
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  // Reuses the scratch folders of the test that started it.
  lomir::e2e::prepare_environment();
  const auto parsed = argc == 2 ? boost::urls::parse_absolute_uri(argv[1])
                                : boost::system::result<boost::urls::url_view>(boost::urls::url_view());
  if (argc != 2 || !parsed) {
    std::fputs("usage: e2e_app_host <frontend URL>\n", stderr);
    return 2;
  }
  frontend = boost::urls::url(*parsed);

  lomir::set_thread_name("main");
  auto builder = lomir::startup::make_builder();
  auto context = lomir::startup::build_context(make_test_context);
  auto platform = lomir::platform::gtk::make_platform(context.settings.identifier);
  auto application = lomir::startup::build_application(std::move(builder), std::move(context),
                                                       std::move(platform),
                                                       lomir::startup::process_arguments());
  const int status = application.app->run([](lomir::shell::App&, const lomir::shell::RunEvent&) {});
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
