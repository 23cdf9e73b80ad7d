// The window-record reader on any text, as the build runs it on
// config/main_window.json. Properties: a refusal says why; an accepted
// record depends only on the JSON value, so the same value written compactly
// reads to an equal record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/window_record.hpp"
#include "fuzz/finding.hpp"
#include "util/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto record = lomir::config::window_record_from_json(text);
  if (!record) {
    if (record.error().message.empty()) lomir::fuzz::finding("refused without a reason", text);
    return 0;
  }
  const auto value = lomir::json::parse(text);
  if (!value) lomir::fuzz::finding("accepted a text that is not JSON", text);
  const auto compact = lomir::json::dump(*value);
  const auto again = lomir::config::window_record_from_json(compact);
  if (!again) lomir::fuzz::finding("the same value written compactly is refused", compact);
  if (!(*again == *record)) lomir::fuzz::finding("the same value written compactly reads otherwise", compact);
  return 0;
}
