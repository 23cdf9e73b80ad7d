#include "config/image.hpp"

#include <algorithm>
#include <utility>

namespace lomir::config {

Image Image::borrowed(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h) {
  Image img;
  img.borrow_ = rgba;
  img.width_ = w;
  img.height_ = h;
  img.borrowed_ = true;
  return img;
}

Image Image::owned(std::vector<std::uint8_t> rgba, std::uint32_t w, std::uint32_t h) {
  Image img;
  img.own_ = std::move(rgba);
  img.width_ = w;
  img.height_ = h;
  return img;
}

// Computed on each call so that copies of an owned image never point at the
// buffer of the image they were copied from.
std::span<const std::uint8_t> Image::rgba() const {
  return borrowed_ ? borrow_ : std::span<const std::uint8_t>(own_);
}

Image Image::to_owned() const {
  auto px = rgba();
  return owned(std::vector<std::uint8_t>(px.begin(), px.end()), width_, height_);
}

bool operator==(const Image& a, const Image& b) {
  auto pa = a.rgba();
  auto pb = b.rgba();
  return a.width_ == b.width_ && a.height_ == b.height_ && std::ranges::equal(pa, pb);
}

}  // namespace lomir::config
