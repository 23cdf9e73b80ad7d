#pragma once
// The plain values every layer above util speaks: sizes and positions,
// colours, themes, RGBA images. The window record is written in them and the
// seam carries them as they are, so nothing converts one form into another.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace lomir::platform {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};
struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  bool operator==(const PhysicalRect&) const = default;
};

// Logical pixels at `scale` in physical ones, to the nearest whole pixel
// (halves away from zero), the same in every backend.
inline std::int32_t to_physical(double logical, double scale) {
  return static_cast<std::int32_t>(std::lround(logical * scale));
}
inline PhysicalSize to_physical_size(double width, double height, double scale) {
  return {static_cast<std::uint32_t>(to_physical(width, scale)),
          static_cast<std::uint32_t>(to_physical(height, scale))};
}

enum class Theme { light, dark };

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// RGBA pixels (8 bits per channel, rows top to bottom, no padding) with a
// 32-bit width and height. The bytes are either owned or borrowed from data
// that lives as long as the program, so the built-in icon crosses every layer
// uncopied. No size check: consumers that need a consistent image check
// width * height * 4 themselves.
class RgbaImage {
 public:
  RgbaImage() = default;  // an owned 0 x 0 image

  static RgbaImage borrowed(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h) {
    RgbaImage image(w, h);
    image.borrow_ = rgba;
    image.borrowed_ = true;
    return image;
  }
  static RgbaImage owned(std::vector<std::uint8_t> rgba, std::uint32_t w, std::uint32_t h) {
    RgbaImage image(w, h);
    image.own_ = std::move(rgba);
    return image;
  }

  // Computed on each call so that copies of an owned image never point at
  // the buffer of the image they were copied from.
  std::span<const std::uint8_t> rgba() const {
    return borrowed_ ? borrow_ : std::span<const std::uint8_t>(own_);
  }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  bool is_borrowed() const { return borrowed_; }
  bool empty() const { return rgba().empty(); }

  // An owned copy of the pixels (for handing out or mutating).
  RgbaImage to_owned() const {
    const auto pixels = rgba();
    return owned({pixels.begin(), pixels.end()}, width_, height_);
  }

  // Same size and same bytes, whoever holds them.
  friend bool operator==(const RgbaImage& a, const RgbaImage& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && std::ranges::equal(a.rgba(), b.rgba());
  }

 private:
  RgbaImage(std::uint32_t w, std::uint32_t h) : width_(w), height_(h) {}

  std::vector<std::uint8_t> own_;
  std::span<const std::uint8_t> borrow_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool borrowed_ = false;
};

}  // namespace lomir::platform
