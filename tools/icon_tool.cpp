// Draws the LOMIR glyph (a slanted gold "R" on a near-black blue field) at
// 32 x 32 and writes, from that one picture:
//   src/config/default_icon.cpp   the pixels as a static table (the default window icon)
//   icons/32x32.png, icons/128x128.png, icons/128x128@2x.png, icons/icon.icns, icons/icon.ico
// Larger sizes are nearest-neighbour enlargements, so every file shows the same pixels.
//
// Usage: icon_tool <source root>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int size = 32;
using Pixels = std::vector<std::uint8_t>;  // RGBA, rows top-down

struct Point {
  double x, y;
};

double segment_distance(Point p, Point a, Point b) {
  double vx = b.x - a.x, vy = b.y - a.y, wx = p.x - a.x, wy = p.y - a.y;
  double t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  double dx = wx - t * vx, dy = wy - t * vy;
  return std::sqrt(dx * dx + dy * dy);
}

// The glyph: round-capped strokes of one width, in pixel coordinates.
std::vector<std::pair<Point, Point>> glyph_strokes() {
  std::vector<std::pair<Point, Point>> strokes = {
      {{12.2, 10.9}, {12.0, 21.3}},   // stem
      {{12.2, 10.9}, {15.4, 10.9}},   // top of the bowl
      {{12.1, 16.7}, {15.4, 16.7}},   // waist
      {{15.0, 16.9}, {20.3, 21.3}},   // leg
      {{11.55, 21.3}, {13.6, 21.3}},  // foot serif
  };
  Point prev{15.4, 10.9};  // the bowl's curve, as 12 chords of a half circle
  for (int i = 1; i <= 12; ++i) {
    double a = -std::numbers::pi / 2 + std::numbers::pi * i / 12;
    Point next{15.4 + 2.9 * std::cos(a), 13.8 + 2.9 * std::sin(a)};
    strokes.push_back({prev, next});
    prev = next;
  }
  return strokes;
}

constexpr double stroke_radius = 1.5;
constexpr int samples = 16;  // per axis, per pixel
constexpr std::array<double, 3> background{10, 13, 18};
constexpr std::array<double, 3> highlight{255, 201, 83};
constexpr std::array<double, 3> stroke{231, 179, 76};

// Gold lit from the upper left: the highlight fades into the stroke colour,
// which darkens and warms further toward the lower right.
std::array<double, 3> gold_at(double x, double y) {
  double u = ((x - 11.0) * 0.5 + (y - 10.0)) / 8.0 - 0.2;
  double t = std::clamp(u, 0.0, 1.0);
  double shade = std::max(0.0, u - 1.0) * 0.8;
  double warm = std::max(0.0, (x - 16.0) - (y - 16.0) * 0.4) / 6.0 * 3.0;
  std::array<double, 3> g{};
  for (int k = 0; k < 3; ++k)
    g[k] = highlight[k] + (stroke[k] - highlight[k]) * t - (highlight[k] - stroke[k]) * shade;
  g[1] -= 10 * warm;
  g[2] -= 8 * warm;
  return g;
}

Pixels draw() {
  auto strokes = glyph_strokes();
  Pixels px(4 * size * size);
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      int inside = 0;
      for (int j = 0; j < samples; ++j) {
        for (int i = 0; i < samples; ++i) {
          Point p{col + (i + 0.5) / samples, row + (j + 0.5) / samples};
          double d = 1e9;
          for (auto& [a, b] : strokes) d = std::min(d, segment_distance(p, a, b));
          if (d <= stroke_radius) ++inside;
        }
      }
      double coverage = double(inside) / (samples * samples);
      auto gold = gold_at(col + 0.5, row + 0.5);
      std::uint8_t* out = &px[4 * (row * size + col)];
      for (int k = 0; k < 3; ++k)
        out[k] = std::uint8_t(std::lround(background[k] + (gold[k] - background[k]) * coverage));
      out[3] = 255;
    }
  }
  return px;
}

// The facts the rest of the program and its tests rely on.
bool check(const Pixels& px) {
  std::set<std::uint32_t> colours;
  bool brightest = false, typical = false, ok = true;
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      const std::uint8_t* p = &px[4 * (row * size + col)];
      colours.insert(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
      bool bg = p[0] == 10 && p[1] == 13 && p[2] == 18;
      bool in_box = row >= 9 && row <= 22 && col >= 10 && col <= 21;
      if (!bg && !in_box) ok = false;
      if (p[3] != 255) ok = false;
      brightest = brightest || (p[0] == 255 && p[1] == 201 && p[2] == 83);
      typical = typical || (p[0] == 231 && p[1] == 179 && p[2] == 76);
    }
  }
  std::fprintf(stderr, "icon_tool: %zu colours\n", colours.size());
  return ok && brightest && typical && colours.size() == 122;
}

Pixels enlarge(const Pixels& px, int factor) {
  int n = size * factor;
  Pixels out(4 * n * n);
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col)
      std::copy_n(&px[4 * ((row / factor) * size + col / factor)], 4, &out[4 * (row * n + col)]);
  return out;
}

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}
void put_u16le(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void put_u32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  put_u32be(out, std::uint32_t(data.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
  put_u32be(out, std::uint32_t(crc));
}

std::vector<std::uint8_t> encode_png(const Pixels& px, std::uint32_t n) {
  std::vector<std::uint8_t> raw;  // each row: filter type 0, then the row's bytes
  raw.reserve((4 * n + 1) * n);
  for (std::uint32_t row = 0; row < n; ++row) {
    raw.push_back(0);
    raw.insert(raw.end(), px.begin() + 4 * n * row, px.begin() + 4 * n * (row + 1));
  }
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9) != Z_OK) {
    std::fprintf(stderr, "icon_tool: compression failed\n");
    std::exit(1);
  }
  packed.resize(packed_size);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put_u32be(header, n);
  put_u32be(header, n);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  put_chunk(out, "IHDR", header);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> png_at(const Pixels& px, int factor) {
  return encode_png(enlarge(px, factor), std::uint32_t(size * factor));
}

// ICO with PNG-compressed entries.
std::vector<std::uint8_t> encode_ico(const Pixels& px) {
  const int factors[] = {1, 2, 4, 8};
  std::vector<std::vector<std::uint8_t>> images;
  for (int f : factors) images.push_back(png_at(px, f));
  std::vector<std::uint8_t> out;
  put_u16le(out, 0);
  put_u16le(out, 1);  // icon
  put_u16le(out, std::uint16_t(images.size()));
  std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    int n = size * factors[i];
    out.push_back(std::uint8_t(n >= 256 ? 0 : n));  // 0 means 256
    out.push_back(std::uint8_t(n >= 256 ? 0 : n));
    out.push_back(0);  // no palette
    out.push_back(0);
    put_u16le(out, 1);   // planes
    put_u16le(out, 32);  // bits per pixel
    put_u32le(out, std::uint32_t(images[i].size()));
    put_u32le(out, offset);
    offset += std::uint32_t(images[i].size());
  }
  for (auto& img : images) out.insert(out.end(), img.begin(), img.end());
  return out;
}

// ICNS with PNG entries: type code, then the enlargement factor.
std::vector<std::uint8_t> encode_icns(const Pixels& px) {
  const std::pair<std::string_view, int> entries[] = {
      {"ic11", 1},   // 16@2x
      {"ic12", 2},   // 32@2x
      {"ic07", 4},   // 128
      {"ic13", 8},   // 128@2x
      {"ic08", 8},   // 256
      {"ic14", 16},  // 256@2x
      {"ic09", 16},  // 512
  };
  std::vector<std::uint8_t> body;
  for (auto [type, factor] : entries) {
    auto png = png_at(px, factor);
    body.insert(body.end(), type.begin(), type.end());
    put_u32be(body, std::uint32_t(8 + png.size()));
    body.insert(body.end(), png.begin(), png.end());
  }
  std::vector<std::uint8_t> out = {'i', 'c', 'n', 's'};
  put_u32be(out, std::uint32_t(8 + body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = std::uint32_t(bytes[i]) << 16;
    if (n > 1) v |= std::uint32_t(bytes[i + 1]) << 8;
    if (n > 2) v |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::string pixel_table_source(const Pixels& px) {
  std::string s =
      "// Generated by tools/icon_tool (run it to redraw); do not edit by hand.\n"
      "// clang-format off\n"
      "#include \"config/default_icon.hpp\"\n"
      "\n"
      "#include <array>\n"
      "\n"
      "namespace lomir::config {\n"
      "namespace {\n"
      "\n"
      "// RGBA, 32 rows of 32 pixels, top row first.\n"
      "constexpr std::array<std::uint8_t, default_icon_bytes> pixels = {\n";
  for (int row = 0; row < size; ++row) {
    s += "    // row " + std::to_string(row) + "\n";
    for (int col = 0; col < size; col += 8) {
      s += "   ";
      for (int c = col; c < col + 8; ++c) {
        const std::uint8_t* p = &px[4 * (row * size + c)];
        for (int k = 0; k < 4; ++k) s += " " + std::to_string(p[k]) + ",";
      }
      s += "\n";
    }
  }
  s += "};\n"
       "\n"
       "// The same pixels as a PNG file, in base64.\n"
       "constexpr char png_base64[] =\n";
  const std::string png = base64(png_at(px, 1));
  for (std::size_t at = 0; at < png.size(); at += 100) s += "    \"" + png.substr(at, 100) + "\"\n";
  s += "    ;\n"
       "\n"
       "}  // namespace\n"
       "\n"
       "std::span<const std::uint8_t, default_icon_bytes> default_window_icon_pixels() {\n"
       "  return pixels;\n"
       "}\n"
       "\n"
       "std::string_view default_window_icon_png_base64() {\n"
       "  return png_base64;\n"
       "}\n"
       "\n"
       "platform::RgbaImage default_window_icon() {\n"
       "  return platform::RgbaImage::borrowed(pixels, default_icon_size, default_icon_size);\n"
       "}\n"
       "\n"
       "}  // namespace lomir::config\n";
  return s;
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "icon_tool: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  return write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_tool <source root>\n");
    return 2;
  }
  std::filesystem::path root = argv[1];
  if (!std::filesystem::is_directory(root / "src" / "config")) {
    std::fprintf(stderr, "icon_tool: %s is not the source root\n", argv[1]);
    return 2;
  }
  Pixels px = draw();
  if (!check(px)) {
    std::fprintf(stderr, "icon_tool: the drawing lost one of its required properties\n");
    return 1;
  }
  std::filesystem::create_directories(root / "icons");
  bool ok = write_file(root / "src" / "config" / "default_icon.cpp", pixel_table_source(px)) &&
            write_file(root / "icons" / "32x32.png", png_at(px, 1)) &&
            write_file(root / "icons" / "128x128.png", png_at(px, 4)) &&
            write_file(root / "icons" / "128x128@2x.png", png_at(px, 8)) &&
            write_file(root / "icons" / "icon.icns", encode_icns(px)) &&
            write_file(root / "icons" / "icon.ico", encode_ico(px));
  return ok ? 0 : 1;
}
