#pragma once
// A configured image as the seam carries it: its RGBA bytes, copied.
#include "config/image.hpp"
#include "platform/platform.hpp"

namespace lomir::shell {

platform::RgbaImage rgba_image(const config::Image& image);

}  // namespace lomir::shell
