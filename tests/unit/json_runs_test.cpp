#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/json.hpp"
#include "util/json_runs.hpp"
#include "util/json_validate.hpp"

namespace lomir::json {
namespace {

// A run long enough for the hand scan: "1,2,...,n".
std::string run(int n = 40) {
  std::string out;
  for (int k = 1; k <= n; ++k) out += (k > 1 ? "," : "") + std::to_string(k % 300);
  return out;
}

// validate() skips long integer runs by hand; it must accept exactly what the
// parser accepts and word failures as the parser does.
TEST(JsonValidate, AgreesWithTheParserAroundIntegerRuns) {
  const std::string r = run();
  const std::string cases[] = {
      "[" + r + "]",
      "{\"a\":[" + r + "],\"b\":[[" + r + "],[" + r + "]]}",
      "[" + r + ",]",
      "[" + r + ",,1]",
      "[" + r + ",01]",
      "[" + r + ",00,1]",
      "[0" + r + "]",
      "[" + r + ",1.5]",
      "[" + r + ",1e3,2]",
      "[" + r + ",-1]",
      "[" + r + ", 1 ]",
      "[" + r + ",\"x\"]",
      "[" + r + ",[1]]",
      "[" + r + ",99999999999999999999999]",
      "[" + r,
      "[" + r + ",",
      "[" + r + ",1",
      "[" + r + "]]",
      "[" + r + "] x",
      "\"[" + r + "\"",
      "\"[" + r + "]\"",
      "{\"[" + r + "\":1}",
      "{\"k\":\"a[" + r + "]\",\"v\":[" + r + "]}",
      "1 [" + r + "]",
      "[" + r + "]\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    auto parsed = parse(text);
    auto valid = validate(text);
    ASSERT_EQ(valid.has_value(), parsed.has_value());
    if (!parsed) {
      EXPECT_EQ(valid.error().message, parsed.error().message);
    }
  }
}

// The same agreement on random damage to payloads full of runs.
TEST(JsonValidate, AgreesWithTheParserOnDamagedRuns) {
  const std::string whole = "{\"rgba\":[" + run(60) + "],\"s\":\"[" + run() + "\",\"n\":[[" + run() + "]]}";
  const std::string alphabet = "0123456789,,,[]]\"{}:-.e 1";
  std::mt19937 random(42);
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text = whole;
    for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
      std::size_t at = random() % text.size();
      char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.insert(at, 1, c);
          break;
        default:
          text.erase(at, 1);
          break;
      }
    }
    auto parsed = parse(text);
    auto valid = validate(text);
    ASSERT_EQ(valid.has_value(), parsed.has_value()) << text;
    if (!parsed) {
      ASSERT_EQ(valid.error().message, parsed.error().message) << text;
    }
  }
}

TEST(JsonRuns, SkipStopsWhereTheParserMustLook) {
  auto skip = [](std::string_view content) {
    const char* p = content.data();
    return std::string(
        skip_integer_run(p, p + content.size(), [](const char*, const char*) { return true; }));
  };
  EXPECT_EQ(skip("1,22,333]"), "22,333]");
  EXPECT_EQ(skip("1,]"), "1,]");
  EXPECT_EQ(skip("1]"), "1]");
  EXPECT_EQ(skip("0,01,2]"), "0,01,2]");
  EXPECT_EQ(skip("5,6,1.5]"), "6,1.5]");
  EXPECT_EQ(skip("x]"), "x]");
  EXPECT_EQ(skip("7,8,"), "8,");
}

// The eight-byte variant stops where the element-by-element one does, or one
// element earlier when that one read only a single element.
TEST(JsonRuns, WordAtATimeAgreesWithElementByElement) {
  const std::string alphabet = "0123456789012345678901234567890123456789,,,,,,,,,]x";
  std::mt19937 random(3);
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text;
    for (std::size_t n = random() % 64; n > 0; --n) text += alphabet[random() % alphabet.size()];
    const char* p = text.data();
    const char* end = p + text.size();
    const char* careful = skip_integer_run(p, end, [](const char*, const char*) { return true; });
    const char* fast = skip_integer_run(p, end);
    if (fast == careful) continue;
    // Only allowed: the careful loop read one element, at `careful`, which
    // the fast one also passed; the fast one then names an earlier element.
    ASSERT_LT(fast, careful) << text;
    ASSERT_TRUE(fast == p || fast[-1] == ',') << text;
    ASSERT_EQ(skip_integer_run(fast, end, [](const char*, const char*) { return true; }), careful) << text;
  }
}

}  // namespace
}  // namespace lomir::json
