/*
 * Translates native window and drag events into the shell's page events, then turns a page event
 * into a name, a target and JSON text. The two steps are separate: page_event_of picks the variant
 * alternative, and address reads the name, reach and payload from whichever type it holds. The
 * created and close-requested events come from neither page_event_of overload, so whoever sends
 * them builds them directly.
 */
#include "shell/page_event.hpp"

#include "shell/page_json.hpp"
#include "util/json.hpp"
#include "util/overloaded.hpp"

namespace lomir::shell {
namespace {
// `label` is ignored for every_page. The return after the switch covers a value outside the
// enumeration and narrows it to the window rather than to every page.
EventTarget target_of(page_event::Reach reach, const std::string& label) {
  switch (reach) {
    case page_event::Reach::every_page:
      return EventTarget::any();
    case page_event::Reach::window:
      return EventTarget::window(label);
    case page_event::Reach::label:
      return EventTarget::any_label(label);
  }
  return EventTarget::window(label);
}
}  // namespace

namespace page_event {
boost::json::value WebviewCreated::payload() const { return label_json(label); }
boost::json::value WindowCreated::payload() const { return label_json(label); }
boost::json::value Resized::payload() const { return size_json(size); }
boost::json::value Moved::payload() const { return position_json(position); }
boost::json::value ScaleChanged::payload() const { return scale_change_json(scale_factor, size); }
boost::json::value ThemeChanged::payload() const { return theme_json(theme); }
boost::json::value DragEntered::payload() const { return dropped_paths_json(paths, position); }
// Position only: the paths travel with the enter and drop events, not with each movement.
boost::json::value DragOver::payload() const {
  return boost::json::object{{"position", point_json(position.x, position.y)}};
}
boost::json::value DragDropped::payload() const { return dropped_paths_json(paths, position); }
}  // namespace page_event

// One generic lambda serves all the alternatives, so a new event type needs only its `name`,
// `reach` and `payload()`. The name is a view of a static constant and stays valid after `event`
// is gone; the payload is serialised here, a null one becoming the text `null`.
AddressedEvent address(const std::string& label, const PageEvent& event) {
  return std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        return AddressedEvent{E::name, target_of(E::reach, label), json::dump(e.payload())};
      },
      event);
}

// Unqualified names in the lambdas are the native types, and `page_event::` marks the results.
// Each lambda states its return type because std::visit needs the same one from all of them.
PageEvent page_event_of(const platform::WindowEvent& event) {
  using namespace platform::window_event;
  // No generic case: a native event without its page event fails to compile.
  return std::visit(Overloaded{
                        [](const Resized& e) -> PageEvent { return page_event::Resized{e.size}; },
                        [](const Moved& e) -> PageEvent { return page_event::Moved{e.position}; },
                        [](const Focused& e) -> PageEvent {
                          // One native event becomes two page events, so the direction is told by
                          // the event name and the payload stays null.
                          if (e.focused) return page_event::Focused{};
                          return page_event::Blurred{};
                        },
                        [](const ScaleFactorChanged& e) -> PageEvent {
                          return page_event::ScaleChanged{e.scale_factor, e.size};
                        },
                        [](const ThemeChanged& e) -> PageEvent { return page_event::ThemeChanged{e.theme}; },
                        [](const Destroyed&) -> PageEvent { return page_event::Destroyed{}; },
                    },
                    event);
}

// Taken by value so that the path list can be moved into the result instead of copied.
PageEvent page_event_of(platform::DragEvent drag) {
  switch (drag.kind) {
    case platform::DragKind::enter:
      return page_event::DragEntered{std::move(drag.paths), drag.position};
    case platform::DragKind::over:
      return page_event::DragOver{drag.position};
    case platform::DragKind::drop:
      return page_event::DragDropped{std::move(drag.paths), drag.position};
    case platform::DragKind::leave:
      return page_event::DragLeft{};
  }
  // Reached only by a kind outside the enumeration, which is treated as the drag having left.
  return page_event::DragLeft{};
}

}  // namespace lomir::shell
