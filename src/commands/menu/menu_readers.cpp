/*
 * Turns the JSON arguments of menu commands into typed values: kinds, [rid, kind] references,
 * predefined items with their about records, and icons. Each reader checks the JSON shape first
 * and gives back the first error it meets. Decoding needs no resource table, so image icons stay
 * unresolved arguments until resolve_icon looks them up in one. read_predefined leans on
 * read_about for the record of an About item, and read_about on read_member for its optional
 * fields.
 */
#include "commands/menu/menu_readers.hpp"

#include <fmt/format.h>

#include <utility>

#include "util/json.hpp"
#include "util/result_chain.hpp"

namespace lomir::commands::menu {
namespace {

using boost::json::value;
using menu::MenuKind;

// read_kind searches this table, but its error text spells the accepted names out again, so a new
// kind has to be added in both places.
constexpr std::pair<std::string_view, MenuKind> kKinds[] = {
    {"Menu", MenuKind::menu},       {"MenuItem", MenuKind::item}, {"Predefined", MenuKind::predefined},
    {"Submenu", MenuKind::submenu}, {"Check", MenuKind::check},   {"Icon", MenuKind::icon}};

// Walks the enum by number from 0 to bring_all_to_front. An enumerator placed after that one would
// be left out of the list.
std::string predefined_names() {
  std::string out;
  for (auto a = 0; a <= int(platform::PredefinedAction::bring_all_to_front); ++a)
    out += fmt::format("{}`{}`", a ? ", " : "", menu::predefined_name(platform::PredefinedAction(a)));
  return out;
}

Result<std::vector<std::string>> read_strings(const value& v) { return json::as_list(v, json::as_string); }

// The icon is stored beside the info rather than in it, because turning it into pixels takes a
// resource table.
Result<AboutArg> read_about(const value& v) {
  if (!v.is_object()) return std::unexpected(json::type_mismatch(v, "struct AboutMetadata"));
  const auto& o = v.get_object();
  AboutArg about;
  auto& i = about.info;
  const std::pair<std::string_view, std::optional<std::string>*> texts[] = {
      {"name", &i.name},
      {"version", &i.version},
      {"shortVersion", &i.short_version},
      {"comments", &i.comments},
      {"copyright", &i.copyright},
      {"license", &i.license},
      {"website", &i.website},
      {"websiteLabel", &i.website_label},
      {"credits", &i.credits}};
  // Each slot points into about.info, so the loop fills the record directly; an absent or null
  // member leaves its slot empty.
  for (const auto& [key, slot] : texts) {
    auto got = read_member(o, key, json::as_string);
    if (!got) return std::unexpected(got.error());
    *slot = std::move(*got);
  }
  auto authors = read_member(o, "authors", read_strings);
  if (!authors) return std::unexpected(authors.error());
  i.authors = std::move(*authors).value_or(std::vector<std::string>{});
  auto icon = read_member(o, "icon", read_image_arg);
  if (!icon) return std::unexpected(icon.error());
  about.icon = std::move(*icon);
  return about;
}

}  // namespace

Result<MenuKind> read_kind(const value& v) {
  return and_then(json::as_string(v), [](const std::string& text) -> Result<MenuKind> {
    for (const auto& [name, kind] : kKinds)
      if (name == text) return kind;
    return fail(fmt::format(
        "unknown variant `{}`, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`",
        text));
  });
}

// The size is checked before either element is touched. [7, "Check"] gives rid 7 with
// MenuKind::check, and a bad rid is reported before a bad kind.
Result<EntityRef> read_entity_ref(const value& v) {
  if (!v.is_array() || v.get_array().size() != 2)
    return std::unexpected(json::type_mismatch(v, "a tuple of size 2"));
  auto rid = json::as_u32(v.get_array()[0]);
  if (!rid) return std::unexpected(rid.error());
  return transform(read_kind(v.get_array()[1]), [&](MenuKind kind) { return EntityRef{*rid, kind}; });
}

Result<PredefinedArg> read_predefined(const value& v) {
  using platform::PredefinedAction;
  auto unknown = [](std::string_view name) {
    return fail(fmt::format("unknown variant `{}`, expected one of {}", name, predefined_names()));
  };
  if (v.is_string()) {
    auto action = menu::predefined_from_name(v.get_string());
    if (!action) return unknown(v.get_string());
    // About may carry a record, so its bare name is refused, while {"About": null} passes below
    // without one.
    if (*action == PredefinedAction::about)
      return fail("invalid type: unit variant, expected newtype variant");
    return PredefinedArg{*action, std::nullopt};
  }
  if (v.is_object() && v.get_object().size() == 1) {
    const auto& [key, inner] = *v.get_object().begin();
    auto action = menu::predefined_from_name(key);
    if (!action) return unknown(key);
    if (*action == PredefinedAction::about && !inner.is_null())
      return transform(read_about(inner), [&](AboutArg about) {
        return PredefinedArg{*action, std::move(about)};
      });
    if (!inner.is_null()) return std::unexpected(json::type_mismatch(inner, "unit variant"));
    return PredefinedArg{*action, std::nullopt};
  }
  return std::unexpected(json::type_mismatch(v, "enum PredefinedMenuItemKind"));
}

// System names are tried first; any other string still gets its chance as an image argument. The
// image reader's own error is replaced by one text for the whole choice.
Result<IconArg> read_icon(const value& v) {
  if (v.is_string() && menu::is_system_icon(v.get_string())) return IconArg(std::string(v.get_string()));
  if (v.is_object() && v.get_object().size() == 1) {
    const auto& [key, inner] = *v.get_object().begin();
    if (inner.is_null() && menu::is_system_icon(key)) return IconArg(std::string(key));
  }
  auto image = read_image_arg(v);
  if (!image) return fail("data did not match any variant of untagged enum Icon");
  return IconArg(std::move(*image));
}

Result<menu::MenuIcon> resolve_icon(const IconArg& arg, const shell::ResourceTable& table) {
  if (const auto* name = std::get_if<std::string>(&arg))
    return menu::MenuIcon{menu::MenuIcon::SystemIcon{*name}};
  return transform(
      resolve_image(std::get<ImageArg>(arg), table),
      [](std::shared_ptr<const platform::RgbaImage> image) { return menu::MenuIcon{std::move(image)}; });
}

}  // namespace lomir::commands::menu
