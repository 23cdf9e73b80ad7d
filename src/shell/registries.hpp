#pragma once
// The windows and web views the application knows, by label. Each registry
// has its own lock, held only for one lookup or change: never together with
// another registry's, and never while calling into a page or the backend.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "shell/relay_reader.hpp"
#include "shell/resource_table.hpp"

namespace lomir::shell {

struct WebViewEntry {
  std::string label;
  std::string window_label;
  std::string address;  // loaded when the view was built
  std::shared_ptr<platform::WebView> native;
  RelayReader relay;  // main thread
  ResourceTable resources;
};

struct WindowEntry {
  std::string label;
  std::shared_ptr<platform::Window> native;
  std::vector<std::string> webview_labels;
  ResourceTable resources;
};

template <typename Entry>
class Registry {
 public:
  std::shared_ptr<Entry> find(std::string_view label) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::string(label));
    return it == entries_.end() ? nullptr : it->second;
  }
  // False when the label is taken.
  bool insert(std::shared_ptr<Entry> entry) {
    std::lock_guard lock(mutex_);
    return entries_.emplace(entry->label, entry).second;
  }
  std::shared_ptr<Entry> remove(std::string_view label) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::string(label));
    if (it == entries_.end()) return nullptr;
    auto entry = it->second;
    entries_.erase(it);
    return entry;
  }
  bool contains(std::string_view label) const { return find(label) != nullptr; }
  std::vector<std::shared_ptr<Entry>> all() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Entry>> out;
    for (const auto& [label, entry] : entries_) out.push_back(entry);
    return out;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Entry>, std::less<>> entries_;
};

using WindowRegistry = Registry<WindowEntry>;
using WebViewRegistry = Registry<WebViewEntry>;

}  // namespace lomir::shell
