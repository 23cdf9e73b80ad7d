/*
 * Exercises the table that hands out numeric ids for shared objects of mixed types. One test
 * follows two objects from add through get, close and clear, and the other fills a table to its
 * limit.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/resource_table.hpp"

namespace lomir::shell {
namespace {

TEST(ResourceTable, AddGetCloseClear) {
  ResourceTable table;
  auto image_object = std::make_shared<int>(1);
  auto menu_object = std::make_shared<double>(2);
  // Weak pointers watch the objects without owning them. The originals are moved into the table,
  // so expired() shows whether the table has let go.
  const std::weak_ptr<int> image_kept = image_object;
  const std::weak_ptr<double> menu_kept = menu_object;
  auto image = table.add(std::move(image_object)).value();
  auto menu = table.add(std::move(menu_object)).value();
  EXPECT_NE(image, menu);
  EXPECT_EQ(*table.get<int>(image).value(), 1);
  EXPECT_EQ(*table.get<const int>(image).value(), 1);
  // The id exists but names another type.
  EXPECT_EQ(table.get<int>(menu).error().message, "The resource id " + std::to_string(menu) + " is invalid.");

  EXPECT_TRUE(table.close(image));
  EXPECT_TRUE(image_kept.expired());
  EXPECT_FALSE(menu_kept.expired());
  EXPECT_EQ(table.close(image).error().message, "The resource id " + std::to_string(image) + " is invalid.");
  EXPECT_EQ(table.close(7).error().message == "The resource id 7 is invalid.", menu != 7);

  table.clear();
  EXPECT_TRUE(menu_kept.expired());
  EXPECT_EQ(table.size(), 0u);
}

TEST(ResourceTable, IdsStayDistinctUpToTheBoundAndAFullTableRefuses) {
  ResourceTable table;
  std::set<std::uint32_t> ids;
  // Null pointers count as entries here. The set drops duplicates, so its size reaches the limit
  // only if every id differed.
  for (std::size_t i = 0; i < max_resources_per_table; ++i)
    ids.insert(table.add(std::shared_ptr<int>()).value());
  EXPECT_EQ(ids.size(), max_resources_per_table);
  auto refused = table.add(std::shared_ptr<int>());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "too many resources: a page may hold at most 16384; close the ones it no longer uses");
  // Closing one makes room again.
  ASSERT_TRUE(table.close(*ids.begin()));
  EXPECT_TRUE(table.add(std::shared_ptr<int>()));
}

}  // namespace
}  // namespace lomir::shell
