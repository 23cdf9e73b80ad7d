/*
 * Copies a configured image's pixels and size into a value that can outlive it.
 */
#include "shell/rgba_image.hpp"

namespace lomir::shell {

platform::RgbaImage rgba_image(const config::Image& image) {
  const auto bytes = image.rgba();
  return platform::RgbaImage{{bytes.begin(), bytes.end()}, image.width(), image.height()};
}

}  // namespace lomir::shell
