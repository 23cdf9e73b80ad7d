#pragma once
// RGBA pixels (8 bits per channel, rows top to bottom, no padding) with a
// 32-bit width and height. The bytes are either owned or borrowed from data
// that lives as long as the program. No size check: consumers that need a
// consistent image check width * height * 4 themselves.
#include <cstdint>
#include <span>
#include <vector>

namespace lomir::config {

class Image {
 public:
  Image() = default;  // an owned 0 x 0 image

  static Image borrowed(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h);
  static Image owned(std::vector<std::uint8_t> rgba, std::uint32_t w, std::uint32_t h);

  std::span<const std::uint8_t> rgba() const;
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  bool is_borrowed() const { return borrowed_; }

  // An owned copy of the pixels (for handing out or mutating).
  Image to_owned() const;

  // Same size and same bytes, whoever holds them.
  friend bool operator==(const Image& a, const Image& b);

 private:
  std::vector<std::uint8_t> own_;
  std::span<const std::uint8_t> borrow_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool borrowed_ = false;
};

}  // namespace lomir::config
