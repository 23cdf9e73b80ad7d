// The image argument reader. The input is JSON text; the direct RGBA
// scanner must agree with the general reader on every text it accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json.hpp>

#include "commands/image/image_arg.hpp"
#include "fuzz/finding.hpp"
#include "shell/resource_table.hpp"

namespace commands = lomir::commands;

// Each input takes two routes: scan_rgba_payload on the raw text, and a full JSON parse followed
// by the general readers. Agreement is checked in one direction only, so the scanner may decline a
// text that read_byte_array accepts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto scanned = commands::scan_rgba_payload(text);
  boost::system::error_code error;
  auto value = boost::json::parse(text, error);
  if (error) {
    if (scanned) lomir::fuzz::finding("scanner accepted text that is not JSON", text);
    return 0;
  }
  if (auto arg = commands::read_image_arg(value)) {
    // Built once and const, so no input can leave a resource behind that changes the outcome of
    // the next.
    static const lomir::shell::ResourceTable table;
    (void)commands::resolve_image(*arg, table);
  }
  (void)commands::read_byte_array(value);
  if (!scanned) return 0;
  const auto* rgba = value.is_object() ? value.as_object().if_contains("rgba") : nullptr;
  auto general = rgba ? commands::read_byte_array(*rgba) : lomir::Result<std::vector<std::uint8_t>>();
  // A missing member and a failed read are ruled out before *general is read. Since finding does
  // not return, rgba is non-null below.
  if (!rgba || !general || *general != scanned->rgba)
    lomir::fuzz::finding("scanner and general reader disagree on rgba", text);
  // Compares text, not values: an rgba of [1, 2] must come out as [1,2], just as the JSON writer
  // spells it.
  if (commands::byte_array_json(scanned->rgba) != boost::json::serialize(*rgba))
    lomir::fuzz::finding("byte array text does not match the JSON writer", text);
  return 0;
}
