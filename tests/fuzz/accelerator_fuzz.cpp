// The accelerator parser: any text either fails to parse or gives an
// accelerator whose canonical text parses back to the same accelerator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/menu/accelerator.hpp"
#include "fuzz/finding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = lomir::commands::menu::parse_accelerator(text);
  if (!parsed) return 0;
  (void)lomir::commands::menu::check_native_key(*parsed);
  std::string canonical;
  if (parsed->shift) canonical += "Shift+";
  if (parsed->control) canonical += "Control+";
  if (parsed->alt) canonical += "Alt+";
  if (parsed->super) canonical += "Super+";
  canonical += parsed->key;
  auto again = lomir::commands::menu::parse_accelerator(canonical);
  if (!again || !(*again == *parsed)) lomir::fuzz::finding("canonical text does not parse back", canonical);
  return 0;
}
