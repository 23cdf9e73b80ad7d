#pragma once
// The events the shell itself sends to pages, one type each: its name, whom
// it reaches and its payload. Every native window and drag event maps to one
// of them. An event type without a name, reach or payload, or a native event
// without its page event, does not compile.
#include <boost/json/value.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/platform.hpp"
#include "shell/event_target.hpp"

namespace lomir::shell {
namespace page_event {

// Whom an event reaches: every page, the listeners on its window, or every
// listener carrying its window's label (a web view's too).
enum class Reach { every_page, window, label };

struct WebviewCreated {
  static constexpr std::string_view name = "shell://webview-created";
  static constexpr Reach reach = Reach::every_page;
  std::string label;
  boost::json::value payload() const;
};
struct WindowCreated {
  static constexpr std::string_view name = "shell://window-created";
  static constexpr Reach reach = Reach::every_page;
  std::string label;
  boost::json::value payload() const;
};
struct Resized {
  static constexpr std::string_view name = "shell://resize";
  static constexpr Reach reach = Reach::window;
  platform::PhysicalSize size;
  boost::json::value payload() const;
};
struct Moved {
  static constexpr std::string_view name = "shell://move";
  static constexpr Reach reach = Reach::window;
  platform::PhysicalPosition position;
  boost::json::value payload() const;
};
struct Focused {
  static constexpr std::string_view name = "shell://focus";
  static constexpr Reach reach = Reach::window;
  boost::json::value payload() const { return nullptr; }
};
struct Blurred {
  static constexpr std::string_view name = "shell://blur";
  static constexpr Reach reach = Reach::window;
  boost::json::value payload() const { return nullptr; }
};
struct ScaleChanged {
  static constexpr std::string_view name = "shell://scale-change";
  static constexpr Reach reach = Reach::window;
  double scale_factor;
  platform::PhysicalSize size;
  boost::json::value payload() const;
};
struct ThemeChanged {
  static constexpr std::string_view name = "shell://theme-changed";
  static constexpr Reach reach = Reach::window;
  platform::Theme theme;
  boost::json::value payload() const;
};
struct Destroyed {
  static constexpr std::string_view name = "shell://destroyed";
  static constexpr Reach reach = Reach::window;
  boost::json::value payload() const { return nullptr; }
};
struct CloseRequested {
  static constexpr std::string_view name = "shell://close-requested";
  static constexpr Reach reach = Reach::window;
  boost::json::value payload() const { return nullptr; }
};
struct DragEntered {
  static constexpr std::string_view name = "shell://drag-enter";
  static constexpr Reach reach = Reach::label;
  std::vector<std::string> paths;
  platform::LogicalPosition position;
  boost::json::value payload() const;
};
struct DragOver {
  static constexpr std::string_view name = "shell://drag-over";
  static constexpr Reach reach = Reach::label;
  platform::LogicalPosition position;
  boost::json::value payload() const;
};
struct DragDropped {
  static constexpr std::string_view name = "shell://drag-drop";
  static constexpr Reach reach = Reach::label;
  std::vector<std::string> paths;
  platform::LogicalPosition position;
  boost::json::value payload() const;
};
struct DragLeft {
  static constexpr std::string_view name = "shell://drag-leave";
  static constexpr Reach reach = Reach::label;
  boost::json::value payload() const { return nullptr; }
};

}  // namespace page_event

using PageEvent = std::variant<page_event::WebviewCreated, page_event::WindowCreated, page_event::Resized,
                               page_event::Moved, page_event::Focused, page_event::Blurred,
                               page_event::ScaleChanged, page_event::ThemeChanged, page_event::Destroyed,
                               page_event::CloseRequested, page_event::DragEntered, page_event::DragOver,
                               page_event::DragDropped, page_event::DragLeft>;

// One page event as the listener table takes it, sent from window `label`.
struct AddressedEvent {
  std::string_view name;
  EventTarget target;
  std::string payload_json;
};
AddressedEvent address(const std::string& label, const PageEvent& event);

PageEvent page_event_of(const platform::WindowEvent& event);
PageEvent page_event_of(platform::DragEvent drag);

}  // namespace lomir::shell
