// The window-record reader on any text; an accepted record written back to
// JSON reads back to an equal record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json.hpp>

#include "config/window_record.hpp"
#include "fuzz/finding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto record = lomir::config::window_record_from_json_text(text);
  if (!record) return 0;
  auto written = lomir::config::window_record_to_json(*record);
  auto again = lomir::config::window_record_from_json(written);
  if (!again) lomir::fuzz::finding("written record does not read back", again.error().message);
  if (!(*again == *record))
    lomir::fuzz::finding("record changed on the way back", boost::json::serialize(written));
  return 0;
}
