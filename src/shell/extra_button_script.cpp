/*
 * Turns one back or forward button event into a self-contained JavaScript string that repeats it
 * in the page as a synthetic MouseEvent. The history step sits inside the script, behind the
 * result of dispatchEvent, so page handlers run first and a preventDefault on the mouseup stops
 * it.
 */
#include "shell/extra_button_script.hpp"

#include <fmt/format.h>

namespace lomir::shell {

namespace {

// The DOM's `buttons` bits: primary 1, secondary 2, middle 4, back 8, forward 16.
int dom_buttons(const platform::ExtraButtonEvent::Held& held) {
  // With primary and back held this gives 1 + 8 = 9. It fills `buttons`, what is held, as opposed
  // to `button`, the one that changed.
  return (held.primary ? 1 : 0) | (held.secondary ? 2 : 0) | (held.middle ? 4 : 0) | (held.back ? 8 : 0) |
         (held.forward ? 16 : 0);
}

}  // namespace

std::string extra_button_script(const platform::ExtraButtonEvent& event) {
  const bool back = event.button == platform::ExtraButton::back;
  const char* type = event.pressed ? "mousedown" : "mouseup";
  // Empty for a press, which leaves an empty block after dispatchEvent: only the release moves
  // through the history.
  const char* step = event.pressed ? "" : (back ? "history.back();" : "history.forward();");
  const auto flag = [](bool set) { return set ? "true" : "false"; };
  const auto& keys = event.modifiers;
  // Doubled braces come out single in the script. Outside the viewport elementFromPoint gives
  // null, hence the fallback to the root element.
  return fmt::format(
      "(() => {{"
      " const target = document.elementFromPoint({x}, {y}) || document.documentElement;"
      " if (!target) return;"
      " const event = new MouseEvent('{type}', {{bubbles: true, cancelable: true, composed: true,"
      " view: window, detail: {detail}, screenX: {sx}, screenY: {sy}, clientX: {x}, clientY: {y},"
      " ctrlKey: {ctrl}, shiftKey: {shift}, altKey: {alt}, metaKey: {meta},"
      " button: {button}, buttons: {buttons}}});"
      " if (target.dispatchEvent(event)) {{ {step} }}"
      " }})();",
      fmt::arg("x", event.position.x), fmt::arg("y", event.position.y), fmt::arg("type", type),
      fmt::arg("detail", event.click_count), fmt::arg("sx", event.screen_position.x),
      fmt::arg("sy", event.screen_position.y), fmt::arg("ctrl", flag(keys.control)),
      fmt::arg("shift", flag(keys.shift)), fmt::arg("alt", flag(keys.alt)), fmt::arg("meta", flag(keys.meta)),
      fmt::arg("button", back ? 3 : 4), fmt::arg("buttons", dom_buttons(event.held)), fmt::arg("step", step));
}

}  // namespace lomir::shell
