#pragma once
// Native objects handed to pages by random 32-bit id. One table per web view,
// per window and for the application.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "util/result.hpp"

namespace lomir::shell {

enum class ResourceKind {
  menu,
  submenu,
  menu_item,
  check_menu_item,
  icon_menu_item,
  predefined_menu_item,
  image
};

struct Resource {
  ResourceKind kind;
  std::shared_ptr<void> object;
  std::function<void()> on_close;  // may be empty
};

Error invalid_resource_id(std::uint32_t id);

// Entries one table holds at once: a page that never closes its ids cannot
// grow its table past this.
inline constexpr std::size_t max_resources_per_table = 16384;

class ResourceTable {
 public:
  // Fails when the table is full.
  Result<std::uint32_t> add(Resource resource);
  Result<std::shared_ptr<void>> get(std::uint32_t id, ResourceKind kind) const;
  template <typename T>
  Result<std::shared_ptr<T>> get_as(std::uint32_t id, ResourceKind kind) const {
    auto found = get(id, kind);
    if (!found) return std::unexpected(found.error());
    return std::static_pointer_cast<T>(*found);
  }
  Result<void> close(std::uint32_t id);
  void clear();
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Resource> entries_;
};

}  // namespace lomir::shell
