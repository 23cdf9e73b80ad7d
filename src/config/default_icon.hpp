#pragma once
// The default window icon: 32 x 32 RGBA pixels compiled into the program
// (drawn by tools/icon_tool, which also writes the packaged icon files).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/values.hpp"

namespace lomir::config {

inline constexpr std::uint32_t default_icon_size = 32;
inline constexpr std::size_t default_icon_bytes = 4 * default_icon_size * default_icon_size;

// The static pixel data.
std::span<const std::uint8_t, default_icon_bytes> default_window_icon_pixels();

// The same pixels as a PNG file, in base64 (for a data: URL).
std::string_view default_window_icon_png_base64();

// An image that borrows the static pixel data.
platform::RgbaImage default_window_icon();

}  // namespace lomir::config
