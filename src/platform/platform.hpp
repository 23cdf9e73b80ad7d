#pragma once
// The native seam. Portable code (shell, bridge, commands) talks to a
// windowing system only through these classes; values cross as plain C++
// types. Backends: platform/gtk3 and platform/gtk4 (the product on Linux) and
// platform/headless (deterministic, for tests).
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/values.hpp"
#include "util/result.hpp"

namespace lomir::platform {

// ---- plain values ---------------------------------------------------------

struct Monitor {
  std::optional<std::string> name;
  PhysicalRect bounds;     // physical pixels
  PhysicalRect work_area;  // physical pixels
  double scale_factor = 1.0;
  bool operator==(const Monitor&) const = default;
};

// One HTTP header; names keep the case they came with.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// ---- web view requests ----------------------------------------------------

// A response body, kept in whichever form it was made (bytes, or text such
// as JSON), so a large answer is never copied from one into the other.
class ResponseBody {
 public:
  ResponseBody() = default;
  ResponseBody(std::vector<std::uint8_t> bytes) : owned_(std::move(bytes)) {}
  ResponseBody(std::string text) : owned_(std::move(text)) {}

  const std::uint8_t* data() const {
    return std::visit([](const auto& v) { return reinterpret_cast<const std::uint8_t*>(v.data()); }, owned_);
  }
  std::size_t size() const {
    return std::visit([](const auto& v) { return v.size(); }, owned_);
  }
  bool empty() const { return size() == 0; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data()), size()}; }

 private:
  std::variant<std::vector<std::uint8_t>, std::string> owned_;
};

struct SchemeResponse {
  std::uint16_t status = 200;
  HeaderList headers;  // Content-Type among them
  ResponseBody body;
  // The request fails as an unreachable address would: the page reads no
  // status, header or body, only that the load failed.
  bool failed = false;
};

inline SchemeResponse failed_scheme_response() {
  SchemeResponse response;
  response.failed = true;
  return response;
}

// Answers one scheme request. May be called from any thread, at most once.
using SchemeResponder = std::function<void(SchemeResponse)>;

// Request bodies past this are not read into memory.
inline constexpr std::size_t max_scheme_body = 64u << 20;

// Hands over a request body once read: the bytes, or nothing and true when
// there were more than max_scheme_body. Main thread.
using SchemeBodyReceiver = std::function<void(std::vector<std::uint8_t> body, bool too_large)>;

struct SchemeRequest {
  std::string method;
  std::string uri;
  HeaderList headers;
  std::vector<std::uint8_t> body;
  bool body_too_large = false;  // `body` was cut off at max_scheme_body
  // Set when the backend has not read the body yet (`body` is then empty):
  // called once on the main thread, it reads the body without blocking the
  // loop and hands it to the receiver. A handler that settles the request on
  // its headers alone never calls it, and the body stays unread.
  std::function<void(SchemeBodyReceiver)> read_body;
};

using SchemeHandler = std::function<void(const std::string& webview_label, SchemeRequest, SchemeResponder)>;
// The message relay among the isolated scripts (bridge/scripts/relay.js,
// which describes what it posts) picks the page's messages up out of its
// reach, in the main frame only, and posts to the engine's message handler
// `page_message_handler`, which only that world has. The backend hands each
// post over as it came (RelayPost), and calls `relay_next_piece` in that world
// when asked (WebView::ask_relay_for_next_piece).
inline constexpr std::string_view page_message_handler = "ipc";
inline constexpr std::string_view relay_next_piece = "__lomirRelayNextPiece";
// The top document's own navigations, announced from the isolated world
// before the engine asks about them: "<document URL>\n<destination URL>".
inline constexpr std::string_view navigation_message_handler = "lomirNavigation";

// A read-only window property, true only in a document the shell trusts,
// settled in every top-frame document by the first user script, before the
// page's own scripts run. See WebView::evaluate_in_local_page.
inline constexpr std::string_view local_page_flag = "__SHELL_LOCAL_PAGE__";

// How a script guarded by local_page_flag is framed: it runs only where the
// flag is true, tested in the same go in the page that runs it.
inline std::string local_page_guard_start() {
  return "if (window." + std::string(local_page_flag) + " === true) {\n";
}
inline constexpr std::string_view local_page_guard_end = "\n}";

// The text of one page message and what keeps it: a string of its own, or
// a buffer the backend lent, given back once the last copy goes (on any
// thread), so a large message reaches the shell without being copied.
class PageMessage {
 public:
  PageMessage() = default;
  explicit PageMessage(std::string text) {
    auto owned = std::make_shared<const std::string>(std::move(text));
    text_ = *owned;
    keeper_ = std::move(owned);
  }
  PageMessage(std::shared_ptr<const void> keeper, std::string_view text)
      : keeper_(std::move(keeper)), text_(text) {}

  std::string_view text() const { return text_; }
  // The text from `position` on, kept by the same owner.
  PageMessage substr(std::size_t position) const {
    PageMessage rest = *this;
    rest.text_ = text_.substr(position);
    return rest;
  }

 private:
  std::shared_ptr<const void> keeper_;
  std::string_view text_;
};

// One post of the message relay as the engine handed it over: a string (its
// one item), or the items of an array, one that is not a string as nothing.
// What it says is read on the portable side (shell/relay_reader).
struct RelayPost {
  bool array = false;
  std::vector<std::optional<PageMessage>> items;
};
using RelayHandler = std::function<void(const std::string& webview_label, RelayPost post)>;

enum class DragKind { enter, over, drop, leave };
struct DragEvent {
  DragKind kind = DragKind::enter;
  std::vector<std::string> paths;  // enter and drop only
  LogicalPosition position;        // top-left origin, whole points
};

// The back and forward mouse buttons, which the engine leaves alone: the
// backend reports what it saw over the view, and the portable side turns it
// into what the page gets.
enum class ExtraButton { back, forward };
struct ExtraButtonEvent {
  bool pressed = true;  // false: released
  ExtraButton button = ExtraButton::back;
  int click_count = 1;  // presses of this button in quick succession, this one included
  struct Held {
    bool primary = false, secondary = false, middle = false, back = false, forward = false;
  } held;                           // buttons down once this press or release is done
  LogicalPosition position;         // in the view, whole points from its top-left
  LogicalPosition screen_position;  // on the screen
  struct Modifiers {
    bool shift = false, control = false, alt = false, meta = false;
  } modifiers;
};

// A navigation that may replace the main-frame document, as the engine saw
// it. The backend asks before the new document commits, again for each
// redirect, and the portable side decides.
struct TopNavigation {
  enum class Kind { ordinary, reload, history };
  std::string target_url;
  std::string top_url;         // the document showing now; empty before the first
  Kind kind = Kind::ordinary;  // history: back or forward
  bool user_gesture = false;   // started while handling the user's input
  // The top document started it itself, as it announced from the isolated
  // world (navigation_message_handler): no frame can speak for it there.
  bool started_by_top = false;
  bool started_by_shell = false;  // WebView::load_url, reload or show_page
};

// Why a main-frame load failed. Loads that were cancelled or replaced by
// another are not failures and are not reported.
struct LoadFailure {
  enum class Reason { no_connection, timeout, certificate, other };
  Reason reason = Reason::other;
  std::string url;      // the address that failed
  std::string message;  // the engine's own words
};

namespace webview_event {
// A new main-frame document at the URL took over the view (navigation,
// reload, back or forward); what the previous document was given ends with it.
struct DocumentCommitted {
  std::string url;
};
// The main frame's response at the URL was let through: its document comes
// next, unless its load still fails.
struct DocumentAccepted {
  std::string url;
};
struct ContentProcessTerminated {};
}  // namespace webview_event
// What a web view reports to the shell. A failed load is one of the main
// frame's (the engine's own error page is not shown).
using WebViewEvent = std::variant<DragEvent, ExtraButtonEvent, LoadFailure, webview_event::DocumentCommitted,
                                  webview_event::DocumentAccepted, webview_event::ContentProcessTerminated>;

// The URL of a document shown by WebView::show_page: it is not local, so the
// shell's trust test fails in it.
inline constexpr std::string_view own_page_url = "about:blank";

struct WebViewDescription {
  std::string label;
  std::string url;                        // loaded at creation
  std::vector<std::string> user_scripts;  // main frame, document start, in order
  // Main frame, document start, in order, in a script world of their own
  // that the page's scripts cannot reach; only they reach relay_handler.
  std::vector<std::string> isolated_scripts;
  std::vector<std::pair<std::string, SchemeHandler>> schemes;  // registration order
  RelayHandler relay_handler;                                  // main thread
  bool drag_drop_enabled = true;
  std::optional<std::string> user_agent;              // absent: the engine's own
  bool ephemeral = false;                             // website data kept in memory only
  bool devtools = false;                              // the web inspector can be opened
  bool page_scripts_disabled = false;                 // the page's own scripts do not run
  std::optional<Rgba> background_color;               // shown under the page
  std::function<void(const WebViewEvent&)> on_event;  // main thread
  // Whether a navigation may replace the main-frame document (absent: every
  // one may). Main thread.
  std::function<bool(const TopNavigation&)> allow_top_navigation;
};

class WebView {
 public:
  virtual ~WebView() = default;
  virtual const std::string& label() const = 0;
  // Runs `script` in the page. Callable from any thread; runs on the main
  // thread in the order one thread asked. Silently dropped once the view is gone.
  virtual void evaluate(std::string script) = 0;
  // The same for scripts that carry the trusted page's data (answers, events,
  // channel messages): run only while the document is local, so a document
  // that took over the view in the meantime never sees them.
  void evaluate_in_local_page(std::string_view script) {
    std::string guarded = local_page_guard_start();
    guarded.reserve(guarded.size() + script.size() + local_page_guard_end.size());
    guarded += script;
    guarded += local_page_guard_end;
    evaluate(std::move(guarded));
  }
  // Main thread only from here on.
  // The relay sends the next piece of a long message it holds back.
  virtual void ask_relay_for_next_piece() = 0;
  virtual std::string current_url() const = 0;
  virtual void reload() = 0;
  virtual void load_url(const std::string& url) = 0;
  // Shows a page of the shell's own, made from `html`, at own_page_url.
  virtual void show_page(std::string html) = 0;
  virtual PhysicalPosition position() const = 0;  // within the window
  virtual PhysicalSize size() const = 0;
};

// ---- windows --------------------------------------------------------------

struct WindowDescription {
  std::string label;
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focus = true, maximized = false, fullscreen = false;
  bool always_on_top = false, always_on_bottom = false;
  bool focusable = true, skip_taskbar = false, visible_on_all_workspaces = false;
  std::optional<Theme> theme;
  RgbaImage icon;
};

namespace window_event {
struct Resized {
  PhysicalSize size;
};
struct Moved {
  PhysicalPosition position;
};
struct Focused {
  bool focused;
};
struct ScaleFactorChanged {
  double scale_factor;
  PhysicalSize size;
};
struct ThemeChanged {
  Theme theme;
};
struct Destroyed {};
}  // namespace window_event
using WindowEvent =
    std::variant<window_event::Resized, window_event::Moved, window_event::Focused,
                 window_event::ScaleFactorChanged, window_event::ThemeChanged, window_event::Destroyed>;

// Shown by a window while its page is not the application's own: a title
// naming where the page comes from, a bar saying so, and a button back.
struct ForeignPageNotice {
  std::string title;  // what the window's title bar shows meanwhile
  std::string message;
  std::string return_label;
  std::function<void()> on_return;  // main thread
};

struct WindowCallbacks {
  // Returns true to keep the window open.
  std::function<bool()> on_close_requested;
  std::function<void(const WindowEvent&)> on_event;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  // Everything below is main thread only.
  virtual std::string title() const = 0;
  virtual double scale_factor() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_maximizable() const = 0;
  virtual bool is_minimizable() const = 0;
  virtual bool is_closable() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_enabled() const = 0;
  virtual bool is_always_on_top() const = 0;
  virtual Theme theme() const = 0;
  virtual std::optional<Monitor> current_monitor() const = 0;
  virtual void set_maximized(bool maximized) = 0;
  // Shows the notice in place of the previous one, or removes it; title()
  // keeps answering the window's own title.
  virtual void show_foreign_page_notice(std::optional<ForeignPageNotice> notice) = 0;
  // Asks the window to close as its close button would (the close request
  // callback still decides).
  virtual void request_close() = 0;
  // Releases the native window; Destroyed follows.
  virtual void close() = 0;
  // Builds the one web view filling this window.
  virtual std::shared_ptr<WebView> create_webview(WebViewDescription description) = 0;
};

// ---- menus ----------------------------------------------------------------
// A menu crosses the seam as a plain value tree, handed over again whenever
// the portable model changes. The portable side owns ids, state and policy;
// the backend only shows the tree and reports which entry was chosen.

enum class PredefinedAction {
  separator,
  copy,
  cut,
  paste,
  select_all,
  undo,
  redo,
  minimize,
  maximize,
  fullscreen,
  hide,
  hide_others,
  show_all,
  close_window,
  quit,
  about,
  services,
  bring_all_to_front
};

// Modifiers plus one key named as in accelerator texts ("S", "5", "F13",
// "Up", "Space", "Enter", "Comma", "Num5", "NumAdd" ...), canonical spelling.
struct MenuAccelerator {
  bool shift = false, control = false, alt = false, super = false;
  std::string key;
  bool operator==(const MenuAccelerator&) const = default;
};

struct AboutInfo {
  std::optional<std::string> name, version, short_version, copyright, credits, comments, license, website,
      website_label;
  std::vector<std::string> authors;
  std::optional<RgbaImage> icon;
};

// The named system icons a menu entry may show (`MenuEntry::system_icon`);
// each backend shows its platform's icon for each name.
inline constexpr std::string_view system_icon_names[] = {
    "Add",
    "Remove",
    "Caution",
    "Info",
    "InvalidDataFreestanding",
    "Folder",
    "FolderSmart",
    "Computer",
    "Network",
    "Home",
    "GoLeft",
    "GoRight",
    "FollowLinkFreestanding",
    "Refresh",
    "RefreshFreestanding",
    "StopProgress",
    "StopProgressFreestanding",
    "TrashEmpty",
    "TrashFull",
    "User",
    "UserGuest",
    "UserAccounts",
    "UserGroup",
    "Everyone",
    "LockLocked",
    "LockUnlocked",
    "EnterFullScreen",
    "ExitFullScreen",
    "Bookmarks",
    "PreferencesGeneral",
    "Advanced",
    "ListView",
    "IconView",
    "Bluetooth",
    "FontPanel",
    "StatusAvailable",
    "StatusPartiallyAvailable",
    "StatusUnavailable",
    "StatusNone",
    "MenuOnState",
    "MenuMixedState",
    "ColorPanel",
    "ColumnView",
    "FlowView",
    "FolderBurnable",
    "IChatTheater",
    "LeftFacingTriangle",
    "RightFacingTriangle",
    "MobileMe",
    "MultipleDocuments",
    "Path",
    "QuickLook",
    "RevealFreestanding",
    "Share",
    "Slideshow",
    "SmartBadge",
};

struct MenuEntry {
  enum class Kind { submenu, item, check, icon, predefined };
  Kind kind = Kind::item;
  std::uint64_t token = 0;  // reported back on activation; unique per entity
  std::string text;
  bool enabled = true;
  bool checked = false;                                   // check
  std::optional<MenuAccelerator> accelerator;             // item, check, icon
  std::optional<RgbaImage> icon;                          // icon, submenu
  std::optional<std::string> system_icon;                 // icon, submenu
  PredefinedAction action = PredefinedAction::separator;  // predefined
  std::optional<AboutInfo> about;                         // predefined about
  std::vector<MenuEntry> children;                        // submenu
};

// Called on the main thread with the token of a chosen item, check or icon
// entry (predefined entries act natively and report nothing).
using MenuActivation = std::function<void(std::uint64_t token)>;

// ---- the application ------------------------------------------------------

struct LoopCallbacks {
  std::function<void()> on_ready;                           // once, at launch
  std::function<bool(bool has_visible_windows)> on_reopen;  // returns the answer
  std::function<void(std::vector<std::string> urls)> on_opened;
  std::function<void()> on_terminate;     // Quit / system terminate
  std::function<void()> on_network_back;  // the system has a network again
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Runs the loop on the calling (main) thread until exit; returns the status.
  virtual int run(LoopCallbacks callbacks) = 0;
  // Thread-safe; dropped silently after the loop ended.
  virtual void post(std::function<void()> task) = 0;
  // Runs `task` on the main loop once `delay` has passed (main thread);
  // dropped silently when the loop ends first.
  virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Stops the loop (main thread); run() then returns `status`.
  virtual void exit(int status) = 0;
  virtual bool is_main_thread() const = 0;
  virtual bool loop_ended() const = 0;

  // One instance per user session: before the application is built, either
  // makes this process the session's instance (run_here), or hands
  // `arguments` (the process's own, program first) to the instance already
  // running, which reports Reopen and, for a launch with arguments, Opened
  // (handed_over: this process then ends with status 0). A running instance
  // that still does not take them after a few seconds of retries is never
  // joined by a second one (unreachable: this process ends).
  enum class InstanceTurn { run_here, handed_over, unreachable };
  virtual InstanceTurn defer_to_running_instance(const std::vector<std::string>& arguments) = 0;

  virtual Result<std::shared_ptr<Window>> create_window(WindowDescription description,
                                                        WindowCallbacks callbacks) = 0;

  // The application's own name, version and icon: the About panel shows
  // them wherever an about record leaves them out.
  virtual void set_application_facts(AboutInfo facts) = 0;

  // Menus (main thread). The menu bar shows `menu` (a root's children),
  // replacing the previous one; an empty list removes it.
  virtual void set_menu_bar(std::vector<MenuEntry> menu, MenuActivation on_activate) = 0;
  // Shows `menu` as a context menu over the content of window `window_label`,
  // at `position` (logical, from the content's top-left) or at the pointer.
  // `dismissed` runs once when the menu closes, after any activation.
  virtual void popup_menu(const std::string& window_label, std::vector<MenuEntry> menu,
                          std::optional<LogicalPosition> position, MenuActivation on_activate,
                          std::function<void()> dismissed) = 0;

  // Screen facts (main thread).
  virtual std::vector<Monitor> monitors() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual PhysicalPosition cursor_position() const = 0;
};

}  // namespace lomir::platform
