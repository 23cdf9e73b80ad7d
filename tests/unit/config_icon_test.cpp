/*
 * Checks the built-in window icon and the image type that carries it. The icon borrows shared
 * pixel bytes, so its storage is checked by address and its picture by visiting the pixels one by
 * one. Images made from a buffer, or through to_owned(), hold bytes of their own.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>

#include "config/default_icon.hpp"
#include "platform/values.hpp"

namespace lomir::config {
namespace {

using platform::RgbaImage;
using Rgba = std::array<std::uint8_t, 4>;

Rgba pixel(const RgbaImage& img, std::uint32_t row, std::uint32_t col) {
  // Pixels lie row after row, four bytes each: at width 32, row 1 and column 2 start at byte 4 *
  // (1 * 32 + 2) = 136.
  auto px = img.rgba().subspan(4 * (row * img.width() + col), 4);
  return {px[0], px[1], px[2], px[3]};
}

TEST(DefaultIcon, SizeAndStorage) {
  const RgbaImage icon = default_window_icon();
  EXPECT_EQ(icon.width(), 32u);
  EXPECT_EQ(icon.height(), 32u);
  EXPECT_EQ(icon.rgba().size(), 4096u);
  EXPECT_TRUE(icon.is_borrowed());
  EXPECT_EQ(icon.rgba().data(), default_window_icon_pixels().data());
}

TEST(DefaultIcon, Picture) {
  const RgbaImage icon = default_window_icon();
  const Rgba background{10, 13, 18, 255};
  for (auto [r, c] : {std::pair{0u, 0u}, {0u, 31u}, {31u, 0u}, {31u, 31u}})
    EXPECT_EQ(pixel(icon, r, c), background) << r << "," << c;

  // The number of distinct colours serves as a fingerprint of the picture, so an edit to the pixel
  // data usually changes it.
  std::set<Rgba> colours;
  int brightest_sum = 0;
  Rgba brightest{};
  bool has_stroke = false;
  for (std::uint32_t r = 0; r < 32; ++r) {
    for (std::uint32_t c = 0; c < 32; ++c) {
      Rgba p = pixel(icon, r, c);
      colours.insert(p);
      EXPECT_EQ(p[3], 255) << r << "," << c;
      // The drawing stays within rows 9 to 22 and columns 10 to 21; outside that box a pixel must
      // equal the background exactly.
      bool in_glyph_box = r >= 9 && r <= 22 && c >= 10 && c <= 21;
      if (!in_glyph_box) {
        EXPECT_EQ(p, background) << r << "," << c;
      }
      if (p[0] + p[1] + p[2] > brightest_sum) {
        brightest_sum = p[0] + p[1] + p[2];
        brightest = p;
      }
      has_stroke = has_stroke || p == Rgba{231, 179, 76, 255};
    }
  }
  EXPECT_EQ(colours.size(), 122u);
  EXPECT_EQ(brightest, (Rgba{255, 201, 83, 255}));
  EXPECT_TRUE(has_stroke);
}

TEST(RgbaImage, OwnedCopiesKeepTheirOwnBytes) {
  RgbaImage copy;
  {
    RgbaImage original = RgbaImage::owned({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1);
    EXPECT_FALSE(original.is_borrowed());
    // The copy outlives the original, which ends with this block. The comparison after it
    // therefore holds only if the bytes were really duplicated.
    copy = original;
    EXPECT_NE(copy.rgba().data(), original.rgba().data());
  }
  EXPECT_EQ(copy, RgbaImage::owned({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1));
  // No size check: a short buffer is kept as given.
  RgbaImage short_one = RgbaImage::owned({1, 2, 3}, 2, 2);
  EXPECT_EQ(short_one.rgba().size(), 3u);

  const RgbaImage icon = default_window_icon();
  RgbaImage own = icon.to_owned();
  EXPECT_FALSE(own.is_borrowed());
  // Equality looks at the picture and not at the storage, so an owned copy equals the borrowed
  // icon.
  EXPECT_EQ(own, icon);
}

}  // namespace
}  // namespace lomir::config
