// `image.new` and `image.rgba` of a 1024 x 1024 image (4,194,304 byte values,
// about 15 MB of JSON text), each beside a bare baseline over the same data:
// a plain std::from_chars loop over the text for the way in, a plain
// std::to_chars loop over the bytes for the way out.
//
// The full figures start from a platform::SchemeRequest (request bytes) handed
// to the web view's `ipc` scheme handler: decoding (body copy and JSON
// validation), key and access checks, dispatch, the command, and the HTTP
// answer. Only copying the prepared request for each iteration and closing the
// new image afterwards are left out of the timing. The part figures show where
// the time goes.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_app.hpp"
#include "bridge/decode.hpp"
#include "commands/image/image_arg.hpp"
#include "platform/values.hpp"

namespace {

using lomir::bench::deliver;
using lomir::bench::harness;
using lomir::bench::read_array_with_from_chars;

constexpr std::uint32_t kSide = 1024;
constexpr std::size_t kBytes = std::size_t(kSide) * kSide * 4;

// Pixel values spread over 0 to 255 (a simple LCG), so numbers have one to
// three digits as in a real picture.
const std::vector<std::uint8_t>& pixels() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> out(kBytes);
    std::uint32_t x = 12345;
    for (auto& b : out) {
      x = x * 1664525u + 1013904223u;
      b = std::uint8_t(x >> 24);
    }
    return out;
  }();
  return bytes;
}

const std::string& pixels_text() {
  static const std::string text = lomir::commands::byte_array_json(pixels());
  return text;
}

const lomir::platform::SchemeRequest& new_request() {
  static const auto request = lomir::bench::scheme_request(
      "plugin:image|new", "{\"rgba\":" + pixels_text() + ",\"width\":1024,\"height\":1024}");
  return request;
}

lomir::shell::ResourceTable& table() { return harness().app().webviews().find("main")->resources; }

// Baseline in: every number of the array text read into a reserved byte vector.
void BM_NewBaseline_FromChars(benchmark::State& state) {
  const std::string& text = pixels_text();
  std::vector<std::uint8_t> out;
  out.reserve(kBytes);
  for (auto _ : state) {
    read_array_with_from_chars(text, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

// `image.new` from request bytes to the stored image.
void BM_New_FromSchemeRequest(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto request = new_request();
    state.ResumeTiming();
    auto response = deliver(std::move(request));
    state.PauseTiming();
    if (!lomir::bench::is_ok(response)) state.SkipWithError("image.new failed");
    auto rid = std::stoul(std::string(response.body.text()));
    (void)table().close(std::uint32_t(rid));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * new_request().body.size()));
}

// Stage: decoding the request (body copy and JSON validation).
void BM_NewStage_Decode(benchmark::State& state) {
  for (auto _ : state) {
    auto decoded = lomir::bridge::decode_scheme_request(new_request());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * new_request().body.size()));
}

// Stage: the direct reader over the payload text.
void BM_NewStage_Scan(benchmark::State& state) {
  std::string body(new_request().body.begin(), new_request().body.end());
  for (auto _ : state) {
    auto scanned = lomir::commands::scan_rgba_payload(body);
    if (!scanned) state.SkipWithError("not scanned");
    benchmark::DoNotOptimize(scanned);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * body.size()));
}

// Baseline out: every byte written with to_chars into a reserved buffer.
void BM_RgbaBaseline_ToChars(benchmark::State& state) {
  // Local copies of the source pointers, so that writes through char* do not
  // make the compiler reload them.
  const std::uint8_t* const in = pixels().data();
  const std::size_t n = pixels().size();
  std::string out(n * 4 + 2, '\0');
  for (auto _ : state) {
    char* p = out.data();
    *p++ = '[';
    for (std::size_t i = 0; i < n; ++i) {
      if (i) *p++ = ',';
      p = std::to_chars(p, p + 3, in[i]).ptr;
    }
    *p++ = ']';
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * pixels_text().size()));
}

std::uint32_t stored_image() {
  static const std::uint32_t rid = table()
                                       .add(std::make_shared<lomir::platform::RgbaImage>(
                                           lomir::platform::RgbaImage::owned(pixels(), kSide, kSide)))
                                       .value();
  return rid;
}

// `image.rgba` from request bytes to the HTTP answer holding the JSON array.
void BM_Rgba_FromSchemeRequest(benchmark::State& state) {
  const auto request =
      lomir::bench::scheme_request("plugin:image|rgba", "{\"rid\":" + std::to_string(stored_image()) + "}");
  for (auto _ : state) {
    auto response = deliver(request);
    if (response.body.size() != pixels_text().size()) state.SkipWithError("unexpected answer");
    benchmark::DoNotOptimize(response.body.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * pixels_text().size()));
}

// Stage: writing the JSON array text of the stored bytes.
void BM_RgbaStage_Write(benchmark::State& state) {
  const auto& bytes = pixels();
  for (auto _ : state) {
    auto text = lomir::commands::byte_array_json(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * pixels_text().size()));
}

BENCHMARK(BM_NewBaseline_FromChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_New_FromSchemeRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewStage_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewStage_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbaBaseline_ToChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rgba_FromSchemeRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbaStage_Write)->Unit(benchmark::kMillisecond);

}  // namespace
