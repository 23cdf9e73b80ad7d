// The bridge's own costs: one small command from request bytes to its HTTP
// answer or from a message to its answer script, and reading a 1,048,576-element `rgba` byte array argument.
#include <benchmark/benchmark.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "bench_app.hpp"
#include "bridge/invocation.hpp"
#include "commands/image/image_arg.hpp"
#include "util/json.hpp"

namespace {

using lomir::bench::deliver;
using lomir::bench::harness;
using lomir::bench::read_array_with_from_chars;
namespace bridge = lomir::bridge;

// Decode, key and access checks, dispatch and answer of `plugin:app|version`.
void BM_SmallCommand_FromSchemeRequest(benchmark::State& state) {
  const auto request = lomir::bench::scheme_request("plugin:app|version", "{}");
  for (auto _ : state) {
    auto response = deliver(request);
    benchmark::DoNotOptimize(response.body.data());
  }
}
BENCHMARK(BM_SmallCommand_FromSchemeRequest);

// The same command as the message transport delivers it, up to its answer script.
void BM_SmallCommand_FromMessage(benchmark::State& state) {
  const std::string message =
      R"({"cmd":"plugin:app|version","callback":1,"error":2,"options":{},"payload":{},)"
      R"("__SHELL_INVOKE_KEY__":")" +
      harness().key() + "\"}";
  for (auto _ : state) {
    auto scripts = harness().post_message(message);
    if (scripts.size() != 1) state.SkipWithError("no answer");
    benchmark::DoNotOptimize(scripts.data());
  }
}
BENCHMARK(BM_SmallCommand_FromMessage);

constexpr std::size_t kElements = 1024 * 1024;

const std::string& array_text() {
  static const std::string text = [] {
    std::vector<std::uint8_t> bytes(kElements);
    std::uint32_t x = 777;
    for (auto& b : bytes) {
      x = x * 1664525u + 1013904223u;
      b = std::uint8_t(x >> 24);
    }
    return lomir::commands::byte_array_json(bytes);
  }();
  return text;
}

const std::string& payload_text() {
  static const std::string text = "{\"rgba\":" + array_text() + ",\"width\":512,\"height\":512}";
  return text;
}

// A fresh invocation of `image.new` whose payload is `body`, as dispatch makes it.
bridge::Invocation invocation(bridge::Body body) {
  auto request = std::make_shared<bridge::BridgeRequest>();
  request->command = "plugin:image|new";
  request->body = std::move(body);
  auto reply = std::make_shared<bridge::ReplyHandle>("plugin:image|new", 1, 2, [](bridge::BridgeReply) {});
  return bridge::Invocation(harness().app(), request, harness().app().webviews().find("main"), "image", "new",
                            reply);
}

// Baseline: a plain from_chars loop over the array text.
void BM_RgbaArgBaseline_FromChars(benchmark::State& state) {
  const std::string& text = array_text();
  std::vector<std::uint8_t> out;
  out.reserve(kElements);
  for (auto _ : state) {
    read_array_with_from_chars(text, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RgbaArgBaseline_FromChars)->Unit(benchmark::kMicrosecond);

// The general reader on a text payload: a JSON tree of the payload, then the
// typed byte reader over the tree.
void BM_RgbaArg_GeneralFromText(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto inv = invocation(bridge::JsonText{{payload_text().begin(), payload_text().end()}});
    state.ResumeTiming();
    auto bytes = inv.required("rgba", lomir::commands::read_byte_array);
    if (!bytes || bytes->size() != kElements) state.SkipWithError("not read");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_RgbaArg_GeneralFromText)->Unit(benchmark::kMicrosecond);

// The general reader on a payload that arrived as a tree (message transport).
void BM_RgbaArg_GeneralFromTree(benchmark::State& state) {
  const auto tree = lomir::json::parse(payload_text()).value();
  for (auto _ : state) {
    state.PauseTiming();
    auto inv = invocation(tree);
    state.ResumeTiming();
    auto bytes = inv.required("rgba", lomir::commands::read_byte_array);
    if (!bytes || bytes->size() != kElements) state.SkipWithError("not read");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_RgbaArg_GeneralFromTree)->Unit(benchmark::kMicrosecond);

// The direct reader over the payload text.
void BM_RgbaArg_DirectFromText(benchmark::State& state) {
  for (auto _ : state) {
    auto scanned = lomir::commands::scan_rgba_payload(payload_text());
    if (!scanned || scanned->rgba.size() != kElements) state.SkipWithError("not read");
    benchmark::DoNotOptimize(scanned);
  }
}
BENCHMARK(BM_RgbaArg_DirectFromText)->Unit(benchmark::kMicrosecond);

}  // namespace
