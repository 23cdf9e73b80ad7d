#pragma once
// Reading a web view's rendered page scripts by markers: one text that only
// the script at each position carries.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace lomir::testing {

// The bridge's own scripts, in injection order.
inline const std::vector<std::string_view> bridge_script_markers = {
    "new CustomEvent(messageEvent",  // message port
    "'isShell'",                     // base
    "Shell-Invoke-Key",              // transport
    "currentWebview",                // metadata
    "transformCallback(callback",    // core
};

inline bool contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

// Each script carries its own marker and no other's, has every token
// substituted and no zoom shortcuts; the keys travel only in the transport
// script, at `transport`.
inline void expect_one_marker_each(const std::vector<std::string>& scripts,
                                   const std::vector<std::string_view>& markers, std::string_view key,
                                   std::string_view remote_key, std::size_t transport) {
  ASSERT_EQ(scripts.size(), markers.size());
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    for (std::size_t j = 0; j < markers.size(); ++j) {
      EXPECT_EQ(contains(scripts[i], markers[j]), i == j) << "script " << i << " marker " << markers[j];
    }
    EXPECT_FALSE(contains(scripts[i], "__LOMIR_")) << "unsubstituted token in script " << i;
    EXPECT_FALSE(contains(scripts[i], ")__lomir_js__\"")) << i;
    EXPECT_FALSE(contains(scripts[i], "set_webview_zoom")) << i;
    EXPECT_EQ(contains(scripts[i], key), i == transport) << i;
    EXPECT_EQ(contains(scripts[i], remote_key), i == transport) << i;
  }
}

}  // namespace lomir::testing
