#include "platform/gtk4/gtk_platform.hpp"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <poll.h>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/network_watch.hpp"
#include "platform/glib/post_queue.hpp"
#include "platform/glib/session_instance.hpp"
#include "platform/gtk4/gtk_menu.hpp"
#include "platform/gtk4/gtk_screen.hpp"
#include "platform/gtk4/gtk_window.hpp"
#include "platform/webkitgtk/web_context.hpp"
#include "platform/webkitgtk/web_sandbox.hpp"
#include "util/fatal.hpp"
#include "util/log.hpp"

#include <gdk/wayland/gdkwayland.h>
#include <wayland-client.h>

// Last: Xlib's macros (None, Status ...) would clash with the names above.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace lomir::platform::gtk4 {

namespace {

class GtkPlatform;
// The platform whose loop runs, for Xlib's process-wide callbacks.
GtkPlatform* running_platform = nullptr;
// The exit status of a platform whose loop has ended, while it tears down.
std::optional<int> teardown_status;

class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(std::string application_id)
      : application_id_(std::move(application_id)),
        main_thread_(std::this_thread::get_id()),
        queue_(std::make_shared<glib::PostQueue>()) {
    webkitgtk::set_application_id(application_id_);
    webkitgtk::start_sandbox_probe();
  }

  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;

  // Windows still open are destroyed without reporting anything. Not on a
  // display that went away: GTK 4 would flush their drawing to the dead
  // connection for ever.
  ~GtkPlatform() override {
    queue_->close();
    if (!is_main_thread() || display_lost_) return;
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
    running_platform = this;
    teardown_status.reset();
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
    running_platform = nullptr;
    teardown_status = exit_status_;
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
    auto window = WindowImpl::create(queue_, std::move(description), std::move(callbacks));
    add_quit_shortcut(window->native_window());
    if (!menu_bar_.empty()) install_menu_bar(*window, menu_bar_, menu_services_);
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
      if (auto window = weak.lock()) install_menu_bar(*window, menu_bar_, menu_services_);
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
      popup_context_menu(*window, menu, position, services(std::move(on_activate)), std::move(dismissed));
      return;
    }
    if (dismissed) dismissed();
  }

  std::vector<Monitor> monitors() const override {
    ensure_gtk();
    return list_monitors();
  }
  std::optional<Monitor> primary_monitor() const override {
    ensure_gtk();
    return find_primary_monitor();
  }
  PhysicalPosition cursor_position() const override {
    ensure_gtk();
    return pointer_position();
  }

 private:
  void ensure_gtk() const {
    static bool initialised = false;
    if (initialised) return;
    // Both halves of WM_CLASS (and the Wayland app id) carry the application
    // id, so launchers match the window to its desktop entry and icon. GTK
    // derives a capitalised class while it initialises; ours comes after.
    g_set_prgname(application_id_.c_str());
    if (!gtk_init_check()) fatal("failed to initialise GTK (is a display available?)");
    if (GdkDisplay* display = gdk_display_get_default(); display != nullptr && GDK_IS_X11_DISPLAY(display)) {
      gdk_x11_display_set_program_class(display, application_id_.c_str());
    }
    initialised = true;
    watch_display();
    if (GdkDisplay* display = gdk_display_get_default()) unshadow_menus_without_compositor(display);
  }

  // A display that goes away (the X server or the compositor ends with the
  // session) takes the terminate path instead of GDK's exit with status 1.
  static void watch_display() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return;
    if (GDK_IS_X11_DISPLAY(display)) {
      XSetIOErrorHandler([](Display*) { return 0; });  // reported below, once
      XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), on_display_lost, nullptr);
    } else if (GDK_IS_WAYLAND_DISPLAY(display)) {
      watch_compositor(wl_display_get_fd(gdk_wayland_display_get_wl_display(display)));
    }
  }

  // Called by Xlib with the connection already dead: nothing here may talk
  // to the display, so the terminate path runs from the loop.
  static void on_display_lost(Display*, void*) {
    // Lost while the loop has already ended (the session ends as the shell
    // does): Exit was delivered and nothing is left to do, while GTK 4 would
    // spin for ever tearing its windows down on the dead connection.
    if (running_platform == nullptr && teardown_status) std::_Exit(*teardown_status);
    GtkPlatform* self = first_loss();
    if (self == nullptr) return;
    self->lost_display_source_ = g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) {
          auto& platform = *static_cast<GtkPlatform*>(data);
          platform.lost_display_source_ = 0;
          platform.terminate();
          return G_SOURCE_REMOVE;
        },
        self, nullptr);
  }

  // GDK's Wayland event source ends the process (status 1) as soon as it
  // reads or writes a dead connection. This watch on the same socket runs at
  // a higher priority, so GLib neither prepares nor checks GDK's source in
  // the loop turn that finds the hang-up: the terminate path runs first and
  // the loop ends in that turn.
  struct CompositorWatch {
    GSource source;
    GPollFD socket;
  };

  static bool hung_up(int fd) {
    pollfd polled{fd, 0, 0};
    return poll(&polled, 1, 0) > 0 && (polled.revents & (POLLHUP | POLLERR)) != 0;
  }

  static void watch_compositor(int fd) {
    static GSourceFuncs funcs{
        // Also before GDK writes its queued requests: a busy loop may not
        // poll again before GDK's next write.
        .prepare = [](GSource* source, gint* timeout) -> gboolean {
          *timeout = -1;
          return hung_up(reinterpret_cast<CompositorWatch*>(source)->socket.fd);
        },
        .check = [](GSource* source) -> gboolean {
          const auto events = reinterpret_cast<CompositorWatch*>(source)->socket.revents;
          return (events & (G_IO_HUP | G_IO_ERR)) != 0;
        },
        .dispatch = [](GSource*, GSourceFunc, gpointer) -> gboolean {
          on_compositor_lost();
          return G_SOURCE_REMOVE;
        },
        .finalize = nullptr,
        .closure_callback = nullptr,
        .closure_marshal = nullptr,
    };
    GSource* source = g_source_new(&funcs, sizeof(CompositorWatch));
    auto* watch = reinterpret_cast<CompositorWatch*>(source);
    watch->socket = {fd, G_IO_HUP | G_IO_ERR, 0};
    g_source_add_poll(source, &watch->socket);
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_name(source, "compositor connection watch");
    g_source_attach(source, nullptr);
    g_source_unref(source);  // the context keeps it
  }

  static void on_compositor_lost() {
    if (GtkPlatform* self = first_loss()) self->terminate();
  }

  // The running platform, the first time it loses its display.
  static GtkPlatform* first_loss() {
    GtkPlatform* self = running_platform;
    if (self == nullptr || self->display_lost_) return nullptr;
    self->display_lost_ = true;
    logger()->warn("the display went away; ending");
    return self;
  }

  // A later launch of the application in this session.
  void reopen(std::vector<std::string> arguments) {
    if (ended_) return;
    std::vector<std::shared_ptr<WindowImpl>> shown;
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
    auto& self = *static_cast<GtkPlatform*>(data);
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
    static_cast<GtkPlatform*>(data)->terminate();
    return G_SOURCE_CONTINUE;
  }

  // Ctrl+Q quits, as the Quit item of an application menu would: without it
  // a page that keeps its window open on close would leave no way out. In
  // the capture phase, so it quits even while the page is busy.
  void add_quit_shortcut(GtkWindow* window) {
    if (window == nullptr) return;
    GtkEventController* controller = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    GtkShortcutAction* action = gtk_callback_action_new(on_quit_shortcut, this, nullptr);
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(controller),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_q, GDK_CONTROL_MASK), action));
    gtk_widget_add_controller(GTK_WIDGET(window), controller);
  }

  std::shared_ptr<const MenuServices> services(MenuActivation on_activate) {
    return std::make_shared<const MenuServices>(
        MenuServices{std::move(on_activate), [this] { terminate(); }, application_facts_});
  }

  static gboolean on_quit_shortcut(GtkWidget*, GVariant*, gpointer data) {
    static_cast<GtkPlatform*>(data)->terminate();
    return TRUE;
  }

  std::string application_id_;
  std::thread::id main_thread_;
  std::shared_ptr<glib::PostQueue> queue_;
  LoopCallbacks callbacks_;
  glib::GOwned<GMainLoop, &g_main_loop_unref> loop_;
  guint ready_source_ = 0;
  int exit_status_ = 0;
  std::atomic<bool> ended_{false};
  std::vector<std::weak_ptr<WindowImpl>> windows_;
  std::vector<MenuEntry> menu_bar_;
  std::shared_ptr<const MenuServices> menu_services_;
  AboutInfo application_facts_;
  std::unique_ptr<glib::SessionInstance> instance_;
  bool display_lost_ = false;
  guint lost_display_source_ = 0;
};

}  // namespace

std::unique_ptr<Platform> make_platform(std::string application_id) {
  return std::make_unique<GtkPlatform>(std::move(application_id));
}

}  // namespace lomir::platform::gtk4
