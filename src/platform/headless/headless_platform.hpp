#pragma once
// An in-memory backend for deterministic tests. The test thread is the main
// thread: `start` delivers Ready, `pump` runs posted tasks, and web views
// record the scripts they are asked to evaluate.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"

namespace lomir::platform::headless {

// Fixed screen: a primary monitor at the origin with scale 2 and one to its
// left, above the origin, with scale 1.5 (negative positions, rounding).
std::vector<Monitor> default_monitors();

// Whether a document at the URL settles platform::local_page_flag true.
using LocalPageRule = std::function<bool(const std::string& url)>;

class HeadlessWebView final : public WebView {
 public:
  HeadlessWebView(WebViewDescription description, LocalPageRule local_page_rule);
  const std::string& label() const override { return description_.label; }
  // Aborts on a script that is not valid UTF-8. Of a script guarded by the
  // local-page flag (local_page_guard_start) the guard is run: what it
  // holds is recorded while the document is local, and dropped otherwise.
  void evaluate(std::string script) override;
  void ask_relay_for_next_piece() override { ++relay_asks_; }
  std::string current_url() const override;
  void reload() override;
  // Recorded; the test commits whatever document it wants.
  void load_url(const std::string& url) override;
  void show_page(std::string html) override;
  PhysicalPosition position() const override { return {0, 0}; }
  PhysicalSize size() const override;

  // Test side.
  const WebViewDescription& description() const { return description_; }
  std::vector<std::string> scripts() const;
  std::vector<std::string> take_scripts();
  void set_url(std::string url);
  // A new main-frame document at `url` takes over, its local-page flag
  // settled by the platform's rule.
  void commit(std::string url);
  // Reports as the engine would (main thread).
  void report(const WebViewEvent& event);
  int reload_count() const { return reloads_; }
  int relay_asks() const { return relay_asks_; }
  std::vector<std::string> loaded_urls() const;
  std::vector<std::string> shown_pages() const;
  void set_size(PhysicalSize size);
  void mark_gone() { gone_ = true; }
  // Runs after each script is recorded, on the thread that handed it over and
  // outside the view's lock: a backend that calls back into the shell then.
  void on_evaluate(std::function<void()> hook);

 private:
  WebViewDescription description_;
  LocalPageRule local_page_rule_;
  mutable std::mutex mutex_;
  bool local_page_ = false;  // the document's local-page flag
  std::vector<std::string> scripts_;
  std::vector<std::string> shown_pages_;
  std::string url_;
  std::vector<std::string> loaded_urls_;
  PhysicalSize size_{};
  std::atomic<int> reloads_{0};
  std::atomic<int> relay_asks_{0};
  std::atomic<bool> gone_{false};
  std::function<void()> on_evaluate_;  // guarded by mutex_
};

class HeadlessPlatform;

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessPlatform& platform, WindowDescription description, WindowCallbacks callbacks);
  const std::string& label() const override { return description_.label; }
  std::string title() const override { return description_.title; }
  double scale_factor() const override { return scale_; }
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override { return outer_position_; }
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  bool is_fullscreen() const override { return false; }
  bool is_minimized() const override { return false; }
  bool is_maximized() const override { return maximized_; }
  bool is_focused() const override { return focused_; }
  bool is_decorated() const override { return description_.decorations; }
  bool is_resizable() const override { return description_.resizable; }
  bool is_maximizable() const override { return description_.maximizable; }
  bool is_minimizable() const override { return description_.minimizable; }
  bool is_closable() const override { return description_.closable; }
  bool is_visible() const override { return description_.visible; }
  bool is_enabled() const override { return true; }
  bool is_always_on_top() const override { return description_.always_on_top; }
  Theme theme() const override { return description_.theme.value_or(Theme::light); }
  std::optional<Monitor> current_monitor() const override;
  void set_maximized(bool maximized) override;
  void show_foreign_page_notice(std::optional<ForeignPageNotice> notice) override {
    foreign_page_notice_ = std::move(notice);
  }
  void request_close() override;
  void close() override;
  std::shared_ptr<WebView> create_webview(WebViewDescription description) override;

  // Test side.
  const WindowDescription& description() const { return description_; }
  std::shared_ptr<HeadlessWebView> webview() const { return webview_; }
  void resize_logical(double width, double height);  // reports Resized
  void set_scale(double scale);
  void set_outer_position(PhysicalPosition p) { outer_position_ = p; }
  void report(const WindowEvent& event);
  bool destroyed() const { return destroyed_; }
  const std::optional<ForeignPageNotice>& foreign_page_notice() const { return foreign_page_notice_; }

 private:
  HeadlessPlatform& platform_;
  WindowDescription description_;
  WindowCallbacks callbacks_;
  std::shared_ptr<HeadlessWebView> webview_;
  double width_, height_;  // logical
  double restore_width_ = 0, restore_height_ = 0;
  double scale_ = 2.0;
  PhysicalPosition outer_position_{100, 60};
  bool maximized_ = false;
  bool focused_ = true;
  bool destroyed_ = false;
  std::optional<ForeignPageNotice> foreign_page_notice_;
};

class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform();
  ~HeadlessPlatform() override;

  int run(LoopCallbacks callbacks) override;
  void post(std::function<void()> task) override;
  // Kept until the test runs it (run_delayed).
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void exit(int status) override;
  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  bool loop_ended() const override { return ended_; }
  // Each test's application is the only instance there is.
  InstanceTurn defer_to_running_instance(const std::vector<std::string>&) override {
    return InstanceTurn::run_here;
  }
  Result<std::shared_ptr<Window>> create_window(WindowDescription description,
                                                WindowCallbacks callbacks) override;
  std::vector<Monitor> monitors() const override { return monitors_; }
  std::optional<Monitor> primary_monitor() const override;
  PhysicalPosition cursor_position() const override { return cursor_; }
  void set_application_facts(AboutInfo facts) override { application_facts_ = std::move(facts); }
  void set_menu_bar(std::vector<MenuEntry> menu, MenuActivation on_activate) override;
  // Records the request and closes the menu at once (unless kept open).
  void popup_menu(const std::string& window_label, std::vector<MenuEntry> menu,
                  std::optional<LogicalPosition> position, MenuActivation on_activate,
                  std::function<void()> dismissed) override;

  // Test side: what an About entry shows by default, the menu bar as last
  // handed over, and choosing one of its entries.
  const AboutInfo& application_facts() const { return application_facts_; }
  const std::vector<MenuEntry>& menu_bar() const { return menu_bar_; }
  int menu_bar_updates() const { return menu_bar_updates_; }
  void choose_menu_entry(std::uint64_t token) {
    if (menu_activation_) menu_activation_(token);
  }
  struct PopupRecord {
    std::string window_label;
    std::vector<MenuEntry> menu;
    std::optional<LogicalPosition> position;
  };
  std::vector<PopupRecord> popups() const;
  std::vector<PopupRecord> take_popups();
  // Menus popped up from now on stay open, as a user's would; they are
  // dropped unclosed with the platform.
  void keep_menus_open() { keep_menus_open_ = true; }

  // Test side: drive the loop from the test thread (the main thread).
  void start(LoopCallbacks callbacks);  // delivers Ready
  // Runs posted tasks until `done()` holds or `timeout_ms` passes; true when done.
  bool pump_until(const std::function<bool()>& done, int timeout_ms = 5000);
  void pump();  // runs what is queued now
  bool exited() const { return exit_status_.has_value(); }
  std::optional<int> exit_status() const { return exit_status_; }
  void terminate();     // the Quit path
  void network_back();  // the system reports a network again
  void end_loop();      // the loop stops; later posts are dropped
  std::shared_ptr<HeadlessWindow> window(const std::string& label) const;
  void fail_next_window(std::string message) { fail_next_window_ = std::move(message); }
  // Settles the local-page flag of each document web views made from now on
  // show (none is local without a rule).
  void set_local_page_rule(LocalPageRule rule) { local_page_rule_ = std::move(rule); }
  void set_cursor(PhysicalPosition p) { cursor_ = p; }
  void set_monitors(std::vector<Monitor> monitors) { monitors_ = std::move(monitors); }
  std::size_t queued() const;  // posted tasks not yet run
  // The delays of tasks posted for later and not yet run, in posting order;
  // run_delayed runs them all as if their time had come.
  std::vector<std::chrono::milliseconds> delayed() const;
  void run_delayed();
  void forget_window(const std::string& label);

 private:
  friend class HeadlessWindow;
  std::thread::id main_thread_;
  LoopCallbacks callbacks_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed_;  // main thread
  std::atomic<bool> ended_{false};
  std::optional<int> exit_status_;
  std::vector<Monitor> monitors_;
  PhysicalPosition cursor_{-300, 250};
  std::map<std::string, std::shared_ptr<HeadlessWindow>> windows_;
  std::optional<std::string> fail_next_window_;
  LocalPageRule local_page_rule_;
  AboutInfo application_facts_;
  std::vector<MenuEntry> menu_bar_;
  MenuActivation menu_activation_;
  int menu_bar_updates_ = 0;
  std::vector<PopupRecord> popups_;  // guarded by mutex_
  bool keep_menus_open_ = false;
  std::vector<std::function<void()>> open_menus_;  // their dismissals, main thread
};

}  // namespace lomir::platform::headless
