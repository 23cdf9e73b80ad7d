#pragma once
// A command's arguments declared as a struct with a field table, decoded in
// one place so every failure reads "invalid args `key` for command `cmd`: …".
//
//   struct BasenameArgs {
//     std::string path;
//     std::optional<std::string> ext;  // std::optional: the key may be absent or null
//     static constexpr auto fields = std::tuple{
//         bridge::arg<&BasenameArgs::path>("path", json::as_string),
//         bridge::arg<&BasenameArgs::ext>("ext", json::as_string)};
//   };
//
// Keys are read in the table's order; the first failure is the answer.
#include <boost/json/value.hpp>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "bridge/command_table.hpp"
#include "util/json.hpp"

namespace lomir::bridge {

template <typename T>
struct OptionalOf {
  using type = T;
  static constexpr bool optional = false;
};
template <typename T>
struct OptionalOf<std::optional<T>> {
  using type = T;
  static constexpr bool optional = true;
};

template <auto Member, typename Read>
struct Arg {
  std::string_view key;
  Read read;
};

template <typename Struct, typename T>
T member_type_of(T Struct::*);

// One field: the struct member, the payload key and the reader of its value.
template <auto Member, typename Read>
constexpr Arg<Member, Read> arg(std::string_view key, Read read) {
  return {key, read};
}

template <auto Member, typename Read, typename Args>
Result<void> decode_arg(Invocation& invocation, const Arg<Member, Read>& field, Args& out) {
  using Slot = OptionalOf<decltype(member_type_of(Member))>;
  auto found = invocation.member(field.key, !Slot::optional);
  if (!found) return std::unexpected(found.error());
  if (!*found) return {};  // an optional key, absent or null
  auto value = field.read(**found);
  if (!value) return std::unexpected(invocation.wrap(field.key, value.error().message));
  out.*Member = std::move(*value);
  return {};
}

template <typename Args>
Result<Args> decode_args(Invocation& invocation) {
  Args out{};
  Result<void> status;
  std::apply(
      [&](const auto&... field) { ((status = status ? decode_arg(invocation, field, out) : status), ...); },
      Args::fields);
  if (!status) return std::unexpected(status.error());
  return out;
}

// `rid`: the resource a command works on.
struct RidArgs {
  std::uint32_t rid = 0;
  static constexpr auto fields = std::tuple{arg<&RidArgs::rid>("rid", json::as_u32)};
};

// A handler that takes its decoded arguments.
template <typename Args, typename Handler>
CommandTable::Handler with_args(Handler handler) {
  return [handler = std::move(handler)](Invocation& invocation) -> Result<Answer> {
    auto args = decode_args<Args>(invocation);
    if (!args) return std::unexpected(args.error());
    return handler(invocation, *args);
  };
}

}  // namespace lomir::bridge
