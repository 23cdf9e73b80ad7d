// The shell as the benchmark sees it: the program's own startup assembly,
// its frontend URL taken from argv[1] (the benchmark page on loopback), plus
// one extra command group, `bench`, for the paths no product command covers
// (a raw-bytes echo and a channel stream). Everything else, the image
// commands and `plugin:app|version` included, is the product as shipped.
//
// Usage: lomir-bench-shell <page URL>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "bridge/channel.hpp"
#include "bridge/command_table.hpp"
#include "config/context.hpp"
#include "lib.hpp"
#include "startup/startup.hpp"
#include "util/json.hpp"

namespace {

using namespace lomir;

boost::urls::url frontend;

config::Context make_bench_context() {
  auto context = config::make_context();
  context.settings.frontend_url = frontend;
  return context;
}

// `echo` answers the raw body it was sent; `stream` sends `total` bytes in
// `chunk`-sized messages on the channel `onMessage`, raw ("raw") or as JSON
// strings of that size ("json"), from a worker as a command would. Both are
// granted like the product's own: to the main window, from its own pages.
std::shared_ptr<bridge::CommandTable> make_bench_group() {
  auto group = std::make_shared<bridge::CommandTable>("bench");
  group->sync(
      "echo",
      [](bridge::Invocation& i) -> Result<bridge::Answer> {
        const auto* bytes = std::get_if<bridge::Bytes>(&i.request().body);
        if (bytes == nullptr) return std::unexpected(Error{"echo takes raw bytes"});
        return bridge::Answer(bridge::BytesReply{*bytes});
      },
      bridge::DefaultGrant::granted);
  group->async(
      "stream",
      [](bridge::Invocation& i) -> Result<bridge::Answer> {
        auto channel = bridge::read_channel(i, "onMessage");
        if (!channel) return std::unexpected(channel.error());
        auto total = i.required("total", json::as_u64);
        if (!total) return std::unexpected(total.error());
        auto chunk = i.required("chunk", json::as_u64);
        if (!chunk) return std::unexpected(chunk.error());
        auto kind = i.required("kind", json::as_string);
        if (!kind) return std::unexpected(kind.error());
        if (*chunk < 2) return std::unexpected(Error{"chunk must be at least 2 bytes"});
        if (*kind == "raw") {
          const bridge::Bytes piece(*chunk, 0x5a);
          for (std::uint64_t sent = 0; sent < *total; sent += *chunk)
            (*channel)->send(bridge::BytesReply{piece});
        } else {
          const std::string piece = "\"" + std::string(*chunk - 2, 'j') + "\"";
          for (std::uint64_t sent = 0; sent < *total; sent += *chunk)
            (*channel)->send(bridge::JsonReply{piece});
        }
        return bridge::Answer(boost::json::value(nullptr));  // the end notice follows with the last copy
      },
      bridge::DefaultGrant::granted);
  return group;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = argc == 2 ? boost::urls::parse_absolute_uri(argv[1])
                                : boost::system::result<boost::urls::url_view>(boost::urls::url_view());
  if (argc != 2 || !parsed) {
    std::fputs("usage: lomir-bench-shell <page URL>\n", stderr);
    return 2;
  }
  frontend = boost::urls::url(*parsed);

  auto builder = startup::make_builder();
  builder.groups.push_back(make_bench_group());
  run(std::move(builder), startup::build_context(make_bench_context));
}
