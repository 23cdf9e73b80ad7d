/*
 * Fills the settings from compiled-in constants, the main window's record and the built-in
 * frontend URL.
 */
#include "config/settings.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include "config/build_config.hpp"
#include "util/fatal.hpp"

namespace lomir::config {
namespace {

boost::urls::url frontend_url() {
  auto parsed = boost::urls::parse_absolute_uri(build::frontend_url);
  if (!parsed)
    fatal(fmt::format("the built-in frontend URL `{}` does not parse: {}", build::frontend_url,
                      parsed.error().message()));
  // The parse result only views the constant's text; the returned url owns a copy of its
  // characters.
  return boost::urls::url(*parsed);
}

}  // namespace

Settings make_settings() {
  Settings s;
  s.product_name = std::string(product_name);
  s.version = std::string(product_version);
  s.identifier = std::string(app_identifier);
  s.windows = {main_window_record()};
  s.frontend_url = frontend_url();
  return s;
}

}  // namespace lomir::config
