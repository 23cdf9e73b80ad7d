/*
 * Builds two command tables that let a page ask about windows and web views. A handler picks the
 * label, checks it against the registry, and passes a step to the main thread; there the registry
 * is searched again and the step reads the native object and answers in JSON. The two listing
 * commands skip that trip and read the registry directly. Apart from `internal_toggle_maximize`,
 * which may change the window's state, the commands only read. Each group also supplies scripts,
 * chosen from the app's settings in the web view's case.
 */
#include "commands/window/window_group.hpp"

#include <boost/json.hpp>

#include "bridge/arguments.hpp"
#include "commands/embedded_scripts.hpp"
#include "commands/geometry_json.hpp"
#include "shell/page_json.hpp"
#include "shell/worker_pool.hpp"
#include "util/json.hpp"

// Only the commands a page can reach are here: the rest of the two groups
// (set_title, close, create_webview, ...) are refused by access control before
// a group sees them, and a refused command and an absent one look the same.
// `activity_name`, `scene_identifier` and `internal_toggle_devtools` are granted
// but have no native counterpart here, so the bridge answers "not found".

namespace lomir::commands {
namespace {
using bridge::Answer;
using bridge::Invocation;
using shell::monitor_json;
using shell::position_json;
using shell::size_json;
using shell::theme_json;
namespace bj = boost::json;

// These two texts are what a failed trip to the main thread reports; `loop_error` chooses between
// them.
constexpr std::string_view send_failed = "runtime error: failed to send message to the webview";
constexpr std::string_view receive_failed = "runtime error: failed to receive message from webview";

// Runs on the main thread with the selected native object.
using WindowStep = std::function<bj::value(platform::Window&, platform::Platform&)>;
using WebViewStep = std::function<bj::value(platform::WebView&)>;

// `label`: absent, null or empty means the caller's own.
struct LabelArgs {
  std::optional<std::string> label;
  static constexpr auto fields = std::tuple{bridge::arg<&LabelArgs::label>("label", json::as_string)};
};

// The point goes to `contains_logical_point`, so `x` and `y` are logical coordinates and not
// physical pixels.
struct PointArgs {
  std::optional<std::string> label;
  double x = 0;
  double y = 0;
  static constexpr auto fields = std::tuple{bridge::arg<&PointArgs::label>("label", json::as_string),
                                            bridge::arg<&PointArgs::x>("x", json::as_f64),
                                            bridge::arg<&PointArgs::y>("y", json::as_f64)};
};

// Compares the message text: an exact `shell::send_failed_text` becomes the send error, and any
// other message is replaced by the receive error, so the original wording does not get through.
Error loop_error(const Error& e) {
  return Error{std::string(e.message == shell::send_failed_text ? send_failed : receive_failed)};
}

// Fetches a value from the main thread. The registry is read again there: a
// window that went away meanwhile gives no reply, as a closed channel would.
template <typename Registry, typename Step>
Result<Answer> fetch_on_main(shell::App& app, Registry& registry, std::string label, Step step) {
  // The result has two layers: the outer one says whether the trip to the main thread worked, the
  // inner optional whether the object was still there. `label` and `step` are moved into the
  // closure, while `app` and `registry` are held by reference and must outlive the call.
  auto value = shell::run_on_main(
      app.platform(),
      [&app, &registry, label = std::move(label), step = std::move(step)]() -> std::optional<bj::value> {
        auto entry = registry.find(label);
        // An entry can be registered without a native object, and that counts as gone too. The
        // empty optional keeps this case apart from a step that answers with JSON null.
        if (!entry || !entry->native) return std::nullopt;
        // Decided at compile time, because only one of the two calls is valid for a given step
        // type: a `WindowStep` takes the window and the platform, a `WebViewStep` the web view
        // alone.
        if constexpr (std::is_invocable_v<Step, platform::Window&, platform::Platform&>) {
          return step(*entry->native, app.platform());
        } else {
          (void)app;  // web-view steps need no platform
          return step(*entry->native);
        }
      });
  if (!value) return std::unexpected(loop_error(value.error()));
  if (!*value) return fail(std::string(receive_failed));
  // One dereference opens the result, the second the optional; both were checked just above.
  return Answer(std::move(**value));
}

// Null, absent and empty labels all collapse to the window that holds the calling web view. The
// early `contains` check gives an unknown label its own error; a window lost after it ends in the
// receive error from `fetch_on_main` instead.
Result<Answer> on_window(Invocation& i, const std::optional<std::string>& label, WindowStep step) {
  std::string wanted = label.value_or("").empty() ? i.webview()->window_label : *label;
  if (!i.app().windows().contains(wanted)) return fail("window not found");
  return fetch_on_main(i.app(), i.app().windows(), std::move(wanted), std::move(step));
}

// Same path as `on_window`, but the fallback is the web view's own label, not that of its window,
// and the lookup is in the web-view registry.
Result<Answer> on_webview(Invocation& i, const LabelArgs& args, WebViewStep step) {
  std::string wanted = args.label.value_or("").empty() ? i.webview()->label : *args.label;
  if (!i.app().webviews().contains(wanted)) return fail("webview not found");
  return fetch_on_main(i.app(), i.app().webviews(), std::move(wanted), std::move(step));
}

// Commands whose only argument is `label`.
bridge::CommandTable::Handler window_query(WindowStep step) {
  // The handler may be called many times, so it keeps its own step and hands `on_window` a copy on
  // each call.
  return bridge::with_args<LabelArgs>([step = std::move(step)](Invocation& i, const LabelArgs& args) {
    return on_window(i, args.label, step);
  });
}

using Flag = bool (platform::Window::*)() const;
// Turns a const bool getter of the window into a handler, so a plain yes/no query needs only a
// member pointer such as `&W::is_focused`.
bridge::CommandTable::Handler window_flag(Flag flag) {
  return window_query([flag](platform::Window& w, platform::Platform&) { return bj::value((w.*flag)()); });
}

Result<Answer> monitor_from_point(Invocation& i, const PointArgs& args) {
  // The coordinates are captured by value because the step runs on the main thread. The window
  // itself is not used, yet the label must still name an existing one for the step to run.
  return on_window(i, args.label, [x = args.x, y = args.y](platform::Window&, platform::Platform& p) {
    // The first monitor containing the point wins, in the platform's order. A point outside them
    // all answers JSON null, which is not an error.
    for (const auto& monitor : p.monitors())
      if (contains_logical_point(monitor, x, y)) return monitor_json(monitor);
    return bj::value(nullptr);
  });
}

// The print hook, and the zoom shortcuts where the web view's record asks for them.
std::vector<std::string> webview_scripts(const shell::App& app, const std::string& webview_label) {
  // The print script is there for every web view. Zoom is matched by comparing the web view's
  // label with the labels of the configured windows, so a web view whose label is in no record
  // gets the print script alone.
  std::vector<std::string> scripts{std::string(embedded::webview_print_js)};
  for (const auto& record : app.settings().windows)
    if (record.label == webview_label && record.zoom_hotkeys_enabled) scripts.emplace_back(embedded::zoom_js);
  return scripts;
}

// A window that cannot be resized is left as it is. `is_maximizable` is asked only on the way up,
// so a maximized window can be restored even when it may not be maximized again. The answer is
// null whether or not anything changed.
bj::value toggle_maximize(platform::Window& w, platform::Platform&) {
  if (w.is_resizable()) {
    if (w.is_maximized())
      w.set_maximized(false);
    else if (w.is_maximizable())
      w.set_maximized(true);
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<bridge::CommandGroup> make_window_group() {
  auto group = std::make_shared<bridge::CommandTable>("window");
  // Drag regions: a press on one moves the window.
  group->scripts([](const shell::App&, const std::string&) {
    return std::vector<std::string>{std::string(embedded::window_drag_js)};
  });
  using enum bridge::DefaultGrant;
  using W = platform::Window;
  using P = platform::Platform;
  // Read from the registry as it stands, without a trip to the main thread.
  group->async(
      "get_all_windows",
      [](Invocation& i) -> Result<Answer> {
        // Labels are copied into JSON strings, so the answer does not depend on the entries
        // afterwards.
        bj::array labels;
        for (const auto& entry : i.app().windows().all()) labels.emplace_back(bj::string(entry->label));
        return Answer(bj::value(std::move(labels)));
      },
      granted);
  // Every query from here on goes through `on_window`, so each takes an optional `label` and can
  // fail with "window not found", even those that only ask the platform.
  group->async("scale_factor", window_query([](W& w, P&) { return bj::value(w.scale_factor()); }), granted)
      .async("inner_position", window_query([](W& w, P&) { return position_json(w.inner_position()); }),
             granted)
      .async("outer_position", window_query([](W& w, P&) { return position_json(w.outer_position()); }),
             granted)
      .async("inner_size", window_query([](W& w, P&) { return size_json(w.inner_size()); }), granted)
      .async("outer_size", window_query([](W& w, P&) { return size_json(w.outer_size()); }), granted)
      .async("is_fullscreen", window_flag(&W::is_fullscreen), granted)
      .async("is_minimized", window_flag(&W::is_minimized), granted)
      .async("is_maximized", window_flag(&W::is_maximized), granted)
      .async("is_focused", window_flag(&W::is_focused), granted)
      .async("is_decorated", window_flag(&W::is_decorated), granted)
      .async("is_resizable", window_flag(&W::is_resizable), granted)
      .async("is_maximizable", window_flag(&W::is_maximizable), granted)
      .async("is_minimizable", window_flag(&W::is_minimizable), granted)
      .async("is_closable", window_flag(&W::is_closable), granted)
      .async("is_visible", window_flag(&W::is_visible), granted)
      .async("is_enabled", window_flag(&W::is_enabled), granted)
      .async("is_always_on_top", window_flag(&W::is_always_on_top), granted)
      .async("title", window_query([](W& w, P&) { return bj::value(bj::string(w.title())); }), granted)
      .async("theme", window_query([](W& w, P&) { return theme_json(w.theme()); }), granted)
      .async("current_monitor", window_query([](W& w, P&) { return monitor_json(w.current_monitor()); }),
             granted)
      .async("primary_monitor", window_query([](W&, P& p) { return monitor_json(p.primary_monitor()); }),
             granted)
      .async("available_monitors", window_query([](W&, P& p) {
               // With no monitors this answers an empty array, not null.
               bj::array out;
               for (const auto& monitor : p.monitors()) out.push_back(monitor_json(monitor));
               return bj::value(std::move(out));
             }),
             granted)
      .async("monitor_from_point", bridge::with_args<PointArgs>(monitor_from_point), granted)
      .async("cursor_position", window_query([](W&, P& p) {
               // The position is read from the platform, not from the selected window.
               auto c = p.cursor_position();
               return shell::point_json(c.x, c.y);
             }),
             granted)
      .async("internal_toggle_maximize", window_query(toggle_maximize), granted);
  return group;
}

std::shared_ptr<bridge::CommandGroup> make_webview_group() {
  auto group = std::make_shared<bridge::CommandTable>("webview");
  // Passed as a function and not as a fixed list, since the scripts depend on the label of the web
  // view and on the settings.
  group->scripts(webview_scripts);
  using enum bridge::DefaultGrant;
  group->async(
      "get_all_webviews",
      [](Invocation& i) -> Result<Answer> {
        // Each view is listed with the label of its window, so a page can tell which window holds
        // it.
        bj::array views;
        for (const auto& entry : i.app().webviews().all())
          views.push_back(bj::object{{"window_label", entry->window_label}, {"label", entry->label}});
        return Answer(bj::value(std::move(views)));
      },
      granted);
  // Web-view steps take no platform, so these commands go through `on_webview` instead of
  // `window_query`.
  group->async("webview_position", bridge::with_args<LabelArgs>([](Invocation& i, const LabelArgs& args) {
                 return on_webview(i, args, [](platform::WebView& v) { return position_json(v.position()); });
               }),
               granted);
  group->async("webview_size", bridge::with_args<LabelArgs>([](Invocation& i, const LabelArgs& args) {
                 return on_webview(i, args, [](platform::WebView& v) { return size_json(v.size()); });
               }),
               granted);
  return group;
}

}  // namespace lomir::commands
