#pragma once
// What a later launch sends the running instance: its arguments after the
// program, each ended by a NUL byte. The bytes come from another local
// process, so reading them assumes nothing about them.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lomir::launch_handover {

// A handover is a few command-line arguments; anything larger is not one.
inline constexpr std::size_t max_bytes = 64 * 1024;

// The message for `arguments`; none when one holds a NUL byte or the whole
// would be larger than max_bytes.
std::optional<std::string> encode(std::span<const std::string> arguments);

// The arguments `message` carries; none when it is larger than max_bytes
// or its last argument is not ended.
std::optional<std::vector<std::string>> decode(std::string_view message);

}  // namespace lomir::launch_handover
