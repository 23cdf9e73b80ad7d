/*
 * Keeps shared objects under random ids, with one mutex guarding the map. Adding draws an unused
 * id, a lookup shares the object with the caller, and closing or clearing drops only the table's
 * own reference. Removed entries leave the map under the lock but are released after it, so a
 * destructor may call into the same table without deadlock.
 */
#include "shell/resource_table.hpp"

#include <fmt/format.h>

#include "util/fatal.hpp"
#include "util/random.hpp"

namespace lomir::shell {

Error invalid_resource_id(std::uint32_t id) {
  return Error{fmt::format("The resource id {} is invalid.", id)};
}

Result<std::uint32_t> ResourceTable::add_entry(Entry entry) {
  std::lock_guard lock(mutex_);
  if (entries_.size() >= max_resources_per_table)
    return fail(
        fmt::format("too many resources: a page may hold at most {}; close the ones it no longer uses",
                    max_resources_per_table));
  for (;;) {
    std::uint8_t b[4];
    if (!random_bytes(b)) fatal("failed to get random bytes");
    std::uint32_t id = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                       std::uint32_t(b[3]) << 24;
    // try_emplace does not move from `entry` when the id is already taken, so the loop can draw
    // another id with the object intact.
    if (entries_.try_emplace(id, std::move(entry)).second) return id;
  }
}

Result<std::shared_ptr<void>> ResourceTable::get_entry(std::uint32_t id, std::type_index type) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  // The cast in get() relies on this type check.
  if (it == entries_.end() || it->second.type != type) return std::unexpected(invalid_resource_id(id));
  return it->second.object;
}

Result<void> ResourceTable::close(std::uint32_t id) {
  // Released after the lock: an object's destructor may take other locks.
  decltype(entries_)::node_type removed;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::unexpected(invalid_resource_id(id));
    removed = entries_.extract(it);
  }
  return {};
}

void ResourceTable::clear() {
  std::map<std::uint32_t, Entry> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(entries_);
  }
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace lomir::shell
