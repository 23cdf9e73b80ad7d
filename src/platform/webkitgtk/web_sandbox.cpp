#include "platform/webkitgtk/web_sandbox.hpp"

#include <future>
#include <string_view>

#include "platform/glib/glib_holders.hpp"
#include "util/log.hpp"

namespace lomir::platform::webkitgtk {

namespace {

// Where Debian's engine runs them from.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";
// The engine's documented way to run web content unconfined.
constexpr const char* kOptOut = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

bool opted_out() {
  const char* value = g_getenv(kOptOut);
  return value != nullptr && std::string_view(value) == "1";
}

// The first line of what a failed program said, without its own name.
std::string first_line(const char* text) {
  std::string_view line = text != nullptr ? text : "";
  line = line.substr(0, line.find('\n'));
  if (line.starts_with("bwrap: ")) line.remove_prefix(7);
  return std::string(line);
}

// Starts an empty sandbox of the kind the engine builds (new user, mount,
// PID, network, IPC and UTS namespaces, a fresh /proc): it fails where the
// kernel or a container refuses namespaces to this user.
std::optional<std::string> probe() {
  if (!g_file_test(kBubblewrap, G_FILE_TEST_IS_EXECUTABLE))
    return std::string("bubblewrap (") + kBubblewrap + ") is not installed";
  if (!g_file_test(kDbusProxy, G_FILE_TEST_IS_EXECUTABLE))
    return std::string("xdg-dbus-proxy (") + kDbusProxy + ") is not installed";
  // Inside a Snap the engine leaves bubblewrap out and runs pages unconfined.
  if (g_getenv("SNAP") != nullptr && g_getenv("SNAP_NAME") != nullptr && g_getenv("SNAP_REVISION") != nullptr)
    return std::string("the program runs inside a Snap, where the web engine does not use its sandbox");
  const char* argv[] = {kBubblewrap,
                        "--unshare-all",
                        "--die-with-parent",
                        "--ro-bind",
                        "/",
                        "/",
                        "--proc",
                        "/proc",
                        "--dev",
                        "/dev",
                        "true",
                        nullptr};
  gchar* error_text = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                                nullptr, nullptr, nullptr, &error_text, &status, &error);
  const glib::GText held_text(error_text);
  const glib::GErrorHolder held_error(error);
  if (ran && g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
  const std::string said = ran ? first_line(error_text) : error->message;
  return "bubblewrap cannot set up a sandbox on this system (" + (said.empty() ? "no reason given" : said) +
         "); the kernel or a container may refuse user namespaces to unprivileged users";
}

std::optional<std::string> refusal_for(std::optional<std::string> reason) {
  if (!reason) return std::nullopt;
  std::string refusal =
      "The studio is not shown: web pages would run outside the sandbox that keeps them away from your "
      "files, because " +
      *reason +
      ".\nInstall bubblewrap and xdg-dbus-proxy and allow unprivileged user namespaces "
      "(kernel.unprivileged_userns_clone=1 where the kernel has it, user.max_user_namespaces above 0). "
      "To show the studio without the sandbox at your own risk, start the program with " +
      kOptOut + "=1.";
  logger()->error("{}", refusal);
  return refusal;
}

// The variable is read here, on the caller's thread; only the probe runs
// on a thread of its own.
std::shared_future<std::optional<std::string>> settle() {
  if (opted_out()) {
    logger()->warn("{}=1 is set: web pages run without their sandbox and can read every file you can.",
                   kOptOut);
    std::promise<std::optional<std::string>> none;
    none.set_value(std::nullopt);
    return none.get_future().share();
  }
  return std::async(std::launch::async, [] { return refusal_for(probe()); }).share();
}

const std::shared_future<std::optional<std::string>>& settling() {
  static const auto refusal = settle();
  return refusal;
}

}  // namespace

void start_sandbox_probe() { settling(); }

const std::optional<std::string>& sandbox_refusal() { return settling().get(); }

GtkWidget* new_sandbox_notice() {
  GtkWidget* label = gtk_label_new(sandbox_refusal().value_or("").c_str());
  g_object_set(label, "wrap", TRUE, nullptr);  // the property of both toolkits, whose setters are named apart
  gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_widget_set_halign(label, GTK_ALIGN_CENTER);
  return label;
}

}  // namespace lomir::platform::webkitgtk
