// The back and forward mouse buttons: the backend reports them, the page
// gets a DOM mouse event and, on an uncancelled release, a history step.
#include <gtest/gtest.h>

#include "config/window_record.hpp"
#include "harness.hpp"

namespace lomir::testing {
namespace {

using platform::ExtraButton;
using platform::ExtraButtonEvent;

// Sets neither click_count nor modifiers, so the first script in the table also pins their
// defaults: detail 1 and four false modifier flags. The event is returned by value, which lets a
// test edit its copy freely.
ExtraButtonEvent back_press() {
  ExtraButtonEvent event;
  event.pressed = true;
  event.button = ExtraButton::back;
  event.held.back = true;
  event.position = {100, 120};
  event.screen_position = {1334.5, 460.25};
  return event;
}

TEST(ExtraMouseButtons, ReachThePageAsMouseEventsAndStepThroughTheHistory) {
  struct Case {
    std::string name;
    ExtraButtonEvent event;
    std::string script;  // what the page runs, byte for byte
  };
  // The released button is left out of held. The expected mask adds primary 1, middle 4 and back
  // 8, giving buttons: 13, while the released button itself appears only as button: 4.
  ExtraButtonEvent forward_release;
  forward_release.pressed = false;
  forward_release.button = ExtraButton::forward;
  forward_release.click_count = 2;
  forward_release.held = {.primary = true, .middle = true, .back = true};
  forward_release.position = {-3, 0};
  forward_release.screen_position = {-3.75, 0};
  forward_release.modifiers = {.shift = true, .control = true, .alt = true, .meta = true};
  // pressed is left at its default, and the expected 'mousedown' relies on that being true. Held
  // secondary 2 plus forward 16 gives buttons: 18, and the 0.0 coordinate must be written as plain
  // 0.
  ExtraButtonEvent third_forward_press;
  third_forward_press.button = ExtraButton::forward;
  third_forward_press.click_count = 3;
  third_forward_press.held = {.secondary = true, .forward = true};
  third_forward_press.position = {0.0, 7};
  third_forward_press.screen_position = {5, 9.5};
  third_forward_press.modifiers.control = true;
  // Presses expect empty braces after dispatchEvent, and only a release carries a history call. As
  // the event is cancelable, a page that calls preventDefault makes dispatchEvent return false and
  // so skips the step.
  const std::vector<Case> cases = {
      {"back pressed", back_press(),
       "(() => { const target = document.elementFromPoint(100, 120) || document.documentElement;"
       " if (!target) return; const event = new MouseEvent('mousedown', {bubbles: true, cancelable: true,"
       " composed: true, view: window, detail: 1, screenX: 1334.5, screenY: 460.25, clientX: 100,"
       " clientY: 120, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, button: 3,"
       " buttons: 8}); if (target.dispatchEvent(event)) {  } })();"},
      {"forward released with modifiers and other buttons held", forward_release,
       "(() => { const target = document.elementFromPoint(-3, 0) || document.documentElement;"
       " if (!target) return; const event = new MouseEvent('mouseup', {bubbles: true, cancelable: true,"
       " composed: true, view: window, detail: 2, screenX: -3.75, screenY: 0, clientX: -3, clientY: 0,"
       " ctrlKey: true, shiftKey: true, altKey: true, metaKey: true, button: 4, buttons: 13});"
       " if (target.dispatchEvent(event)) { history.forward(); } })();"},
      {"third forward press in a row", third_forward_press,
       "(() => { const target = document.elementFromPoint(0, 7) || document.documentElement;"
       " if (!target) return; const event = new MouseEvent('mousedown', {bubbles: true, cancelable: true,"
       " composed: true, view: window, detail: 3, screenX: 5, screenY: 9.5, clientX: 0, clientY: 7,"
       " ctrlKey: true, shiftKey: false, altKey: false, metaKey: false, button: 4, buttons: 18});"
       " if (target.dispatchEvent(event)) {  } })();"},
  };
  Harness h;
  // Discards what startup left behind; otherwise the first comparison below would see more than
  // the one script its event causes.
  h.webview().take_scripts();
  for (const auto& c : cases) {
    h.webview().report(c.event);
    // Comparing the whole vector also fails if an event runs a second script or none.
    EXPECT_EQ(h.webview().take_scripts(), std::vector<std::string>{c.script}) << c.name;
  }
  // Turns the press into its release. held.back has to be cleared as well, or the mask would stay
  // 8 instead of the 0 checked below.
  ExtraButtonEvent back_release = back_press();
  back_release.pressed = false;
  back_release.held.back = false;
  h.webview().report(back_release);
  const auto scripts = h.webview().take_scripts();
  // Stops here when the count is wrong, because the checks below index scripts[0].
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("'mouseup'"), std::string::npos);
  EXPECT_NE(scripts[0].find("buttons: 0}"), std::string::npos);
  EXPECT_NE(scripts[0].find("if (target.dispatchEvent(event)) { history.back(); }"), std::string::npos);
}

TEST(ExtraMouseButtons, GoToTheirOwnViewAndEndWithIt) {
  Harness h;
  config::WindowRecord record;
  record.label = "other";
  record.title = "Other";
  ASSERT_TRUE(h.app().create_window(record));
  h.webview().take_scripts();
  h.webview("other").take_scripts();
  // Takes a copy of the handler, so it can still be called after the window and its view are gone.
  const auto report_in_other = h.webview("other").description().on_event;
  report_in_other(back_press());
  EXPECT_EQ(h.webview("other").take_scripts().size(), 1u);
  EXPECT_TRUE(h.webview().take_scripts().empty());

  // A button reported while the view is being torn down reaches nobody.
  h.window("other").close();
  // Waits until the platform no longer knows the window before reporting again, since the close
  // may need the event loop to run.
  ASSERT_TRUE(h.pump_until([&] { return h.platform().window("other") == nullptr; }));
  report_in_other(back_press());
  EXPECT_TRUE(h.webview().take_scripts().empty());
}

}  // namespace
}  // namespace lomir::testing
