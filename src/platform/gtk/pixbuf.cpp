/*
 * Turns raw RGBA bytes into a GdkPixbuf, scaled to a positive `height`, or gives an empty
 * reference when the dimensions do not fit the bytes.
 */
#include "platform/gtk/pixbuf.hpp"

#include <algorithm>

namespace lomir::platform::gtk {

GObjectRef<GdkPixbuf> pixbuf_from(const RgbaImage& image, int height) {
  const std::size_t expected = std::size_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.rgba.size() != expected || image.width > 1u << 14 ||
      image.height > 1u << 14) {
    return {};
  }
  // g_bytes_new copies the pixels, so the pixbuf does not depend on `image` staying alive.
  const GBytesHolder bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
  auto pixbuf = GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4)));
  if (!pixbuf || height <= 0 || static_cast<int>(image.height) == height) return pixbuf;
  const double ratio = static_cast<double>(height) / image.height;
  // A 64x32 image at height 18 has ratio 0.5625 and becomes 36 wide.
  const int width = std::max(1, static_cast<int>(image.width * ratio + 0.5));
  return GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_scale_simple(pixbuf.get(), width, height, GDK_INTERP_BILINEAR));
}

}  // namespace lomir::platform::gtk
