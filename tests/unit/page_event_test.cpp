#include "shell/page_event.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace lomir::shell {
namespace {

template <std::size_t... I>
std::vector<std::string_view> names(std::index_sequence<I...>) {
  return {std::variant_alternative_t<I, PageEvent>::name...};
}

// Two event types under one name would reach each other's listeners.
TEST(PageEvents, EachHasItsOwnValidName) {
  const auto all = names(std::make_index_sequence<std::variant_size_v<PageEvent>>());
  EXPECT_EQ(std::set<std::string_view>(all.begin(), all.end()).size(), all.size());
  for (const auto name : all) {
    EXPECT_TRUE(name.starts_with("shell://")) << name;
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  }
}

}  // namespace
}  // namespace lomir::shell
