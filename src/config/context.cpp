/*
 * Assembles the startup context, making the settings first because the package facts are derived
 * from them.
 */
#include "config/context.hpp"

#include "config/default_icon.hpp"

namespace lomir::config {

Context make_context() {
  Context ctx;
  ctx.settings = make_settings();
  ctx.package = make_package_info(ctx.settings);
  ctx.default_icon = default_window_icon();
  return ctx;
}

}  // namespace lomir::config
