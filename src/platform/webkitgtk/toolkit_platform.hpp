#pragma once
// The Platform of a real backend, the same on every toolkit: the loop (run,
// post, exit), the system's requests to end, the one-instance claim, a
// display that goes away, a later launch, windows and their menus. A backend
// builds it as ToolkitPlatform<Toolkit>, where Toolkit says what its GTK
// does differently:
//
//   struct Toolkit {
//     // The backend's window, a ToolkitWindow.
//     using Window = ...;
//     // Initialises GTK (false: it cannot), then sets on the display it
//     // opened what the toolkit sets there (the program class ...).
//     static bool init(const std::string& application_id);
//     // Binds Ctrl+Q on `window` to `quit(data)`.
//     template <void (*quit)(gpointer)>
//     static void add_quit_shortcut(GtkWindow* window, gpointer data);
//     // Whether GTK would spin for ever tearing windows down on a display
//     // that went away (GTK 4): then they are left alone at the end, and a
//     // display lost after the loop ended ends the process at once.
//     static constexpr bool spins_on_a_lost_display = ...;
//     // The menus and the screen, as gtk_menu.hpp and gtk_screen.hpp have them.
//     static constexpr MenuFunctions<Window> menus{...};
//     static constexpr ScreenFunctions screen{...};
//   };
//
// The platform is built on the thread that becomes the main thread; GTK
// itself is initialised by run() (or by the first call that needs it).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/network_watch.hpp"
#include "platform/glib/post_queue.hpp"
#include "platform/glib/session_instance.hpp"
#include "platform/platform.hpp"
#include "platform/webkitgtk/display_loss.hpp"
#include "platform/webkitgtk/menu_content.hpp"
#include "platform/webkitgtk/toolkit_window.hpp"
#include "platform/webkitgtk/web_context.hpp"
#include "platform/webkitgtk/web_sandbox.hpp"
#include "util/fatal.hpp"
#include "util/log.hpp"

namespace lomir::platform::webkitgtk {

// A toolkit's menus on its windows.
template <class NativeWindow>
struct MenuFunctions {
  // Puts `menu` (which holds entries) as the menu bar on a live window.
  void (*install_menu_bar)(NativeWindow& window, const std::vector<MenuEntry>& menu,
                           std::shared_ptr<const MenuServices> services);
  // Pops `menu` up over the window's web view, at `position` or at the
  // pointer; `dismissed` runs once when it closes.
  void (*popup_context_menu)(NativeWindow& window, const std::vector<MenuEntry>& menu,
                             std::optional<LogicalPosition> position,
                             std::shared_ptr<const MenuServices> services, std::function<void()> dismissed);
};

// The screen's facts as a toolkit reads them.
struct ScreenFunctions {
  std::vector<Monitor> (*monitors)();
  std::optional<Monitor> (*primary_monitor)();
  PhysicalPosition (*pointer_position)();
};

template <class Toolkit>
class ToolkitPlatform final : public Platform {
  using NativeWindow = typename Toolkit::Window;

 public:
  explicit ToolkitPlatform(std::string application_id)
      : application_id_(std::move(application_id)),
        main_thread_(std::this_thread::get_id()),
        queue_(std::make_shared<glib::PostQueue>()) {
    set_application_id(application_id_);
    start_sandbox_probe();
  }

  ToolkitPlatform(const ToolkitPlatform&) = delete;
  ToolkitPlatform& operator=(const ToolkitPlatform&) = delete;

  // Windows still open are destroyed without reporting anything; not on a
  // display that went away where GTK would flush their drawing to the dead
  // connection for ever.
  ~ToolkitPlatform() override {
    queue_->close();
    if (!is_main_thread() || (Toolkit::spins_on_a_lost_display && display_lost_)) return;
    for (const auto& weak : windows_) {
      if (auto window = weak.lock()) window->destroy_quietly();
    }
  }

  int run(LoopCallbacks callbacks) override {
    ensure_gtk();
    callbacks_ = std::move(callbacks);
    if (ended_) {  // exit() came before the loop
      queue_->close();
      return exit_status_;
    }
    loop_.reset(g_main_loop_new(nullptr, FALSE));
    running_platform_ = this;
    teardown_status_.reset();
    // Ahead of anything posted during startup.
    ready_source_ = g_idle_add_full(G_PRIORITY_HIGH, on_ready, this, nullptr);
    // The system's requests to end: a terminal that hangs up (the session
    // ends), SIGTERM, Ctrl+C.
    std::vector<guint> signal_sources;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
      signal_sources.push_back(g_unix_signal_add(signal, on_terminate_signal, this));

    const glib::NetworkWatch network([this] {
      if (callbacks_.on_network_back) callbacks_.on_network_back();
    });
    g_main_loop_run(loop_.get());

    ended_ = true;
    queue_->close();
    for (const guint source : signal_sources) g_source_remove(source);
    if (ready_source_ != 0) g_source_remove(ready_source_);
    if (lost_display_source_ != 0) g_source_remove(lost_display_source_);
    loop_.reset();
    running_platform_ = nullptr;
    teardown_status_ = exit_status_;
    // Windows destroyed in the last turn are gone on the server when run returns.
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && !display_lost_) gdk_display_sync(display);
    return exit_status_;
  }

  InstanceTurn defer_to_running_instance(const std::vector<std::string>& arguments) override {
    if (!is_main_thread() || instance_) return InstanceTurn::run_here;
    ensure_gtk();
    GdkDisplay* display = gdk_display_get_default();
    const std::string key = application_id_ + "." + (display != nullptr ? gdk_display_get_name(display) : "");
    auto claim = glib::claim_session_instance(
        key, arguments, [this](std::vector<std::string> handed) { reopen(std::move(handed)); });
    instance_ = std::move(claim.instance);
    switch (claim.outcome) {
      case glib::InstanceClaim::Outcome::run_here:
        return InstanceTurn::run_here;
      case glib::InstanceClaim::Outcome::handed_over:
        return InstanceTurn::handed_over;
      case glib::InstanceClaim::Outcome::unreachable:
        return InstanceTurn::unreachable;
    }
    return InstanceTurn::run_here;
  }

  void post(std::function<void()> task) override { queue_->post(std::move(task)); }

  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    // Handed to the queue when due, so a timer outliving the loop (or this
    // platform) runs nothing.
    struct Due {
      std::weak_ptr<glib::PostQueue> queue;
      std::function<void()> task;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
          auto* due = static_cast<Due*>(data);
          if (auto queue = due->queue.lock()) queue->post(std::move(due->task));
          return G_SOURCE_REMOVE;
        },
        glib::GHandOff<Due>::make(queue_, std::move(task)), glib::GHandOff<Due>::destroy);
  }

  void exit(int status) override {
    if (!is_main_thread()) {
      queue_->post([this, status] { exit(status); });
      return;
    }
    stop(status);
  }

  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  bool loop_ended() const override { return ended_; }

  Result<std::shared_ptr<Window>> create_window(WindowDescription description,
                                                WindowCallbacks callbacks) override {
    if (!is_main_thread()) return fail("failed to create window");
    ensure_gtk();
    auto window = ToolkitWindow::create<NativeWindow>(queue_, std::move(description), std::move(callbacks));
    add_quit_shortcut(window->native_window());
    if (!menu_bar_.empty()) show_menu_bar(*window);
    window->present();
    std::erase_if(windows_, [](const auto& weak) { return weak.expired(); });
    windows_.push_back(window);
    return window;
  }

  void set_application_facts(AboutInfo facts) override { application_facts_ = std::move(facts); }

  void set_menu_bar(std::vector<MenuEntry> menu, MenuActivation on_activate) override {
    if (!is_main_thread()) return;
    ensure_gtk();
    menu_bar_ = std::move(menu);
    menu_services_ = services(std::move(on_activate));
    for (const auto& weak : windows_) {
      if (auto window = weak.lock()) show_menu_bar(*window);
    }
  }

  void popup_menu(const std::string& window_label, std::vector<MenuEntry> menu,
                  std::optional<LogicalPosition> position, MenuActivation on_activate,
                  std::function<void()> dismissed) override {
    if (!is_main_thread()) return;
    ensure_gtk();
    for (const auto& weak : windows_) {
      auto window = weak.lock();
      if (!window || window->native_window() == nullptr || window->label() != window_label) continue;
      Toolkit::menus.popup_context_menu(*window, menu, position, services(std::move(on_activate)),
                                        std::move(dismissed));
      return;
    }
    if (dismissed) dismissed();
  }

  std::vector<Monitor> monitors() const override {
    ensure_gtk();
    return Toolkit::screen.monitors();
  }
  std::optional<Monitor> primary_monitor() const override {
    ensure_gtk();
    return Toolkit::screen.primary_monitor();
  }
  PhysicalPosition cursor_position() const override {
    ensure_gtk();
    return Toolkit::screen.pointer_position();
  }

 private:
  void ensure_gtk() const {
    static bool initialised = false;
    if (initialised) return;
    // Both halves of WM_CLASS (and the Wayland app id) carry the application
    // id, so launchers match the window to its desktop entry and icon. GTK
    // derives a capitalised class while it initialises; ours comes after.
    g_set_prgname(application_id_.c_str());
    if (!Toolkit::init(application_id_)) fatal("failed to initialise GTK (is a display available?)");
    initialised = true;
    // A display that goes away takes the terminate path instead of GDK's
    // exit with status 1.
    watch_display_loss(gdk_display_get_default(), on_display_lost, on_compositor_lost);
  }

  // Called by Xlib with the connection already dead: nothing here may talk
  // to the display, so the terminate path runs from the loop.
  static void on_display_lost() {
    if constexpr (Toolkit::spins_on_a_lost_display) {
      // Lost while the loop has already ended (the session ends as the
      // shell does): Exit was delivered and nothing is left to do, while GTK
      // would spin for ever tearing its windows down on the dead connection.
      if (running_platform_ == nullptr && teardown_status_) std::_Exit(*teardown_status_);
    }
    ToolkitPlatform* self = first_loss();
    if (self == nullptr) return;
    self->lost_display_source_ = g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) {
          auto& platform = *static_cast<ToolkitPlatform*>(data);
          platform.lost_display_source_ = 0;
          platform.terminate();
          return G_SOURCE_REMOVE;
        },
        self, nullptr);
  }

  static void on_compositor_lost() {
    if (ToolkitPlatform* self = first_loss()) self->terminate();
  }

  // The running platform, the first time it loses its display.
  static ToolkitPlatform* first_loss() {
    ToolkitPlatform* self = running_platform_;
    if (self == nullptr || self->display_lost_) return nullptr;
    self->display_lost_ = true;
    logger()->warn("the display went away; ending");
    return self;
  }

  // Puts the menu bar on `window`; an empty menu takes it off.
  void show_menu_bar(NativeWindow& window) {
    if (window.native_window() == nullptr) return;
    if (menu_bar_.empty()) {
      window.set_menu_bar(nullptr, nullptr);
      return;
    }
    Toolkit::menus.install_menu_bar(window, menu_bar_, menu_services_);
  }

  // A later launch of the application in this session.
  void reopen(std::vector<std::string> arguments) {
    if (ended_) return;
    std::vector<std::shared_ptr<NativeWindow>> shown;
    for (const auto& weak : windows_) {
      if (auto window = weak.lock(); window && window->is_visible()) shown.push_back(window);
    }
    NotificationScope scope;
    const bool has_visible_windows = !shown.empty();
    const bool answer =
        callbacks_.on_reopen ? callbacks_.on_reopen(has_visible_windows) : has_visible_windows;
    if (answer) {
      for (const auto& window : shown) {
        if (GtkWindow* native = window->native_window()) gtk_window_present(native);
      }
    }
    if (!arguments.empty() && callbacks_.on_opened) callbacks_.on_opened(std::move(arguments));
  }

  void stop(int status) {
    if (ended_) return;
    exit_status_ = status;
    ended_ = true;
    queue_->close();  // nothing posted from here on runs
    if (instance_) instance_->stop_listening();
    if (loop_) g_main_loop_quit(loop_.get());
  }

  static gboolean on_ready(gpointer data) {
    auto& self = *static_cast<ToolkitPlatform*>(data);
    self.ready_source_ = 0;
    NotificationScope scope;
    if (self.callbacks_.on_ready) self.callbacks_.on_ready();
    return G_SOURCE_REMOVE;
  }

  // The terminate path: Exit is delivered by the portable side, then the
  // loop ends with status 0. Nothing can prevent it.
  void terminate() {
    if (ended_) return;
    {
      NotificationScope scope;
      if (callbacks_.on_terminate) callbacks_.on_terminate();
    }
    stop(0);
  }

  // SIGTERM and SIGINT are the system's request to terminate.
  static gboolean on_terminate_signal(gpointer data) {
    static_cast<ToolkitPlatform*>(data)->terminate();
    return G_SOURCE_CONTINUE;
  }

  // Ctrl+Q quits, as the Quit item of an application menu would: without it
  // a page that keeps its window open on close would leave no way out.
  void add_quit_shortcut(GtkWindow* window) {
    if (window == nullptr) return;
    Toolkit::template add_quit_shortcut<&ToolkitPlatform::on_quit_shortcut>(window, this);
  }

  static void on_quit_shortcut(gpointer data) { static_cast<ToolkitPlatform*>(data)->terminate(); }

  std::shared_ptr<const MenuServices> services(MenuActivation on_activate) {
    return std::make_shared<const MenuServices>(
        MenuServices{std::move(on_activate), [this] { terminate(); }, application_facts_});
  }

  // The platform whose loop runs, for Xlib's process-wide callbacks.
  static inline ToolkitPlatform* running_platform_ = nullptr;
  // The exit status of a platform whose loop has ended, while it tears down.
  static inline std::optional<int> teardown_status_;

  std::string application_id_;
  std::thread::id main_thread_;
  std::shared_ptr<glib::PostQueue> queue_;
  LoopCallbacks callbacks_;
  glib::GOwned<GMainLoop, &g_main_loop_unref> loop_;
  guint ready_source_ = 0;
  int exit_status_ = 0;
  std::atomic<bool> ended_{false};
  std::vector<std::weak_ptr<NativeWindow>> windows_;
  std::vector<MenuEntry> menu_bar_;
  std::shared_ptr<const MenuServices> menu_services_;
  AboutInfo application_facts_;
  std::unique_ptr<glib::SessionInstance> instance_;
  bool display_lost_ = false;
  guint lost_display_source_ = 0;
};

}  // namespace lomir::platform::webkitgtk
