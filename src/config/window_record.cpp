#include "config/window_record.hpp"

#include "config/embedded_main_window.hpp"
#include "util/fatal.hpp"

namespace lomir::config {

WindowRecord main_window_record() {
  auto record = window_record_from_json(embedded::main_window_json);
  // The build refuses a file the reader refuses, so only a broken build gets here.
  if (!record) fatal("config/main_window.json: " + record.error().message);
  return std::move(*record);
}

}  // namespace lomir::config
