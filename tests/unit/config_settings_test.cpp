/*
 * Pins the values built into the application: the settings, the package facts derived from them,
 * and the context that gathers both together with the icon. The version parser is tested here too,
 * since the package version is a parsed form of the settings' text. A deliberate change to a
 * built-in value has to be repeated in these expectations.
 */
#include <gtest/gtest.h>

#include "config/build_config.hpp"
#include "config/context.hpp"
#include "config/default_icon.hpp"
#include "config/package_info.hpp"
#include "config/settings.hpp"

namespace lomir::config {
namespace {

TEST(Settings, BuiltInValues) {
  const Settings s = make_settings();
  ASSERT_TRUE(s.product_name);
  EXPECT_EQ(*s.product_name, "罗米尔工作站");
  // size() counts UTF-8 bytes: six characters of three bytes each make 18.
  EXPECT_EQ(s.product_name->size(), 18u);
  EXPECT_EQ(s.version, "0.1.0");
  EXPECT_EQ(s.identifier, "example.maker.lomir");
  ASSERT_EQ(s.windows.size(), 1u);
  // The single configured window must be the very record main_window_record() gives, so the two
  // cannot drift apart.
  EXPECT_EQ(s.windows[0], main_window_record());
  EXPECT_FALSE(s.freeze_prototype);
  EXPECT_FALSE(s.copyright || s.publisher);
  EXPECT_TRUE(s.plugin_settings.empty());
}

TEST(Settings, FrontendUrlIsTheCompiledInBaseUrl) {
  const Settings s = make_settings();
  // buffer() is the full text of the URL, so the compiled-in address must survive parsing without
  // being respelled.
  EXPECT_EQ(s.frontend_url.buffer(), build::frontend_url);
  EXPECT_FALSE(s.frontend_url.has_query());
  EXPECT_FALSE(s.frontend_url.has_fragment());
}

TEST(Settings, IdenticalOnEveryBuild) { EXPECT_EQ(make_settings(), make_settings()); }

TEST(PackageInfo, Facts) {
  const Settings s = make_settings();
  const PackageInfo p = make_package_info(s);
  EXPECT_EQ(p.name, *s.product_name);
  // The fields are major, minor, patch, pre-release and build metadata; the last two are empty
  // when the text has neither.
  EXPECT_EQ(p.version, (Version{0, 1, 0, "", ""}));
  EXPECT_EQ(p.version.text(), "0.1.0");
  EXPECT_EQ(p.authors, "you");
  EXPECT_EQ(p.short_name, "app");
  EXPECT_FALSE(p.description.empty());
}

TEST(Version, ParseAndText) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: valid, and text() gives it back
  };
  // A leading zero is refused in a pre-release part made only of digits, so `1.2.3-01` fails and
  // `1.2.3-0a` passes. The last number has twenty nines, above the 64-bit limit of about 1.8e19,
  // and must be reported instead of wrapping round.
  const Case cases[] = {
      {"0.1.0", nullptr},
      {"1.22.333", nullptr},
      {"1.2.3-alpha.1", nullptr},
      {"1.2.3+build.5", nullptr},
      {"1.2.3-rc.0+sha.0af", nullptr},
      {"1.2.3-0a", nullptr},
      {"", "empty string, expected a semver version"},
      {"v0.1.0", "unexpected character 'v' while parsing major version number"},
      {"0.1", "unexpected end of input while parsing minor version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.2.x", "unexpected character 'x' while parsing patch version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"1.2.3+", "empty identifier segment in build metadata"},
      {"1.2.3+a_b", "unexpected character '_' while parsing build metadata"},
      {"99999999999999999999.0.0", "value of major version number exceeds u64::MAX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = Version::parse(c.text);
    // A valid case is checked by a round trip: text() must give back the input character for
    // character.
    if (c.error) {
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error().message, c.error);
    } else {
      ASSERT_TRUE(v) << v.error().message;
      EXPECT_EQ(v->text(), c.text);
    }
  }
  // A round trip alone would not notice text filed under the wrong field, so the separate parts
  // are compared once here.
  auto v = Version::parse("1.2.3-rc.0+sha.0af");
  EXPECT_EQ(*v, (Version{1, 2, 3, "rc.0", "sha.0af"}));
}

TEST(Context, AssembledFromConstants) {
  const Context ctx = make_context();
  EXPECT_EQ(ctx.settings, make_settings());
  // The package facts are rebuilt from the context's own settings, which shows that the two
  // members agree with each other.
  EXPECT_EQ(ctx.package, make_package_info(ctx.settings));
  EXPECT_TRUE(ctx.assets.empty());
  // The icon is referenced, not copied.
  EXPECT_TRUE(ctx.default_icon.is_borrowed());
  EXPECT_EQ(ctx.default_icon.rgba().data(), default_window_icon_pixels().data());
}

}  // namespace
}  // namespace lomir::config
