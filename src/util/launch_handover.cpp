/*
 * Packs a list of arguments into one byte string and back, with a NUL after each, so that empty
 * arguments survive the trip.
 */
#include "util/launch_handover.hpp"

namespace lomir::launch_handover {

std::optional<std::string> encode(std::span<const std::string> arguments) {
  std::string message;
  for (const std::string& argument : arguments) {
    // The 1 counts the argument's NUL.
    if (argument.find('\0') != std::string::npos || message.size() + argument.size() + 1 > max_bytes)
      return std::nullopt;
    message += argument;
    message.push_back('\0');
  }
  return message;
}

std::optional<std::vector<std::string>> decode(std::string_view message) {
  if (message.size() > max_bytes || (!message.empty() && message.back() != '\0')) return std::nullopt;
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < message.size();) {
    // The check above guarantees a NUL at or after `start`, so this always finds one.
    const std::size_t end = message.find('\0', start);
    arguments.emplace_back(message.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace lomir::launch_handover
