/*
 * Copies RGBA pixels into a GBytes, so the pixbuf made over them doesn't depend on the image's
 * lifetime, then scales if needed.
 */
#include "platform/glib/pixbuf.hpp"

#include <algorithm>

namespace lomir::platform::glib {

GObjectRef<GdkPixbuf> pixbuf_from(const RgbaImage& image, int height) {
  const std::uint32_t image_width = image.width();
  const std::uint32_t image_height = image.height();
  const auto pixels = image.rgba();
  const std::size_t expected = std::size_t{image_width} * image_height * 4;
  // The limit of 16384 a side keeps the row stride, at most 65536 bytes, within int.
  if (image_width == 0 || image_height == 0 || pixels.size() != expected || image_width > 1u << 14 ||
      image_height > 1u << 14) {
    return {};
  }
  const GBytesHolder bytes(g_bytes_new(pixels.data(), pixels.size()));
  auto pixbuf = GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image_width),
                                static_cast<int>(image_height), static_cast<int>(image_width * 4)));
  if (!pixbuf || height <= 0 || static_cast<int>(image_height) == height) return pixbuf;
  const double ratio = static_cast<double>(height) / image_height;
  // Rounds to nearest: 3 x 200 at height 100 gives 1.5 + 0.5, so 2; 1 x 100 at height 20 gives 0,
  // raised to 1.
  const int width = std::max(1, static_cast<int>(image_width * ratio + 0.5));
  return GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_scale_simple(pixbuf.get(), width, height, GDK_INTERP_BILINEAR));
}

}  // namespace lomir::platform::glib
