/*
 * Builds the app command group, which answers questions about the running application. Name,
 * version and identifier are read from the application's context and settings at call time, the
 * other answers come from constants here. The bundle type is taken from the tail of a marker
 * string that can change after the build, then mapped to a short name.
 */
#include "commands/app/app_group.hpp"

#include "bridge/command_table.hpp"

namespace lomir::commands {
namespace {
// 27 bytes; a packaging step may rewrite the last three letters.
constexpr char package_kind_marker[] = "LOMIR_PACKAGE_KIND_MARK:UNK";
constexpr std::string_view shell_runtime_version = "0.1.0";

using bridge::Answer;
using bridge::Invocation;
namespace json = boost::json;

Result<Answer> text(std::string_view s) { return Answer(json::value(json::string(s))); }
}  // namespace

std::string_view bundle_type_of(std::string_view marker) {
  // Codes must match exactly, in upper case: a marker ending in DEB gives "deb", while UNK or a
  // marker shorter than three letters falls through to "app".
  std::string_view code = marker.size() >= 3 ? marker.substr(marker.size() - 3) : marker;
  if (code == "DEB") return "deb";
  if (code == "RPM") return "rpm";
  if (code == "APP") return "appimage";
  if (code == "MSI") return "msi";
  if (code == "NSS") return "nsis";
  return "app";
}

std::shared_ptr<bridge::CommandGroup> make_app_group() {
  auto group = std::make_shared<bridge::CommandTable>("app");
  using enum bridge::DefaultGrant;
  group
      ->sync(
          "version", [](Invocation& i) { return text(i.app().context().package.version.text()); }, granted)
      .sync(
          "name", [](Invocation& i) { return text(i.app().context().package.name); }, granted)
      .sync(
          "shell_version", [](Invocation&) { return text(shell_runtime_version); }, granted)
      .sync(
          "identifier", [](Invocation& i) { return text(i.app().settings().identifier); }, granted)
      .sync(
          "bundle_type",
          [](Invocation&) {
            // Read through a volatile pointer so the marker stays in the binary as built.
            const volatile char* marker = package_kind_marker;
            std::string copy;
            // The bound k + 1 leaves out the terminating zero; copied along, it would shift the
            // last three characters and no code would match.
            for (std::size_t k = 0; k + 1 < sizeof package_kind_marker; ++k) copy.push_back(marker[k]);
            return text(bundle_type_of(copy));
          },
          granted)
      .sync(
          "supports_multiple_windows",
          [](Invocation&) -> Result<Answer> { return Answer(json::value(true)); }, granted);
  return group;
}

}  // namespace lomir::commands
