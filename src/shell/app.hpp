#pragma once
// The application object: compiled-in context, native platform, registries,
// shared state and the lifecycle of the event loop.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "config/context.hpp"
#include "platform/platform.hpp"
#include "shell/event_registry.hpp"
#include "shell/page_event.hpp"
#include "shell/page_recovery.hpp"
#include "shell/registries.hpp"
#include "shell/resource_table.hpp"
#include "shell/run_event.hpp"

namespace lomir::shell {

// The process arguments, in order.
struct ShellEnv {
  std::vector<std::string> args;
};

// The scripts of one web view, in injection order.
struct WebViewScripts {
  std::vector<std::string> main_world;  // the first settles platform::local_page_flag
  std::vector<std::string> isolated;    // the relay of the page's messages, the navigation watch
};

// A message posted by a web view's main-frame document, with that document's URL.
using MessageHandler = std::function<void(const std::string& webview_label, platform::PageMessage message,
                                          std::string page_url)>;

// What the bridge adds to every web view it prepares.
struct WebViewHooks {
  // For documents that are local where the script condition `local_page_test` holds.
  std::function<WebViewScripts(const std::string& window_label, const std::string& webview_label,
                               const std::string& local_page_test)>
      page_scripts;
  platform::SchemeHandler ipc_scheme;
  MessageHandler ipc_message;
};

using RunCallback = std::function<void(class App&, const RunEvent&)>;
using SetupHook = std::function<Result<void>(class App&)>;

// Told of every run event and of every page whose document was replaced
// (main thread), before the run callback.
struct AppListener {
  RunCallback on_run_event;
  std::function<void(class App&, const std::string& webview_label)> on_page_ended;
};

class App {
 public:
  App(config::Context context, std::unique_ptr<platform::Platform> platform, std::string invoke_key,
      ListenerScripts listener_scripts);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const config::Context& context() const { return context_; }
  const config::Settings& settings() const { return context_.settings; }
  platform::Platform& platform() { return *platform_; }
  const std::string& invoke_key() const { return invoke_key_; }
  // True once the loop has ended and the app has finished. A worker that
  // waits on the user (an open menu) polls this, never the platform, which
  // goes with the app.
  std::shared_ptr<const std::atomic<bool>> finished() const { return finished_; }

  WindowRegistry& windows() { return windows_; }
  WebViewRegistry& webviews() { return webviews_; }
  EventRegistry& events() { return events_; }
  ResourceTable& resources() { return resources_; }

  // Listeners are added while the application is assembled, before the loop runs.
  void add_listener(AppListener listener) { listeners_.push_back(std::move(listener)); }

  // Shared state records, one per type.
  template <typename T>
  void manage(std::shared_ptr<T> record) {
    std::lock_guard lock(state_mutex_);
    state_.insert_or_assign(std::type_index(typeid(T)), std::move(record));
  }
  template <typename T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    auto it = state_.find(std::type_index(typeid(T)));
    return it == state_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  void set_webview_hooks(WebViewHooks hooks) { hooks_ = std::move(hooks); }
  void set_setup_hook(SetupHook hook) { setup_hook_ = std::move(hook); }

  // Creates a window and its web view from a window record (main thread).
  Result<void> create_window(const config::WindowRecord& record);

  // Hands the main thread to the event loop; returns the exit status.
  int run(RunCallback callback);
  // What the loop reports to the app (for backends driven step by step).
  platform::LoopCallbacks loop_callbacks(RunCallback callback);
  // Delivers Exit once and clears every resource table.
  void finish();

  // The page address the web view of `label` loaded, and its origin.
  std::string origin_of(std::string_view webview_label) const;

 private:
  void deliver(const RunEvent& event);
  void on_ready();
  void on_window_event(const std::string& label, const platform::WindowEvent& event);
  void on_webview_event(const std::string& label, const platform::WebViewEvent& event);
  // Hands on the messages a post of the web view's relay completes.
  void on_relay_post(const std::string& label, platform::RelayPost post);
  bool on_close_requested(const std::string& label);
  void on_window_destroyed(const std::string& label);
  void on_content_process_terminated(const std::string& label);
  void on_document_committed(const std::string& label, const std::string& url);
  // Tells the window whether its page is the application's own (the studio,
  // or one of the shell's own pages).
  void show_page_source(const std::string& label, const std::string& url, bool own_page);
  // A local document is on its way: the notice goes before it starts, so
  // its first layout has the whole page area.
  void on_document_accepted(const std::string& label, const std::string& url);
  void on_load_failed(const std::string& label, const platform::LoadFailure& failure);
  void add_recovery(const std::string& label, std::string home);
  std::shared_ptr<PageRecovery> recovery(const std::string& label) const;
  // Sends one of the shell's own events from window `label` to the pages listening.
  void emit_page_event(const std::string& label, const PageEvent& event);
  void answer_asset(const std::string& webview_label, platform::SchemeRequest request,
                    platform::SchemeResponder respond);

  config::Context context_;
  std::unique_ptr<platform::Platform> platform_;
  std::string invoke_key_;
  WindowRegistry windows_;
  WebViewRegistry webviews_;
  EventRegistry events_;
  ResourceTable resources_;

  std::vector<AppListener> listeners_;

  mutable std::mutex state_mutex_;
  std::map<std::type_index, std::shared_ptr<void>> state_;

  WebViewHooks hooks_;
  SetupHook setup_hook_;
  RunCallback run_callback_;
  // Shared with workers that wait past the loop's end (they may outlive the app).
  std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
  mutable std::mutex origins_mutex_;
  std::map<std::string, std::string, std::less<>> origins_;
  std::map<std::string, std::shared_ptr<PageRecovery>> recoveries_;  // by web view label; main thread
};

}  // namespace lomir::shell
