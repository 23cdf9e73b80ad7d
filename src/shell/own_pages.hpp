#pragma once
// The shell's own pages, shown in a web view when the studio cannot be
// shown: they carry no script and no remote content, and every text from
// outside (an address, the engine's message) is escaped.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace lomir::shell {

// What every page shows of the application.
struct PageFacts {
  std::string app_name;
  std::string icon_data_url;  // data:image/png;base64,...
};

// A page that could not be loaded: why, its address, when the next attempt
// comes, and a Retry button that loads the address.
std::string unreachable_page(const PageFacts& facts, const platform::LoadFailure& failure,
                             std::chrono::seconds retry_in);

// A page whose content process kept ending: a Reload button loads `address`.
std::string stopped_page(const PageFacts& facts, std::string_view address);

// `text` safe as HTML text and as a quoted attribute value.
std::string html_escape(std::string_view text);

}  // namespace lomir::shell
