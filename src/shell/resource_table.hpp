#pragma once
// Native objects handed to pages by random 32-bit id. One table per web view,
// per window and for the application. Each object is kept with its own type:
// an id asked for as another type is as unknown as one never handed out.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "util/result.hpp"

namespace lomir::shell {

Error invalid_resource_id(std::uint32_t id);

// Entries one table holds at once: a page that never closes its ids cannot
// grow its table past this.
inline constexpr std::size_t max_resources_per_table = 16384;

class ResourceTable {
 public:
  // Fails when the table is full.
  template <typename T>
  Result<std::uint32_t> add(std::shared_ptr<T> object) {
    return add_entry({std::type_index(typeid(T)), std::move(object)});
  }
  template <typename T>
  Result<std::shared_ptr<T>> get(std::uint32_t id) const {
    auto found = get_entry(id, std::type_index(typeid(T)));
    if (!found) return std::unexpected(found.error());
    return std::static_pointer_cast<T>(*found);
  }
  Result<void> close(std::uint32_t id);
  void clear();
  std::size_t size() const;

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> object;
  };
  Result<std::uint32_t> add_entry(Entry entry);
  Result<std::shared_ptr<void>> get_entry(std::uint32_t id, std::type_index type) const;

  mutable std::mutex mutex_;
  std::map<std::uint32_t, Entry> entries_;
};

}  // namespace lomir::shell
