#include "config/window_record.hpp"

#include "config/settings.hpp"

namespace lomir::config {

WindowRecord main_window_record() {
  WindowRecord r;
  r.title = std::string(main_window_title);
  r.width = 1440.0;
  r.height = 920.0;
  r.min_width = 980.0;
  r.min_height = 640.0;
  return r;
}

}  // namespace lomir::config
