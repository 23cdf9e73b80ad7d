#include <gtest/gtest.h>

#include <set>

#include "shell/resource_table.hpp"

namespace lomir::shell {
namespace {

TEST(ResourceTable, AddGetCloseClear) {
  ResourceTable table;
  int closed = 0;
  auto image = table.add({ResourceKind::image, std::make_shared<int>(1), [&] { ++closed; }});
  auto menu = table.add({ResourceKind::menu, std::make_shared<int>(2), [&] { ++closed; }});
  EXPECT_NE(image, menu);
  EXPECT_EQ(*table.get_as<int>(image, ResourceKind::image).value(), 1);
  // The id exists but names another kind.
  EXPECT_EQ(table.get(menu, ResourceKind::image).error().message,
            "The resource id " + std::to_string(menu) + " is invalid.");

  EXPECT_TRUE(table.close(image));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(table.close(image).error().message, "The resource id " + std::to_string(image) + " is invalid.");
  EXPECT_EQ(table.close(7).error().message == "The resource id 7 is invalid.", menu != 7);

  table.clear();  // releases without running close actions
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(table.size(), 0u);
}

TEST(ResourceTable, ManyIdsStayDistinct) {
  ResourceTable table;
  std::set<std::uint32_t> ids;
  for (int i = 0; i < 10000; ++i) ids.insert(table.add({ResourceKind::image, nullptr, {}}));
  EXPECT_EQ(ids.size(), 10000u);
  EXPECT_EQ(table.size(), 10000u);
}

}  // namespace
}  // namespace lomir::shell
