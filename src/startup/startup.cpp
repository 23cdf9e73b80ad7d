/*
 * Carries a launch from process entry to the event loop. The builder and the context are made
 * first and handed to run_program(), which asks the platform whether a running instance takes this
 * launch, and otherwise has build_application() assemble the shell with its bridge and runs it.
 * Failures while building end the process instead of returning to the caller. The order inside
 * build_application() matters, because later steps read what earlier ones registered.
 */
#include "startup/startup.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <pthread.h>

#include "bridge/channel.hpp"
#include "bridge/listener_scripts.hpp"
#include "bridge/resources_group.hpp"
#include "commands/app/app_group.hpp"
#include "commands/event/event_group.hpp"
#include "commands/image/image_group.hpp"
#include "commands/menu/menu_group.hpp"
#include "commands/path/path_group.hpp"
#include "commands/window/window_group.hpp"
#include "util/fatal.hpp"
#include "util/random.hpp"
#include "util/thread_name.hpp"

namespace lomir::startup {

Builder make_builder() {
  Builder builder;
  builder.invoke_key = random_key();
  return builder;
}

namespace {
struct ContextJob {
  config::Context (*construct)();
  std::optional<config::Context> result;
};

void* context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  set_thread_name("creating-generated-context");
  // Inside this scope a fatal() in the constructor throws after its report instead of ending the
  // process. The catch below swallows the throw and leaves `result` empty, which is how
  // build_context() learns of the failure.
  FatalUnwindScope unwind;
  try {
    job->result.emplace(job->construct());
  } catch (const FatalUnwind&) {
  }
  return nullptr;
}
}  // namespace

config::Context build_context(config::Context (*construct)()) {
  ContextJob job{construct, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error code rather than reporting through errno, so `rc` is what
  // strerror gets.
  if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  // The thread writes into `job` on this stack, so it must be joined before the result is read or
  // this function returns.
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::fputs("the generated context failed during its creation\n", stderr);
    std::fflush(stderr);
    std::_Exit(fatal_exit_status);
  }
  return std::move(*job.result);
}

Application build_application(Builder builder, config::Context context,
                              std::unique_ptr<platform::Platform> platform, std::vector<std::string> args) {
  auto check = [](const auto& r) {
    if (!r) fatal("error while running the application: Error(\"" + r.error().message + "\")");
  };
  Application out;
  out.app = std::make_unique<shell::App>(std::move(context), std::move(platform),
                                         std::move(builder.invoke_key), bridge::listener_scripts());
  shell::App& app = *out.app;
  app.set_setup_hook(std::move(builder.setup));
  // The app must exist first, since the bridge is constructed from it and then supplies the web
  // view hooks. Application declares the bridge after the app, so the bridge is destroyed first.
  out.bridge = std::make_unique<bridge::Bridge>(app);
  app.set_webview_hooks(out.bridge->webview_hooks());

  // The default application menu belongs here, before any group is registered.
  auto menu = commands::make_menu_group(app);
  // Must run before `*menu` is read below: a failed result holds no group.
  check(menu);

  for (auto group : {commands::make_path_group(), commands::make_event_group(), commands::make_window_group(),
                     commands::make_webview_group(), commands::make_app_group(),
                     bridge::make_resources_group(), commands::make_image_group(), *menu}) {
    out.bridge->groups().add(group);
  }

  // One store with two holders: the application's managed state and the channel group share it.
  auto channels = std::make_shared<bridge::ChannelDataStore>();
  app.manage(std::make_shared<shell::ShellEnv>(shell::ShellEnv{std::move(args)}));
  app.manage(channels);

  out.bridge->groups().add(bridge::make_channel_group(channels));
  for (auto& group : builder.groups) out.bridge->groups().add(std::move(group));
  // The catalogue is made of the groups as registered, so the tables follow them.
  std::vector<config::GroupCommands> commands;
  // Runs after the last add(), so the builder's groups are in the access tables too.
  for (const auto& group : out.bridge->groups().all()) commands.push_back(group->commands());
  out.bridge->access().set(config::resolve_access_tables(commands));
  // Comes last, when the managed state and the access tables are in place.
  check(out.bridge->groups().initialise(app));
  return out;
}

// Splits at the NUL that ends each argument and keeps empty ones: `app\0\0x\0` gives "app", "" and
// "x". If the file cannot be read the list is empty.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  return args;
}

int run_program(Builder builder, config::Context context, std::unique_ptr<platform::Platform> platform,
                shell::RunCallback callback) {
  auto args = process_arguments();
  using Turn = platform::Platform::InstanceTurn;
  // Asked before anything is assembled, so a launch that is handed over creates no App or Bridge.
  switch (platform->defer_to_running_instance(args)) {
    case Turn::run_here:
      break;
    case Turn::handed_over:
      return 0;
    case Turn::unreachable:
      std::fputs(
          "The application is already running but did not take this launch; no second instance is "
          "started. Try again, or end the running one.\n",
          stderr);
      return instance_unreachable_status;
  }
  auto application =
      build_application(std::move(builder), std::move(context), std::move(platform), std::move(args));
  return application.app->run(std::move(callback));
}

}  // namespace lomir::startup
