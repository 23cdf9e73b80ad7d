#include "stream_group.hpp"

#include <algorithm>
#include <atomic>

#include "bridge/channel.hpp"
#include "bridge/command_table.hpp"
#include "util/json.hpp"

namespace lomir::demo {
namespace {

constexpr std::uint32_t kChunkBytes = 256 * 1024;
// Every chunk waits in the channel store until the page fetches it, so one
// stream at a time and a ceiling on its size keep the store bounded.
constexpr std::uint32_t kMaxStreamBytes = 32 * 1024 * 1024;

// Byte n of a stream is n mod 251, so the page can check what arrived.
bridge::BytesReply chunk_at(std::uint32_t offset, std::uint32_t size) {
  bridge::BytesReply chunk;
  chunk.bytes.resize(size);
  for (std::uint32_t i = 0; i < size; ++i) chunk.bytes[i] = static_cast<std::uint8_t>((offset + i) % 251);
  return chunk;
}

class StreamGroup final : public bridge::CommandTable {
 public:
  StreamGroup() : CommandTable("demo") {
    async(
        "stream", [this](bridge::Invocation& i) { return stream(i); }, bridge::DefaultGrant::granted);
  }

 private:
  Result<bridge::Answer> stream(bridge::Invocation& i) {
    auto bytes = i.required("bytes", json::as_u32);
    if (!bytes) return std::unexpected(bytes.error());
    if (*bytes == 0 || *bytes > kMaxStreamBytes)
      return fail("a stream is 1 to " + std::to_string(kMaxStreamBytes) + " bytes");
    auto channel = bridge::read_channel(i, "onChunk");
    if (!channel) return std::unexpected(channel.error());
    if (busy_.exchange(true)) return fail("a stream is already running");

    std::uint32_t chunks = 0;
    bool delivered = true;
    for (std::uint32_t offset = 0; offset < *bytes && delivered; offset += kChunkBytes, ++chunks)
      delivered = (*channel)->send(chunk_at(offset, std::min(kChunkBytes, *bytes - offset)));
    busy_ = false;
    if (!delivered) return fail("the page is gone");
    return bridge::Answer(boost::json::value{{"bytes", *bytes}, {"chunks", chunks}});
  }

  std::atomic<bool> busy_{false};
};

}  // namespace

std::shared_ptr<bridge::CommandGroup> make_stream_group() { return std::make_shared<StreamGroup>(); }

}  // namespace lomir::demo
