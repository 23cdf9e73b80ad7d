/*
 * Keeps windows, web views and a task queue in memory and lets the caller play the part of the
 * native system. Posted tasks wait in a queue behind the platform's mutex and run on the thread
 * that calls `run` or `pump`. A window derives its physical geometry from a logical size and a
 * scale, passes its size on to its web view, and stays registered by label until its posted
 * destruction task has run. A web view stores what it is asked to do behind a mutex of its own.
 * Tasks, hooks and event callbacks run outside both locks, so they may call back in.
 */
#include "platform/headless/headless_platform.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "util/fatal.hpp"
#include "util/utf8.hpp"

namespace lomir::platform::headless {
namespace {
constexpr double title_bar_height = 28.0;  // logical
}  // namespace

std::vector<Monitor> default_monitors() {
  // The order matters: `primary_monitor` answers with the first entry.
  return {
      Monitor{"HL-Primary", {{0, 0}, {2880, 1800}}, {{0, 50}, {2880, 1750}}, 2.0},
      Monitor{"HL-Left", {{-1920, -360}, {1920, 1080}}, {{-1920, -360}, {1920, 1040}}, 1.5},
  };
}

// ---- web view -------------------------------------------------------------

HeadlessWebView::HeadlessWebView(WebViewDescription description, LocalPageRule local_page_rule)
    : description_(std::move(description)),
      local_page_rule_(std::move(local_page_rule)),
      local_page_(local_page_rule_ && local_page_rule_(description_.url)),
      url_(description_.url) {}

void HeadlessWebView::evaluate(std::string script) {
  // The engine drops a whole script that is not UTF-8; here that is a bug.
  if (!utf8::is_valid(script)) {
    std::fprintf(stderr, "a script handed to web view `%s` is not valid UTF-8\n", description_.label.c_str());
    std::abort();
  }
  // Checked after the encoding, so an invalid script aborts even when the view is already gone.
  if (gone_) return;
  static const std::string guard = local_page_guard_start();
  const bool guarded = script.starts_with(guard) && script.ends_with(local_page_guard_end);
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    // A dropped script leaves no trace: it is not recorded and the hook does not run.
    if (guarded && !local_page_) return;
    // Only the framing goes, so `x()` sent through `evaluate_in_local_page` is recorded as plain
    // `x()`.
    if (guarded)
      script = script.substr(guard.size(), script.size() - guard.size() - local_page_guard_end.size());
    scripts_.push_back(std::move(script));
    // Copied under the lock and called after it: the hook may call `scripts` or `evaluate`, which
    // take this non-recursive mutex again.
    hook = on_evaluate_;
  }
  if (hook) hook();
}

void HeadlessWebView::on_evaluate(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  on_evaluate_ = std::move(hook);
}

void HeadlessWebView::commit(std::string url) {
  {
    std::lock_guard lock(mutex_);
    local_page_ = local_page_rule_ && local_page_rule_(url);
  }
  // The flag and the URL are settled before the report, so a script evaluated from the event
  // callback is judged by the new document. `set_url` takes the mutex itself, hence the block
  // above ends first.
  set_url(std::move(url));
  report(webview_event::DocumentCommitted{current_url()});
}

void HeadlessWebView::report(const WebViewEvent& event) {
  if (description_.on_event) description_.on_event(event);
}

std::string HeadlessWebView::current_url() const {
  std::lock_guard lock(mutex_);
  return url_;
}

void HeadlessWebView::reload() { ++reloads_; }

// `current_url` keeps its old answer until `commit` or `set_url` is called.
void HeadlessWebView::load_url(const std::string& url) {
  std::lock_guard lock(mutex_);
  loaded_urls_.push_back(url);
}

std::vector<std::string> HeadlessWebView::loaded_urls() const {
  std::lock_guard lock(mutex_);
  return loaded_urls_;
}

void HeadlessWebView::show_page(std::string html) {
  std::lock_guard lock(mutex_);
  shown_pages_.push_back(std::move(html));
}

std::vector<std::string> HeadlessWebView::shown_pages() const {
  std::lock_guard lock(mutex_);
  return shown_pages_;
}

PhysicalSize HeadlessWebView::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

std::vector<std::string> HeadlessWebView::scripts() const {
  std::lock_guard lock(mutex_);
  return scripts_;
}

std::vector<std::string> HeadlessWebView::take_scripts() {
  std::lock_guard lock(mutex_);
  // Reading and emptying under one lock means a script recorded by another thread is either in
  // this batch or in the next one.
  return std::exchange(scripts_, {});
}

// Changes the address alone; unlike `commit` it neither settles the local-page flag again nor
// reports anything.
void HeadlessWebView::set_url(std::string url) {
  std::lock_guard lock(mutex_);
  url_ = std::move(url);
}

void HeadlessWebView::set_size(PhysicalSize size) {
  std::lock_guard lock(mutex_);
  size_ = size;
}

// ---- window ---------------------------------------------------------------

HeadlessWindow::HeadlessWindow(HeadlessPlatform& platform, WindowDescription description,
                               WindowCallbacks callbacks)
    : platform_(platform),
      description_(std::move(description)),
      callbacks_(std::move(callbacks)),
      width_(description_.width),
      height_(description_.height),
      focused_(description_.focus) {}

PhysicalPosition HeadlessWindow::inner_position() const {
  // The title bar is counted whatever the description says about decorations. At the initial
  // position (100, 60) and scale 2, the content starts at y = 60 + 28 * 2 = 116.
  return {outer_position_.x, outer_position_.y + to_physical(title_bar_height, scale_)};
}

PhysicalSize HeadlessWindow::inner_size() const { return to_physical_size(width_, height_, scale_); }

PhysicalSize HeadlessWindow::outer_size() const {
  return to_physical_size(width_, height_ + title_bar_height, scale_);
}

std::optional<Monitor> HeadlessWindow::current_monitor() const {
  for (const auto& m : platform_.monitors()) {
    const auto& b = m.bounds;
    // Left and top edges belong to a monitor, right and bottom edges do not, so neighbours never
    // both match: with the default monitors x = -1 is on the left one and x = 0 on the primary.
    if (outer_position_.x >= b.position.x && outer_position_.y >= b.position.y &&
        outer_position_.x < b.position.x + std::int64_t(b.size.width) &&
        outer_position_.y < b.position.y + std::int64_t(b.size.height))
      return m;
  }
  return std::nullopt;  // off every monitor
}

void HeadlessWindow::set_maximized(bool maximized) {
  // A second call with true must stop here, or the maximized size would overwrite the size to
  // restore.
  if (maximized == maximized_ || destroyed_) return;
  if (maximized) {
    restore_width_ = width_;
    restore_height_ = height_;
    auto monitor = current_monitor();
    double scale = monitor ? monitor->scale_factor : scale_;
    if (monitor) {
      width_ = monitor->work_area.size.width / scale;
      // The title bar comes off the height so that the outer size fills the work area. On the
      // default primary monitor at scale 2 this gives 2880 / 2 = 1440 by 1750 / 2 - 28 = 847. Off
      // every monitor the size stays as it was, though the state still changes and is reported.
      height_ = monitor->work_area.size.height / scale - title_bar_height;
    }
  } else {
    width_ = restore_width_;
    height_ = restore_height_;
  }
  maximized_ = maximized;
  if (webview_) webview_->set_size(inner_size());
  report(window_event::Resized{inner_size()});
}

void HeadlessWindow::resize_logical(double width, double height) {
  width_ = width;
  height_ = height;
  // The view gets its size before the report, so a handler that asks for it reads the new one.
  if (webview_) webview_->set_size(inner_size());
  report(window_event::Resized{inner_size()});
}

// The logical size stays and the physical one follows: 800 by 600 is 1600 by 1200 at scale 2 and
// 1200 by 900 at 1.5. No event is sent; a test reports one itself.
void HeadlessWindow::set_scale(double scale) {
  scale_ = scale;
  if (webview_) webview_->set_size(inner_size());
}

void HeadlessWindow::report(const WindowEvent& event) {
  if (callbacks_.on_event) callbacks_.on_event(event);
}

void HeadlessWindow::request_close() {
  if (destroyed_) return;
  // Without a callback nothing objects and the window closes.
  bool keep = callbacks_.on_close_requested && callbacks_.on_close_requested();
  if (!keep) close();
}

void HeadlessWindow::close() {
  if (destroyed_) return;
  // Set at once, while Destroyed waits for the loop; a second `close` in between therefore posts
  // no second report.
  destroyed_ = true;
  if (webview_) webview_->mark_gone();
  // Destruction is reported from the loop, as a native system would.
  platform_.post([this, self = platform_.window(description_.label)] {
    report(window_event::Destroyed{});
    platform_.forget_window(description_.label);
  });
}

std::shared_ptr<WebView> HeadlessWindow::create_webview(WebViewDescription description) {
  // The view takes the rule in force now; a rule set later reaches only views made after it.
  webview_ = std::make_shared<HeadlessWebView>(std::move(description), platform_.local_page_rule_);
  webview_->set_size(inner_size());
  return webview_;
}

// ---- platform -------------------------------------------------------------

HeadlessPlatform::HeadlessPlatform()
    : main_thread_(std::this_thread::get_id()), monitors_(default_monitors()) {}

HeadlessPlatform::~HeadlessPlatform() { ended_ = true; }

void HeadlessPlatform::start(LoopCallbacks callbacks) {
  main_thread_ = std::this_thread::get_id();
  callbacks_ = std::move(callbacks);
  if (callbacks_.on_ready) {
    NotificationScope scope;
    callbacks_.on_ready();
  }
}

int HeadlessPlatform::run(LoopCallbacks callbacks) {
  start(std::move(callbacks));
  while (!exit_status_) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // The condition covers tasks queued before the wait began. An exit wins over waiting tasks,
      // which `end_loop` then discards.
      wake_.wait(lock, [&] { return !queue_.empty() || exit_status_; });
      if (exit_status_) break;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run without the lock, because a task may itself call `post` or `exit`.
    task();
  }
  end_loop();
  return *exit_status_;
}

void HeadlessPlatform::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (ended_) return;  // checked under the lock that end_loop clears with
  queue_.push_back(std::move(task));
  // Under the lock: once the task is taken, the platform may go at once.
  wake_.notify_all();
}

void HeadlessPlatform::exit(int status) {
  {
    std::lock_guard lock(mutex_);
    // Changed under the lock so that `run` cannot miss it between testing its condition and
    // falling asleep.
    exit_status_ = status;
  }
  wake_.notify_all();
}

void HeadlessPlatform::end_loop() {
  // Set before taking the lock: a concurrent `post` either queues first and is cleared below, or
  // locks later and sees the flag.
  ended_ = true;
  std::lock_guard lock(mutex_);
  queue_.clear();
}

void HeadlessPlatform::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  if (!ended_) delayed_.emplace_back(delay, std::move(task));
}

std::vector<std::chrono::milliseconds> HeadlessPlatform::delayed() const {
  std::vector<std::chrono::milliseconds> delays;
  for (const auto& [delay, task] : delayed_) delays.push_back(delay);
  return delays;
}

void HeadlessPlatform::run_delayed() {
  // The list is taken out first, so a task that calls `post_after` adds to a fresh list for the
  // next call. Tasks run in posting order whatever their delays.
  for (auto& [delay, task] : std::exchange(delayed_, {})) task();
}

void HeadlessPlatform::network_back() {
  if (callbacks_.on_network_back) callbacks_.on_network_back();
}

std::size_t HeadlessPlatform::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void HeadlessPlatform::pump() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Only what is queued now is run: if the first of three tasks posts a fourth, that one waits
    // for the next `pump`.
    batch.swap(queue_);
  }
  for (auto& task : batch) task();
}

bool HeadlessPlatform::pump_until(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Answers may come straight from worker threads, so wake up often.
  while (!done()) {
    pump();
    if (done()) return true;
    // The time is checked only after a pump, so even a timeout of 0 runs the queued tasks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(1), [&] { return !queue_.empty(); });
  }
  return true;
}

void HeadlessPlatform::terminate() {
  if (callbacks_.on_terminate) {
    NotificationScope scope;
    callbacks_.on_terminate();
  }
  // Comes after the callback, so status 0 replaces any status the callback set.
  exit(0);
}

Result<std::shared_ptr<Window>> HeadlessPlatform::create_window(WindowDescription description,
                                                                WindowCallbacks callbacks) {
  // The message is used up here: this call fails and the next one succeeds.
  if (fail_next_window_) return fail(*std::exchange(fail_next_window_, std::nullopt));
  // Copied before the description is moved into the window.
  auto label = description.label;
  auto window = std::make_shared<HeadlessWindow>(*this, std::move(description), std::move(callbacks));
  std::lock_guard lock(mutex_);
  windows_[label] = window;
  return window;
}

std::shared_ptr<HeadlessWindow> HeadlessPlatform::window(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  // A closed window is still found until its destruction task has run.
  return it == windows_.end() ? nullptr : it->second;
}

void HeadlessPlatform::forget_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.erase(label);
}

std::optional<Monitor> HeadlessPlatform::primary_monitor() const {
  if (monitors_.empty()) return std::nullopt;
  return monitors_.front();
}

void HeadlessPlatform::set_menu_bar(std::vector<MenuEntry> menu, MenuActivation on_activate) {
  menu_bar_ = std::move(menu);
  menu_activation_ = std::move(on_activate);
  ++menu_bar_updates_;
}

void HeadlessPlatform::popup_menu(const std::string& window_label, std::vector<MenuEntry> menu,
                                  std::optional<LogicalPosition> position, MenuActivation,
                                  std::function<void()> dismissed) {
  {
    std::lock_guard lock(mutex_);
    popups_.push_back({window_label, std::move(menu), position});
  }
  if (keep_menus_open_) {
    open_menus_.push_back(std::move(dismissed));
    return;
  }
  // Runs before `popup_menu` returns and outside the lock, so it may read `popups`, which already
  // holds this request.
  dismissed();
}

std::vector<HeadlessPlatform::PopupRecord> HeadlessPlatform::popups() const {
  std::lock_guard lock(mutex_);
  return popups_;
}

std::vector<HeadlessPlatform::PopupRecord> HeadlessPlatform::take_popups() {
  std::lock_guard lock(mutex_);
  return std::exchange(popups_, {});
}

}  // namespace lomir::platform::headless
