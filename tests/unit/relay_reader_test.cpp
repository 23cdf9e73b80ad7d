#include "shell/relay_reader.hpp"

#include <gtest/gtest.h>

namespace lomir::shell {
namespace {

using platform::PageMessage;
using platform::RelayPost;

RelayPost text(std::string posted) { return {false, {PageMessage(std::move(posted))}}; }

struct Read {
  std::vector<std::pair<std::string, std::string>> messages;  // page URL, text
  int asks = 0;
  bool operator==(const Read&) const = default;
};

Read read(RelayReader& reader, RelayPost post) {
  Read out;
  for (auto& message : reader.take(std::move(post), [&] { ++out.asks; }))
    out.messages.emplace_back(message.page_url, std::string(message.text.text()));
  return out;
}

// Every form the relay posts, and posts it never makes, each read by a fresh reader.
TEST(RelayReader, ReadsEachFormOfPost) {
  const struct {
    const char* what;
    RelayPost post;
    Read expected;
  } cases[] = {
      {"a whole message", text("https://a.test/x\n{\"cmd\":1}"), {{{"https://a.test/x", "{\"cmd\":1}"}}, 0}},
      {"an empty message", text("https://a.test/\n"), {{{"https://a.test/", ""}}, 0}},
      {"a line break in the message", text("u\na\nb"), {{{"u", "a\nb"}}, 0}},
      {"a batch",
       {true, {PageMessage("u"), PageMessage("a"), PageMessage("b")}},
       {{{"u", "a"}, {"u", "b"}}, 0}},
      {"a batch item that is no string",
       {true, {PageMessage("u"), std::nullopt, PageMessage("b")}},
       {{{"u", "b"}}, 0}},
      {"a batch without messages", {true, {PageMessage("u")}}, {}},
      {"a batch whose URL is no string", {true, {std::nullopt, PageMessage("a")}}, {}},
      {"no line break", text("just text"), {}},
      {"no string", {false, {std::nullopt}}, {}},
      {"nothing", {false, {}}, {}},
      {"a piece without its length's end", text("\n12"), {}},
  };
  for (const auto& c : cases) {
    RelayReader reader;
    EXPECT_EQ(read(reader, c.post), c.expected) << c.what;
  }
}

// A long message comes in pieces, each asked for; the last carries the URL.
// A document that goes half way leaves nothing behind for the next.
TEST(RelayReader, PutsPiecesTogetherAndForgetsThemOnReset) {
  RelayReader reader;
  EXPECT_EQ(read(reader, text("\n9\nabc")), (Read{{}, 1}));
  EXPECT_EQ(read(reader, text("\n9\ndef")), (Read{{}, 1}));
  EXPECT_EQ(read(reader, text("u\nghi")), (Read{{{"u", "abcdefghi"}}, 0}));
  EXPECT_EQ(read(reader, text("u\nnext")), (Read{{{"u", "next"}}, 0}));

  EXPECT_EQ(read(reader, text("\n9\nold")), (Read{{}, 1}));
  reader.reset();
  EXPECT_EQ(read(reader, text("v\nnew")), (Read{{{"v", "new"}}, 0}));
}

// Past the cap only one byte more is kept: enough for the shell to refuse it.
TEST(RelayReader, KeepsOneBytePastTheCap) {
  RelayReader reader;
  const std::string piece(max_page_message / 2 + 1, 'x');
  read(reader, text("\n0\n" + piece));
  read(reader, text("\n0\n" + piece));
  const auto read_last = read(reader, text("u\nmore"));
  ASSERT_EQ(read_last.messages.size(), 1u);
  EXPECT_EQ(read_last.messages[0].second.size(), max_page_message + 1);
}

}  // namespace
}  // namespace lomir::shell
