#include "platform/gtk/pixbuf.hpp"

#include <algorithm>

namespace lomir::platform::gtk {

GdkPixbuf* pixbuf_from(const RgbaImage& image, int height) {
  const std::size_t expected = std::size_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.rgba.size() != expected ||
      image.width > 1u << 14 || image.height > 1u << 14) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(image.width),
                                                static_cast<int>(image.height),
                                                static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  if (pixbuf == nullptr || height <= 0 || static_cast<int>(image.height) == height) return pixbuf;
  const double ratio = static_cast<double>(height) / image.height;
  const int width = std::max(1, static_cast<int>(image.width * ratio + 0.5));
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR);
  g_object_unref(pixbuf);
  return scaled;
}

}  // namespace lomir::platform::gtk
