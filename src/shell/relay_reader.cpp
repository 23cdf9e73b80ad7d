#include "shell/relay_reader.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace lomir::shell {

std::vector<RelayReader::Message> RelayReader::take(platform::RelayPost post,
                                                    const std::function<void()>& ask_next_piece) {
  std::vector<Message> messages;
  auto& items = post.items;
  if (post.array) {
    // A batch: [url, message...].
    if (items.size() < 2 || !items.front()) return messages;
    const std::string page_url(items.front()->text());
    messages.reserve(items.size() - 1);
    for (auto item = items.begin() + 1; item != items.end(); ++item)
      if (*item) messages.push_back({std::move(**item), page_url});
    return messages;
  }
  if (items.size() != 1 || !items.front()) return messages;
  const platform::PageMessage& whole = *items.front();
  const std::string_view text = whole.text();
  const auto split = text.find('\n');
  if (split == std::string_view::npos) return messages;
  // Kept up to one byte past the cap: enough for the shell to refuse it as too large.
  const auto keep = [this](std::string_view piece) {
    pieces_.append(piece.substr(0, std::min(piece.size(), max_page_message + 1 - pieces_.size())));
  };
  if (split == 0) {
    // A piece: "\n<length of the whole>\n<piece>".
    const auto length_end = text.find('\n', 1);
    if (length_end == std::string_view::npos) return messages;
    std::size_t length = 0;
    std::from_chars(text.data() + 1, text.data() + length_end, length);
    // The whole is at least as many bytes as it has UTF-16 units.
    if (pieces_.empty()) pieces_.reserve(std::min(length, max_page_message + 1));
    keep(text.substr(length_end + 1));
    ask_next_piece();
    return messages;
  }
  std::string page_url(text.substr(0, split));
  if (pieces_.empty()) {
    // A message that came whole goes on in the text the engine made.
    messages.push_back({whole.substr(split + 1), std::move(page_url)});
  } else {
    keep(text.substr(split + 1));
    messages.push_back({platform::PageMessage(std::exchange(pieces_, {})), std::move(page_url)});
  }
  return messages;
}

}  // namespace lomir::shell
