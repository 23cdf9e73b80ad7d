#pragma once
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/glib/glib_holders.hpp"
#include "platform/platform.hpp"

namespace lomir::platform::glib {
// A pixbuf from tightly packed RGBA rows, scaled to `height` pixels high
// keeping the aspect ratio (0: natural size); null when the sizes disagree.
GObjectRef<GdkPixbuf> pixbuf_from(const RgbaImage& image, int height = 0);
}  // namespace lomir::platform::glib
