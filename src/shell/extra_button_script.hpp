#pragma once
// What a page gets for the back and forward mouse buttons, which the engine
// leaves to the shell.
#include <string>

#include "platform/platform.hpp"

namespace lomir::shell {

// A script firing the DOM mouse event for `event` (mousedown or mouseup,
// button 3 for back, 4 for forward) at the element under the pointer; an
// uncancelled mouseup then steps back or forward through the history.
std::string extra_button_script(const platform::ExtraButtonEvent& event);

}  // namespace lomir::shell
